/*
 * Supplies a missing extension: "cut" becomes "cut.slc", and "cut.slc" stays.
 */
#include "FileNames.h"

QString with_extension(const QString& name, const QString& extension)
{
    if (name.size() < 4 || name.at(name.size() - 4) != QLatin1Char('.'))
        return name + extension;
    return name;
}
