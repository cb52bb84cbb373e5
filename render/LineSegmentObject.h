#pragma once

#include <vector>

#include <QString>

#include "Vector.h"

class FontList;

// The measured polylines: the one being recorded and the finished ones.
// Entry i of names, colours, lines and lengths describe line i.
class LineSegmentObject {
public:
    FontList* fontList = nullptr;
    int recording = 0;
    QString currentName;
    std::vector<Vector> currentPoints;
    std::vector<QString> names;
    std::vector<Vector> colours;               // r, g, b in 0..1 in x, y, z
    std::vector<std::vector<Vector>> lines;
    std::vector<float> lengths;

    void delete_line(int i);
    float line_length(int i) const;

    // OpenGL: the recording in red, then every line in its colour with its
    // name at the first point and its length at the last.
    void draw();

    // The ".msr" line-segment file. save returns false when the file cannot
    // be written. load appends the file's lines; false when it cannot be read.
    bool save(const QString& fileName) const;
    bool load(const QString& fileName);
};

// Colour of a loaded line whose record has no "COLOUR: ".
extern const Vector default_line_colour;
