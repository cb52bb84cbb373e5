#include "VolIO.h"

#include <cstdio>

// Woolz loading is not built yet.
bool VolIO::load_WLZ(const QString& path, int)
{
    std::printf("ERROR: Woolz files are not supported yet: %s\n", path.toLocal8Bit().constData());
    return false;
}

bool VolIO::save_WLZ(const QString&)
{
    return false;
}
