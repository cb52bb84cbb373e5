// Domain-list file: read as the view reads it with no volume loaded (the
// file's own grid is the limit) and for a loaded volume of 32 x 32 x 32
// voxels, whatever grid the file itself names.

#include "DomainFile.h"
#include "FuzzSupport.h"
#include "ListDomain.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString path = fuzz_file("d.lgd", QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    {
        ListDomain list;
        read_domain_file(path, &list);
    }
    ListDomain list;
    read_domain_file(path, &list, 32, 32, 32);
    return 0;
}
