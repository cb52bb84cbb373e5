/*
 * Checks the text file format of LineSegmentObject and its line bookkeeping, without a GL context.
 * Each line lives in four parallel vectors (names, colours, point lists and lengths), and save,
 * load and delete_line must keep them at one size, which expect_aligned checks after each step.
 * save writes a NAME record, a COLOUR record and one POINTS record per point, with numbers in %g
 * form and no length. load appends to the lines already present, recomputes the lengths with
 * line_length and leaves the line being recorded alone. Failing files return false, and save also
 * prints a message on stdout.
 */
#include <algorithm>
#include <string>
#include <vector>

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "FileBytes.h"
#include "LineSegmentObject.h"

namespace {

// Appends one line to all four parallel vectors at once, so a test object stays aligned the way
// save, load and delete_line expect.
void add_line(LineSegmentObject* o, const QString& name, const Vector& colour, std::vector<Vector> points, float length)
{
    o->names.push_back(name);
    o->colours.push_back(colour);
    o->lines.push_back(std::move(points));
    o->lengths.push_back(length);
}

void expect_aligned(const LineSegmentObject& o, size_t n)
{
    EXPECT_EQ(o.names.size(), n);
    EXPECT_EQ(o.colours.size(), n);
    EXPECT_EQ(o.lines.size(), n);
    EXPECT_EQ(o.lengths.size(), n);
}

} // namespace

TEST(LineSegmentFile, WritesOneRecordPerLine)
{
    QTemporaryDir dir;
    const QString name = dir.filePath("a.msr");
    LineSegmentObject o;
    // Numbers as %g writes them: six digits, the sign of -0 kept.
    add_line(&o, "first line", Vector(1, 0.5f, 0),
             {Vector(0, 0, 0), Vector(3, 4, 0), Vector(-0.0f, 1e6f, 1.5e-5f), Vector(123456.7f, -2.25f, 1e-4f)},
             12.5f);
    // An empty point list still writes its NAME and COLOUR records but no POINTS record; neither
    // length, 12.5 nor 0, appears in the expected text.
    add_line(&o, "empty", Vector(0, 0, 1), {}, 0);
    ASSERT_TRUE(o.save(name));
    // 123456.7 has seven significant digits, so %g rounds it to 123457; 1e6 and 1.5e-5 switch to
    // exponent form.
    EXPECT_EQ(read_file_bytes(name),
              "NAME: first line\nCOLOUR: 1 0.5 0\nPOINTS: 0 0 0\nPOINTS: 3 4 0\n"
              "POINTS: -0 1e+06 1.5e-05\nPOINTS: 123457 -2.25 0.0001\n"
              "NAME: empty\nCOLOUR: 0 0 1\n");
}

TEST(LineSegmentFile, RoundTripRecomputesLengthsAndAppends)
{
    QTemporaryDir dir;
    const QString name = dir.filePath("b.msr");
    LineSegmentObject saved;
    add_line(&saved, "Zürich µm", Vector(0.25f, 1, 0.125f),
             {Vector(-100.5f, 20, 3), Vector(-100.5f, 23, 7), Vector(0.001234567f, 1e6f, -2)}, 77.0f);
    add_line(&saved, "b", Vector(1, 0, 0), {Vector(1, 2, 3), Vector(1, 2, 13)}, 99.0f);
    ASSERT_TRUE(saved.save(name));
    // Names are written in Latin-1.
    EXPECT_TRUE(read_file_bytes(name).contains("NAME: Z\xfcrich \xb5m\n"));

    LineSegmentObject loaded;
    // The object already holds one line, so the loaded lines must be appended after it at indices
    // 1 and 2 and must not replace it.
    add_line(&loaded, "already here", Vector(0, 1, 0), {Vector(0, 0, 0)}, 0);
    ASSERT_TRUE(loaded.load(name));
    expect_aligned(loaded, 3);
    EXPECT_EQ(loaded.names[0], "already here");
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(loaded.names[i + 1], saved.names[i]);
        EXPECT_FLOAT_EQ(loaded.colours[i + 1].x, saved.colours[i].x);
        EXPECT_FLOAT_EQ(loaded.colours[i + 1].y, saved.colours[i].y);
        EXPECT_FLOAT_EQ(loaded.colours[i + 1].z, saved.colours[i].z);
        ASSERT_EQ(loaded.lines[i + 1].size(), saved.lines[i].size());
        for (size_t j = 0; j < saved.lines[i].size(); ++j) {
            const Vector& a = loaded.lines[i + 1][j];
            const Vector& b = saved.lines[i][j];
            // The relative tolerance of 1e-5 allows for the six significant digits that %g keeps;
            // for example, 0.001234567 comes back as 0.00123457.
            EXPECT_NEAR(a.x, b.x, std::fabs(b.x) * 1e-5f);
            EXPECT_NEAR(a.y, b.y, std::fabs(b.y) * 1e-5f);
            EXPECT_NEAR(a.z, b.z, std::fabs(b.z) * 1e-5f);
        }
    }
    EXPECT_FLOAT_EQ(loaded.lengths[1], loaded.line_length(1));   // world units, not the stored value
    // Line "b" runs from (1,2,3) to (1,2,13), so its recomputed length is 10, not the 99 it was
    // saved with.
    EXPECT_FLOAT_EQ(loaded.lengths[2], 10);
}

