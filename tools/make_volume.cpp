// make_volume <kind> <out.dat> <W> <H> <D> [channels]
// Writes a synthetic RAW pair: the header <out.dat> and the data beside it.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "SyntheticVolumes.h"

namespace {

int usage()
{
    std::fprintf(stderr,
                 "usage: make_volume <kind> <out.dat> <W> <H> <D> [channels]\n"
                 "  kind: sphere, sphere-shells, gradient, coordinate, noise\n"
                 "  W, H, D: 1..2048; channels: 1, 4 (default) or 6 (float)\n");
    return 2;
}

// Accepts only a whole decimal number in 1..2048 with nothing after it: "64" passes, while "64x",
// "" and "0" fail and leave out untouched.
bool parse_side(const char* text, int* out)
{
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || v < 1 || v > 2048)
        return false;
    *out = int(v);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // Fixes the numeric locale to "C" so numbers formatted by the C library in this process use a
    // dot as decimal separator whatever the environment sets.
    std::setlocale(LC_NUMERIC, "C");
    if (argc != 6 && argc != 7)
        return usage();
    SyntheticKind kind;
    int w, h, d, channels = 4;
    if (!synthetic_kind_from_name(argv[1], &kind) || !parse_side(argv[3], &w) || !parse_side(argv[4], &h)
        || !parse_side(argv[5], &d))
        return usage();
    // The channel count is matched as exact text first, so "04" or "4.0" are refused before atoi
    // converts it.
    if (argc == 7) {
        const std::string c = argv[6];
        if (c != "1" && c != "4" && c != "6")
            return usage();
        channels = std::atoi(argv[6]);
    }
    const std::string out = argv[2];
    // Only the length is tested: "a.d" (3 characters) is refused, "v.dat" passes.
    if (out.size() < 4) {
        std::fprintf(stderr, "make_volume: the header name must end in an extension such as .dat\n");
        return 2;
    }
    // A write failure exits with 1, distinct from the status 2 used for argument errors.
    if (!write_raw_pair(out, w, h, d, channels, make_synthetic_data(kind, w, h, d, channels))) {
        std::fprintf(stderr, "make_volume: cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}
