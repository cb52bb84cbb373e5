// Line-segment file, loaded after a line being recorded.

#include "FuzzSupport.h"
#include "LineSegmentObject.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString path = fuzz_file("l.msr", QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    LineSegmentObject lines;
    // A point already in currentPoints means the file loads while a line is being recorded.
    lines.currentPoints.push_back(Vector(1, 2, 3));
    lines.load(path);
    for (int i = 0; i < int(lines.lines.size()); ++i)
        lines.line_length(i);
    return 0;
}
