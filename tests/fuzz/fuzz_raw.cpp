// RAW volume pair: the input is the ".dat" header text, then optionally the
// marker line "@@RAW@@\n" and the ".raw" data. The first byte after the
// marker picks the channel mode (1..5), so overlays are reached as well.

#include "FuzzSupport.h"
#include "VolIO.h"
#include "Volume.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<QByteArray> parts = split_input(data, size, "@@RAW@@\n", 2);
    QByteArray raw = parts.size() > 1 ? parts[1] : QByteArray();
    int mode = 4;
    if (!raw.isEmpty()) {
        mode = 1 + static_cast<unsigned char>(raw[0]) % 5;
        raw.remove(0, 1);
    }
    const QString header = fuzz_file("v.dat", parts[0]);
    fuzz_file("v.raw", raw);

    RawHeader record;
    record.read(header.toStdString());

    Volume volume;
    VolIO io;
    io.volume = &volume;
    io.load_RAW(header, 4);
    if (mode != 4)
        io.load_RAW(header, mode);   // onto the volume just loaded
    return 0;
}
