#include "VolIO.h"

#include <cstdio>

// Slice-directory loading is not built yet.
bool VolIO::load_image_stack(const QString& directory, int)
{
    std::printf("ERROR: slice folders are not supported yet: %s\n", directory.toLocal8Bit().constData());
    return false;
}
