// Woolz volume loading: the ".wlz" file read, scaled and placed in the
// 256-voxel grid, in full colour and then as a red overlay.

#include "FuzzSupport.h"
#include "VolIO.h"
#include "Volume.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString path = fuzz_file("v.wlz", QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    Volume volume;
    VolIO io;
    io.volume = &volume;
    if (io.load_WLZ(path, 4))
        io.load_WLZ(path, 1);
    return 0;
}