TEST(LineSegmentFile, MalformedFilesStayAligned)
{
    const std::string long_name(300, 'n');
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> names;
        std::vector<size_t> points;
        std::vector<float> red;     // colour x of each line
    };
    // Each case gives a file text and, for each expected line, its name, point count and red
    // component; an empty list means no line is made. Points before the first name join the first
    // named line. A line without COLOUR gets red 1, and colours are clamped to 0..1. Runs of
    // blanks in a name collapse to one. A record with fewer than three numbers, or with a number
    // cut by text, is skipped.
    const Case cases[] = {
        {"name without points", "NAME: lonely\nCOLOUR: 0 1 0\n", {"lonely"}, {0}, {0}},
        {"spaces in the name", "NAME:    my \t  long   line  \n", {"my long line"}, {0}, {1}},
        {"300-character name", "NAME: " + long_name + "\nPOINTS: 1 2 3\n", {long_name}, {1}, {1}},
        {"no colour record",
         "NAME: a\nPOINTS: 0 0 0\nNAME: b\nCOLOUR: 0.5 0.5 0.5\nPOINTS: 1 1 1\nPOINTS: 2 2 2\n",
         {"a", "b"}, {1, 2}, {1, 0.5f}},
        {"points before the first name",
         "POINTS: 9 9 9\nNAME: a\nCOLOUR: 0 0 1\nPOINTS: 1 1 1\nNAME: b\n", {"a", "b"}, {2, 0}, {0, 1}},
        {"points without any name", "POINTS: 1 2 3\nPOINTS: 4 5 6\n", {}, {}, {}},
        {"two colours: the last counts", "NAME: a\nCOLOUR: 0.2 0 0\nCOLOUR: 0.7 0 0\n", {"a"}, {0}, {0.7f}},
        // Colours are 0..1: a line shown or edited with 1.5 would turn black.
        {"colours outside 0..1", "NAME: a\nCOLOUR: 1.5 0.5 0\nNAME: b\nCOLOUR: -0.5 2 1\n", {"a", "b"}, {0, 0},
         {1, 0}},
        {"records that do not parse", "NAME: a\nPOINTS: 1 2\nCOLOUR: x y z\nXYZ\n\nPOINTS: 1 2 3 4\n",
         {"a"}, {1}, {1}},
        {"Windows line ends", "NAME: a\r\nCOLOUR: 0 0 1\r\nPOINTS: 1 2 3\r\n", {"a"}, {1}, {0}},
        // The scanner reads three numbers and ignores what follows them.
        {"text after the third number", "NAME: a\nCOLOUR: 0.25 0 0;\nPOINTS: 4 5 6;\nPOINTS: 7 8 9x\n",
         {"a"}, {2}, {0.25f}},
        {"a number cut by text", "NAME: a\nPOINTS: 4 5x 6\nPOINTS: 1 2 inf\n", {"a"}, {0}, {1}},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString name = dir.filePath("bad.msr");
        ASSERT_TRUE(write_file_bytes(name, QByteArray::fromStdString(c.text)));
        LineSegmentObject o;
        ASSERT_TRUE(o.load(name));
        expect_aligned(o, c.names.size());
        // The loop stops at the shorter list, so a size mismatch that expect_aligned has already
        // reported cannot index past the end.
        for (size_t i = 0; i < c.names.size() && i < o.names.size(); ++i) {
            EXPECT_EQ(o.names[i].toStdString(), c.names[i]);
            EXPECT_EQ(o.lines[i].size(), c.points[i]);
            EXPECT_FLOAT_EQ(o.colours[i].x, c.red[i]);
            EXPECT_GE(std::min({o.colours[i].x, o.colours[i].y, o.colours[i].z}), 0.0f);
            EXPECT_LE(std::max({o.colours[i].x, o.colours[i].y, o.colours[i].z}), 1.0f);
            // Whatever the file held, each loaded length must equal line_length of that line.
            EXPECT_FLOAT_EQ(o.lengths[i], o.line_length(int(i)));
        }
    }
}

