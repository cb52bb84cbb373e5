/*
 * Writes and reads the plain-text plane file. format_clip_planes prints a count line and then one
 * line per plane with its fields in a fixed order; parse_clip_planes walks the lines, resizing the
 * list on a count line and filling planes in order from the plane lines. Numbers are written in
 * the classic locale and read with from_chars, so the decimal point is a dot whatever the user's
 * locale.
 */
#include "ClipPlaneFile.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <locale>
#include <sstream>

#include <QList>

namespace {

// Layout of a plane line: 0-2 centre, 3-5 normal, 6-17 four corners, 18-29 four base corners,
// 30-33 a to d, 34 the integer axis constraint, 35-50 the transform, 51-59 and 60-68 the two
// rotations.
constexpr int values_per_plane = 69;

void put_xyz(std::ostream& os, const Vector& v)
{
    os << ' ' << v.x << ' ' << v.y << ' ' << v.z;
}

enum class SizeLine { NotOne, Count, OutOfRange };

// "SIZE: n" with n an integer literal (0x hexadecimal, leading 0 octal).
// SIZE: 0 is an empty plane list.
SizeLine size_line_count(const QByteArray& line, long long* n)
{
    static const QByteArray tag("SIZE: ");
    if (!line.startsWith(tag))
        return SizeLine::NotOne;
    const std::string rest = line.mid(tag.size()).toStdString();
    char* end = nullptr;
    // errno is cleared first because strtoll only sets it on overflow; a stale ERANGE would
    // otherwise reject a good count.
    errno = 0;
    *n = std::strtoll(rest.c_str(), &end, 0);
    // No digits consumed means the line is not a count at all and is skipped, unlike an
    // out-of-range count, which fails the whole parse.
    if (end == rest.c_str())
        return SizeLine::NotOne;
    if (errno == ERANGE || *n < 0 || *n > max_clip_file_planes)
        return SizeLine::OutOfRange;
    return SizeLine::Count;
}

template <typename T>
bool parse_token(const QByteArray& token, T* out)
{
    const char* first = token.constData();
    const char* last = first + token.size();
    const auto [ptr, ec] = std::from_chars(first, last, *out);
    // Success needs the whole token consumed: "1.5x" fails rather than reading 1.5.
    return ec == std::errc() && ptr == last;
}

bool read_plane(const QByteArray& line, PlaneWidget* p)
{
    const QList<QByteArray> tokens = line.simplified().split(' ');
    // More than 69 values is accepted and the extra tokens are ignored; fewer fails.
    if (tokens.isEmpty() || tokens[0] != "P:" || tokens.size() < values_per_plane + 1)
        return false;
    float v[values_per_plane];
    int face = 0;
    for (int i = 0; i < values_per_plane; ++i) {
        const QByteArray& t = tokens[i + 1];
        if (i == 34) {
            if (!parse_token(t, &face))
                return false;
            v[i] = 0;
        } else if (!parse_token(t, &v[i]) || !std::isfinite(v[i])) {
            return false;
        }
    }
    auto vec = [&](int i) { return Vector(v[i], v[i + 1], v[i + 2], 1.0f); };
    p->centre = vec(0);
    p->normal = vec(3);
    for (int k = 0; k < 4; ++k) {
        p->corners[k] = vec(6 + 3 * k);
        p->base_corners[k] = vec(18 + 3 * k);
    }
    p->a = v[30];
    p->b = v[31];
    p->c = v[32];
    p->d = v[33];
    p->trackball.axis_constraint = face;
    for (int i = 0; i < 16; ++i)
        p->trackball.transform[i] = v[35 + i];
    for (int i = 0; i < 9; ++i) {
        p->trackball.start_rotation[i] = v[51 + i];
        p->trackball.current_rotation[i] = v[60 + i];
    }
    return true;
}

} // namespace

std::string format_clip_planes(const std::vector<PlaneWidget>& planes)
{
    std::ostringstream os;
    os.imbue(std::locale::classic());
    os << "SIZE: " << planes.size() << '\n';
    for (const PlaneWidget& p : planes) {
        os << "P:";
        put_xyz(os, p.centre);
        put_xyz(os, p.normal);
        for (const Vector& c : p.corners)
            put_xyz(os, c);
        for (const Vector& c : p.base_corners)
            put_xyz(os, c);
        os << ' ' << float(p.a) << ' ' << float(p.b) << ' ' << float(p.c) << ' ' << float(p.d);
        os << ' ' << p.trackball.axis_constraint;
        for (float f : p.trackball.transform)
            os << ' ' << f;
        for (float f : p.trackball.start_rotation)
            os << ' ' << f;
        for (float f : p.trackball.current_rotation)
            os << ' ' << f;
        os << '\n';
    }
    return os.str();
}

bool parse_clip_planes(const std::vector<QByteArray>& lines, std::vector<PlaneWidget>& planes)
{
    size_t next = 0;
    for (const QByteArray& line : lines) {
        if (line.startsWith('S')) {
            long long n = 0;
            const SizeLine kind = size_line_count(line, &n);
            if (kind == SizeLine::OutOfRange)
                return false;
            if (kind == SizeLine::Count)
                planes.assign(size_t(n), PlaneWidget());
        } else if (line.startsWith('P')) {
            PlaneWidget p;
            if (!read_plane(line, &p))
                return false;
            // Planes beyond the list are ignored.
            if (next < planes.size())
                planes[next] = p;
            ++next;
        }
    }
    return true;
}
