#pragma once

#include <QString>

// What a dropped file is loaded as.
enum class DropKind { None, Raw, Woolz };

struct DropTarget {
    DropKind kind = DropKind::None;
    QString path;   // the RAW header or the Woolz file
};

// Classifies a dropped name by case-sensitive substring search anywhere in
// the path: ".dat"/".DAT" is a RAW header; ".raw"/".RAW" is a RAW data file,
// read through the header named by replacing every ".raw" and ".RAW" with
// ".dat"; ".wlz"/".WLZ" is a Woolz file; anything else is not loaded.
DropTarget classify_drop(const QString& name);

// Why a dropped file is not loaded ("notes.txt is not a RAW or Woolz
// volume", "vol.raw does not exist"), naming files without their folders;
// empty when it is loaded: a Woolz file, or a RAW header with its data file
// beside it (".raw" or ".RAW").
QString drop_refusal(const QString& name, const DropTarget& target);
