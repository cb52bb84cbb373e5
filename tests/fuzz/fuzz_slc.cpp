// Clipping-plane file, loaded into a set built on the 256-unit cube.

#include "FuzzSupport.h"
#include "PlaneWidgetInCube.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString path = fuzz_file("p.slc", QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    PlaneWidgetInCube set;
    set.build_planes(256);
    set.select_plane(0);
    set.load(path);
    return 0;
}
