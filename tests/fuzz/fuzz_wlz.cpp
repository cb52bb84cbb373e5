// The ".wlz" object reader on its own: one object read from the bytes,
// then freed.

#include <cstdio>

#include "FuzzSupport.h"
#include "WlzObject.h"
#include "WlzReadObj.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // fmemopen refuses a zero-sized buffer: an empty input is an empty file.
    const QString path = fuzz_file("o.wlz", QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    std::FILE* fp = std::fopen(qPrintable(path), "rb");
    if (!fp)
        return 0;
    WlzErrorNum err = WLZ_ERR_NONE;
    WlzObject* obj = WlzAssignObject(WlzReadObj(fp, &err), nullptr);
    std::fclose(fp);
    WlzFreeObj(obj);
    return 0;
}
