// Slice folder: the input is up to eight image files separated by the
// marker "@@SLICE@@"; each becomes slice000.png, slice001.bmp, ... by its
// own first bytes (PNG signature or not). The folder loads in full colour,
// then, for inputs of odd length, once more as a grey overlay (each load
// decodes every slice, which is most of the time spent).

#include "FuzzSupport.h"
#include "VolIO.h"
#include "Volume.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<QByteArray> parts = split_input(data, size, "@@SLICE@@", 8);
    const QString dir = fuzz_empty_subdir("slices");
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const bool png = parts[i].startsWith("\x89PNG");
        const QString name = QString("slices/slice%1.%2").arg(int(i), 3, 10, QChar('0')).arg(png ? "png" : "bmp");
        fuzz_file(name, parts[i]);
    }
    Volume volume;
    VolIO io;
    io.volume = &volume;
    if (io.load_image_stack(dir, 4) && size % 2 == 1)
        io.load_image_stack(dir, 5);
    return 0;
}
