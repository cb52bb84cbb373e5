#pragma once

#include <QString>

// `name` with `extension` (".msr", ".slc", ...) appended unless its fourth
// character from the end is already a dot; a name shorter than four
// characters always gets it.
QString with_extension(const QString& name, const QString& extension);
