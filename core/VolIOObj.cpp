#include "VolIO.h"

// OBJ export is not built yet.
bool VolIO::save_OBJ(const QString&)
{
    return false;
}
