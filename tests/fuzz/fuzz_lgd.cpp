// Domain-list file: read as the view reads it with no volume loaded (the
// file's own grid is the limit) and for a loaded volume of 32 x 32 x 32
// voxels, whatever grid the file itself names, on a machine of 1 GiB: its
// domains may take 256 MiB of indices, as with no volume.

#include "DomainFile.h"
#include "FuzzSupport.h"
#include "ListDomain.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const uint64_t memory = uint64_t(1) << 30;
    const QString path = fuzz_file("d.lgd", QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    {
        ListDomain list;
        read_domain_file(path, &list, 0, 0, 0, nullptr, memory);
    }
    ListDomain list;
    read_domain_file(path, &list, 32, 32, 32, nullptr, memory);
    return 0;
}
