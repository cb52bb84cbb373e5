#pragma once

#include <string>
#include <vector>

#include <QByteArray>

#include "PlaneWidget.h"

// The ".slc" text: a "SIZE: " line and one "P: " line of 69 values per plane.

// Largest plane count a file may ask for.
constexpr long long max_clip_file_planes = 1024;

std::string format_clip_planes(const std::vector<PlaneWidget>& planes);

// Reads the lines into `planes` (which holds the set as it is): a "SIZE: "
// line replaces the list by that many default planes (0: an empty list),
// each "P: " line fills the next plane. Returns false for an unsound file:
// a negative count or one above the cap, or a "P: " line without 69 finite values. `planes` is then
// partly changed: pass a copy.
bool parse_clip_planes(const std::vector<QByteArray>& lines, std::vector<PlaneWidget>& planes);