TEST(LineSegmentFile, LoadLeavesTheLineBeingRecorded)
{
    QTemporaryDir dir;
    const QString name = dir.filePath("c.msr");
    ASSERT_TRUE(write_file_bytes(name, "NAME: a\nPOINTS: 1 1 1\n"));
    LineSegmentObject o;
    o.recording = 1;
    o.currentName = "in progress";
    o.currentPoints = {Vector(5, 5, 5), Vector(6, 6, 6)};
    // load may touch only the finished lines: the in-progress name and its two points survive, and
    // the file's one line lands in lines.
    ASSERT_TRUE(o.load(name));
    EXPECT_EQ(o.currentPoints.size(), 2u);
    EXPECT_EQ(o.currentName, "in progress");
    ASSERT_EQ(o.lines.size(), 1u);
    EXPECT_EQ(o.lines[0].size(), 1u);
}

TEST(LineSegmentFile, UnwritableAndMissingFilesReportFailure)
{
    QTemporaryDir dir;
    LineSegmentObject o;
    add_line(&o, "a", Vector(1, 0, 0), {Vector(0, 0, 0)}, 0);
    // stdout is captured because save reports its failure by printing there, besides returning
    // false.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(o.save(dir.filePath("no/such/dir/a.msr")));
    EXPECT_FALSE(o.load(dir.filePath("missing.msr")));
    const std::string out = testing::internal::GetCapturedStdout();
    // Only the save message is checked; the load of the missing file must still return false and
    // leave the single line in place.
    EXPECT_NE(out.find("ERROR: SAVING FILE .CLP File! LineSegmentObject::save(QString filename)\n"), std::string::npos);
    expect_aligned(o, 1);
}

TEST(LineSegmentObject, DeleteAndLength)
{
    LineSegmentObject o;
    add_line(&o, "zero", Vector(1, 0, 0), {Vector(0, 0, 0), Vector(0, 3, 4)}, 10);
    add_line(&o, "one", Vector(0, 1, 0), {Vector(0, 0, 0)}, 11);
    add_line(&o, "two", Vector(0, 0, 1), {Vector(1, 1, 1), Vector(2, 1, 1), Vector(2, 3, 1)}, 12);
    // line_length sums the segment lengths: (0,0,0) to (0,3,4) is 5, a single point gives 0, and
    // (1,1,1) to (2,1,1) to (2,3,1) is 1 + 2 = 3.
    EXPECT_FLOAT_EQ(o.line_length(0), 5);
    EXPECT_FLOAT_EQ(o.line_length(1), 0);
    EXPECT_FLOAT_EQ(o.line_length(2), 3);

    // Indices -1 and 3 fall outside the three lines and must remove nothing.
    for (int bad : {-1, 3})
        o.delete_line(bad);
    expect_aligned(o, 3);
    o.delete_line(0);
    expect_aligned(o, 2);
    EXPECT_EQ(o.names[0], "one");
    EXPECT_EQ(o.names[1], "two");
    EXPECT_FLOAT_EQ(o.colours[1].z, 1);
    // delete_line shifts the stored lengths along with the other vectors and does not recompute
    // them, so 11 and 12 stay even though the lines measure 0 and 3.
    EXPECT_FLOAT_EQ(o.lengths[0], 11);
    EXPECT_FLOAT_EQ(o.lengths[1], 12);
}
