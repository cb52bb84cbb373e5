#include "LineSegmentObject.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <locale>
#include <sstream>

#include <GL/gl.h>
#include <QList>

#include "FontList.h"
#include "TextFileIO.h"

const Vector default_line_colour(1, 0, 0);

namespace {

float polyline_length(const std::vector<Vector>& p)
{
    float sum = 0.0f;
    for (size_t j = 0; j + 1 < p.size(); ++j) {
        const float dx = p[j + 1].x - p[j].x;
        const float dy = p[j + 1].y - p[j].y;
        const float dz = p[j + 1].z - p[j].z;
        sum += std::sqrt(dx * dx + dy * dy + dz * dz);
    }
    return sum;
}

// As a standard stream writes a float (%g, six digits): Qt's own
// formatting would drop the sign of -0.
QByteArray number(float v)
{
    std::ostringstream os;
    os.imbue(std::locale::classic());
    os << v;
    return QByteArray::fromStdString(os.str());
}

QByteArray three(const Vector& v)
{
    return number(v.x) + ' ' + number(v.y) + ' ' + number(v.z);
}

// "TAG x y z": the three numbers after the tag as the C scanner reads them
// with "TAG %f %f %f", so that text after the third number (a ';', a fourth
// value) is ignored. Non-finite values are refused: lengths are summed.
bool read_three(const QByteArray& line, const char* tag, Vector* out)
{
    if (!line.startsWith(tag))
        return false;
    const QByteArray format = QByteArray(tag) + " %f %f %f";
    float v[3];
    if (std::sscanf(line.constData(), format.constData(), &v[0], &v[1], &v[2]) != 3)
        return false;
    for (float f : v)
        if (!std::isfinite(f))
            return false;
    *out = Vector(v[0], v[1], v[2]);
    return true;
}

void draw_strip(const std::vector<Vector>& points)
{
    glBegin(GL_LINE_STRIP);
    for (const Vector& p : points)
        glVertex3f(p.x, p.y, p.z);
    glEnd();
}

} // namespace

void LineSegmentObject::delete_line(int i)
{
    if (i < 0 || size_t(i) >= lines.size())
        return;
    lines.erase(lines.begin() + i);
    if (size_t(i) < names.size()) names.erase(names.begin() + i);
    if (size_t(i) < colours.size()) colours.erase(colours.begin() + i);
    if (size_t(i) < lengths.size()) lengths.erase(lengths.begin() + i);
}

float LineSegmentObject::line_length(int i) const
{
    if (i < 0 || size_t(i) >= lines.size())
        return 0.0f;
    return polyline_length(lines[size_t(i)]);
}

void LineSegmentObject::draw()
{
    glLineWidth(2.0f);
    if (recording == 1) {
        glColor3f(1, 0, 0);
        draw_strip(currentPoints);
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::vector<Vector>& pts = lines[i];
        // A line without points has no place for its labels.
        if (fontList && !pts.empty()) {
            TextLabel label;
            label.colour = Vector(1, 1, 1, 1);
            label.size = 0;
            label.style = 1;
            label.text = i < names.size() ? names[i].toStdString() : std::string();
            label.position = pts.front();
            fontList->draw_text(label);
            if (i < lengths.size()) {
                label.text = QString::number(double(lengths[i]), 'g', 6).toStdString();
                label.position = pts.back();
                fontList->draw_text(label);
            }
        }
        const Vector c = i < colours.size() ? colours[i] : default_line_colour;
        glColor3f(c.x, c.y, c.z);
        draw_strip(pts);
    }
    glLineWidth(1.0f);
}

bool LineSegmentObject::save(const QString& fileName) const
{
    QByteArray text;
    for (size_t i = 0; i < lines.size(); ++i) {
        text += "NAME: " + (i < names.size() ? names[i].toLatin1() : QByteArray()) + '\n';
        text += "COLOUR: " + three(i < colours.size() ? colours[i] : default_line_colour) + '\n';
        for (const Vector& p : lines[i])
            text += "POINTS: " + three(p) + '\n';
    }
    if (!write_file_replacing(fileName, text)) {
        std::fputs("ERROR: SAVING FILE .CLP File! LineSegmentObject::save(QString filename)\n", stdout);
        std::fflush(stdout);
        return false;
    }
    return true;
}

bool LineSegmentObject::load(const QString& fileName)
{
    std::vector<QByteArray> file_lines;
    if (!read_file_lines(fileName, &file_lines)) {
        std::fputs("ERROR: OPENING FILE .MSR File! LineSegmentObject::load(QString filename)\n", stdout);
        std::fflush(stdout);
        return false;
    }

    // One record per line; points before the first name belong to the first
    // line, and a line without a colour record gets the default colour.
    std::vector<QString> new_names;
    std::vector<Vector> new_colours;
    std::vector<std::vector<Vector>> new_lines;
    std::vector<Vector> points;
    Vector colour = default_line_colour;
    bool have_colour = false;
    auto close_line = [&]() {
        new_colours.push_back(have_colour ? colour : default_line_colour);
        new_lines.push_back(points);
        points.clear();
        have_colour = false;
    };

    for (const QByteArray& line : file_lines) {
        Vector v;
        if (line.startsWith('N')) {
            if (!new_names.empty())
                close_line();
            QByteArray name = line;
            name.replace("NAME: ", "");
            new_names.push_back(QString::fromLatin1(name).simplified());
        } else if (read_three(line, "COLOUR:", &v)) {
            // 0..1 per channel: the measure panel cannot show or keep more.
            colour = Vector(std::clamp(v.x, 0.0f, 1.0f), std::clamp(v.y, 0.0f, 1.0f), std::clamp(v.z, 0.0f, 1.0f));
            have_colour = true;
        } else if (read_three(line, "POINTS:", &v)) {
            points.push_back(v);
        }
    }
    if (!new_names.empty())
        close_line();

    for (size_t i = 0; i < new_lines.size(); ++i) {
        names.push_back(new_names[i]);
        colours.push_back(new_colours[i]);
        lengths.push_back(polyline_length(new_lines[i]));
        lines.push_back(std::move(new_lines[i]));
    }
    return true;
}
