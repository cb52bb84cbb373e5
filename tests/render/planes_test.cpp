/*
 * Tests the geometry, mouse handling and ".slc" file format of PlaneWidget and PlaneWidgetInCube,
 * without a GL context. A plane holds a centre, a normal, corners, an equation a, b, c, d scaled
 * so that a unit normal component becomes 65536, and a trackball with its axis constraint and
 * matrices. side() evaluates that equation and is positive on the kept side. A set's planes change
 * through select_plane, then click with a mode, then drag and release: mode 3 pushes a plane along
 * its normal, while modes 1 and 2 turn it. save and load must carry all of this state, and a
 * refused load must leave the set untouched.
 */
#include <cmath>
#include <string>

#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "FileBytes.h"
#include "PlaneWidgetInCube.h"

namespace {

void expect_vec(const Vector& v, float x, float y, float z, float tol = 1e-3f)
{
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
}

void expect_equation(const PlaneWidget& p, double a, double b, double c, double d)
{
    EXPECT_NEAR(p.a, a, 1e-3);
    EXPECT_NEAR(p.b, b, 1e-3);
    EXPECT_NEAR(p.c, c, 1e-3);
    // d is 65536 times a coordinate, so its tolerance is 0.1 rather than the 1e-3 used for a, b
    // and c.
    EXPECT_NEAR(p.d, d, 1e-1);
}

double side(const PlaneWidget& p, const Vector& v)
{
    return p.a * v.x + p.b * v.y + p.c * v.z + p.d;
}

void expect_same_plane(const PlaneWidget& got, const PlaneWidget& want)
{
    // Compares everything a round trip or a refused change must keep: the geometry, the equation,
    // and the trackball's constraint, 4x4 transform and both 3x3 rotations.
    const float tol = 1e-3f;
    expect_vec(got.centre, want.centre.x, want.centre.y, want.centre.z, tol);
    expect_vec(got.normal, want.normal.x, want.normal.y, want.normal.z, tol);
    for (int k = 0; k < 4; ++k) {
        expect_vec(got.corners[k], want.corners[k].x, want.corners[k].y, want.corners[k].z, tol);
        expect_vec(got.base_corners[k], want.base_corners[k].x, want.base_corners[k].y, want.base_corners[k].z, tol);
    }
    EXPECT_NEAR(got.a, want.a, std::fabs(want.a) * 1e-5 + 1e-3);
    EXPECT_NEAR(got.d, want.d, std::fabs(want.d) * 1e-5 + 1e-3);
    EXPECT_EQ(got.trackball.axis_constraint, want.trackball.axis_constraint);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(got.trackball.transform[i], want.trackball.transform[i], 1e-3f) << i;
    for (int i = 0; i < 9; ++i) {
        EXPECT_NEAR(got.trackball.start_rotation[i], want.trackball.start_rotation[i], 1e-5f) << i;
        EXPECT_NEAR(got.trackball.current_rotation[i], want.trackball.current_rotation[i], 1e-5f) << i;
    }
}

// Turns plane `index` with the left button (mode 1) by a vertical drag.
void turn(PlaneWidgetInCube* set, int index, float from_y, float to_y)
{
    // Each turn starts from a press at x 400 and moves only vertically, so two calls with the same
    // numbers make the same turn.
    set->select_plane(index);
    set->click(Vector(400, from_y, 0), 1);
    set->drag(Vector(400, to_y, 0));
    set->release();
}

} // namespace

TEST(PlaneWidget, DefaultAndFacePlaneGeometry)
{
    const PlaneWidget def;
    expect_vec(def.normal, 0, 0, 1);
    expect_vec(def.centre, 0, 0, 0);
    expect_equation(def, 0, 0, 65536, 0);

    const PlaneWidget face(Vector(-128, 128, 128), Vector(128, 128, 128), Vector(128, -128, 128),
                           Vector(-128, -128, 128), 1);
    expect_vec(face.normal, 0, 0, -1);
    expect_vec(face.centre, 0, 0, 128);
    // With normal (0,0,-1) and the centre at z = 128, c is -65536 and d is 65536 * 128 = 8388608,
    // so points with z < 128 give a positive side.
    expect_equation(face, 0, 0, -65536, 8388608);
    EXPECT_GT(side(face, Vector(0, 0, 127)), 0);
    EXPECT_LT(side(face, Vector(0, 0, 129)), 0);
}

TEST(PlaneWidgetInCube, BuildsSixInwardFacePlanes)
{
    PlaneWidgetInCube set;
    set.build_planes(256);
    ASSERT_EQ(set.planes.size(), 6u);
    const float normals[6][3] = {{0, 0, -1}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const PlaneWidget& p = set.planes[size_t(i)];
        expect_vec(p.normal, normals[i][0], normals[i][1], normals[i][2]);
        // Each face's centre lies 128 units against its inward normal; for example, normal
        // (0,0,-1) puts plane 0 at z = 128.
        expect_vec(p.centre, -128 * normals[i][0], -128 * normals[i][1], -128 * normals[i][2]);
        // axis_constraint numbers the faces 1 to 6 in build order, and the saved file repeats it
        // as the face id.
        EXPECT_EQ(p.trackball.axis_constraint, i + 1);
        // Nothing inside the cube is clipped; the corners lie on the planes.
        EXPECT_GT(side(p, Vector(0, 0, 0)), 0);
        for (const Vector& c : set.cube_corners)
            EXPECT_GE(side(p, c), -1e-3);
    }
    expect_equation(set.planes[0], 0, 0, -65536, 8388608);
}

TEST(PlaneWidgetInCube, PushTurnAndRelease)
{
    PlaneWidgetInCube set;
    set.build_planes(256);

    // Mode 3: one pixel up pushes half a unit along the normal.
    set.select_plane(0);
    set.click(Vector(0, 300, 0), 3);
    set.drag(Vector(0, 290, 0));
    // Dragging from y 300 to 290 covers 10 pixels and moves plane 0 five units along its normal
    // (0,0,-1), so z goes from 128 to 123. Going back to 300 restores 128, and 44 (256 pixels)
    // reaches z = 0, which makes d 0.
    expect_vec(set.planes[0].centre, 0, 0, 123);
    set.drag(Vector(0, 300, 0));
    expect_vec(set.planes[0].centre, 0, 0, 128);
    set.drag(Vector(0, 44, 0));
    expect_vec(set.planes[0].centre, 0, 0, 0);
    expect_equation(set.planes[0], 0, 0, -65536, 0);

    // After the release a drag moves nothing.
    set.release();
    set.drag(Vector(0, 500, 0));
    expect_vec(set.planes[0].centre, 0, 0, 0);

    // Mode 1 on the z face tilts it about x: the normal leaves the z axis in
    // y only, and the face keeps its centre.
    turn(&set, 1, 400, 300);
    const PlaneWidget& p = set.planes[1];
    EXPECT_NEAR(p.normal.x, 0, 1e-4f);
    EXPECT_GT(std::fabs(p.normal.y), 0.1f);
    expect_vec(p.centre, 0, 0, -128);

    // A mode-2 drag whose first step's vertical position equals the press's
    // horizontal one does not turn.
    set.select_plane(3);
    const PlaneWidget before = set.planes[3];
    set.click(Vector(250, 10, 0), 2);
    set.drag(Vector(600, 250, 0));
    expect_same_plane(set.planes[3], before);
}

TEST(PlaneWidgetInCube, SelectionOutOfRangeChangesNothing)
{
    for (int index : {-1, 6, 100}) {
        SCOPED_TRACE(index);
        PlaneWidgetInCube set;
        set.build_planes(256);
        // The copy lets each plane be checked unchanged after the push on the out-of-range index.
        const PlaneWidgetInCube before = set;
        set.select_plane(index);
        set.click(Vector(0, 300, 0), 3);
        set.drag(Vector(0, 100, 0));
        set.release();
        // The index is stored as given, neither clamped nor rejected, so later calls see the same
        // out-of-range value.
        EXPECT_EQ(set.current, index);
        for (size_t i = 0; i < 6; ++i)
            expect_same_plane(set.planes[i], before.planes[i]);
    }
}

TEST(PlaneWidgetInCube, ResetCurrentPutsOnlyThatPlaneBack)
{
    PlaneWidgetInCube set;
    set.build_planes(256);
    turn(&set, 2, 400, 350);
    turn(&set, 4, 400, 330);
    const PlaneWidget turned4 = set.planes[4];
    set.select_plane(2);

    testing::internal::CaptureStdout();
    set.reset_current();
    // reset_current prints the current index, here 2, on stdout and puts plane 2 back on its face
    // at x = 128, facing -x.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "2\n");
    expect_vec(set.planes[2].centre, 128, 0, 0);
    expect_vec(set.planes[2].normal, -1, 0, 0);
    expect_same_plane(set.planes[4], turned4);

    set.select_plane(-1);
    testing::internal::CaptureStdout();
    set.reset_current();
    // With -1 it prints -1 and resets no plane.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "-1\n");
    expect_same_plane(set.planes[4], turned4);
}

TEST(PlaneWidgetInCube, SectionOfAFacePlane)
{
    PlaneWidgetInCube set;
    set.build_planes(256);
    set.select_plane(0);
    ASSERT_EQ(set.section.size(), 4u);
    const int expected[4] = {0, 1, 2, 3};   // from edges (c0,c4), (c1,c5), (c2,c6), (c3,c7)
    for (int i = 0; i < 4; ++i) {
        const Vector& c = set.cube_corners[expected[i]];
        expect_vec(set.section[size_t(i)], c.x, c.y, c.z);
    }
    expect_vec(set.centre, 0, 0, 128);

    // A plane pushed out of the cube cuts nothing; the centre stays finite.
    set.click(Vector(0, 0, 0), 3);
    // A 1000-pixel drag downward moves this plane 500 units towards +z, from z = 128 to 628,
    // outside the cube.
    set.drag(Vector(0, 1000, 0));
    EXPECT_TRUE(set.section.empty());
    EXPECT_TRUE(std::isfinite(set.centre.x) && std::isfinite(set.centre.z));
}

// An independent reading of the ".slc" text: "SIZE: n" then "P: " lines of
// 69 values separated by single blanks.
TEST(ClipPlaneFile, FreshSetIsWrittenAsExpected)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString name = dir.filePath("planes.slc");
    PlaneWidgetInCube set;
    set.build_planes(256);
    ASSERT_TRUE(set.save(name));

    const QStringList lines = QString::fromLatin1(read_file_bytes(name)).split('\n');
    ASSERT_EQ(lines.size(), 8);              // six planes and a final line end
    EXPECT_EQ(lines[0], "SIZE: 6");
    EXPECT_EQ(lines[7], "");
    for (int i = 1; i <= 6; ++i) {
        ASSERT_TRUE(lines[i].startsWith("P: ")) << lines[i].toStdString();
        EXPECT_FALSE(lines[i].endsWith(' '));
        const QStringList values = lines[i].mid(3).split(' ');
        ASSERT_EQ(values.size(), 69) << "plane " << i - 1;
        EXPECT_EQ(values[34], QString::number(i)) << "face id";
    }
    EXPECT_TRUE(lines[1].startsWith("P: 0 0 128 0 0 -1 "));
    const QStringList p0 = lines[1].mid(3).split(' ');
    // Values 30 to 34 are a, b, c, d and the face id; %g writes d = 8388608 as 8.38861e+06.
    EXPECT_EQ(p0.mid(30, 5).join(' '), "0 0 -65536 8.38861e+06 1");
    // Identity transform and rotations.
    EXPECT_EQ(p0.mid(35, 16).join(' '), "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1");
    EXPECT_EQ(p0.mid(51, 9).join(' '), "1 0 0 0 1 0 0 0 1");
}

TEST(ClipPlaneFile, TurnedPlanesRoundTripAndKeepTurning)
{
    QTemporaryDir dir;
    const QString name = dir.filePath("turned.slc");
    PlaneWidgetInCube saved;
    saved.build_planes(256);
    turn(&saved, 2, 400, 333);
    saved.select_plane(4);
    saved.click(Vector(0, 300, 0), 3);
    saved.drag(Vector(0, 260, 0));
    saved.release();
    ASSERT_TRUE(saved.save(name));
    // A turned plane makes a line far longer than 255 characters.
    EXPECT_GT(read_file_bytes(name).split('\n')[3].size(), 255);

    PlaneWidgetInCube loaded;
    loaded.build_planes(256);
    loaded.select_plane(2);
    ASSERT_TRUE(loaded.load(name));
    EXPECT_EQ(loaded.current, 2);            // the selection stays
    ASSERT_EQ(loaded.planes.size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        expect_same_plane(loaded.planes[i], saved.planes[i]);
    }

    // A further turn continues from the saved rotation.
    turn(&saved, 2, 400, 380);
    turn(&loaded, 2, 400, 380);
    expect_same_plane(loaded.planes[2], saved.planes[2]);
}

TEST(ClipPlaneFile, MalformedFilesAreRefusedWhole)
{
    PlaneWidgetInCube fresh;
    fresh.build_planes(256);
    const std::string fresh_p0 = [&] {
        QTemporaryDir d;
        fresh.save(d.filePath("f.slc"));
        return read_file_bytes(d.filePath("f.slc")).split('\n')[1].toStdString();
    }();
    // Dropping the last blank-separated value leaves 68 values, one short of a full P line.
    const std::string short_p = fresh_p0.substr(0, fresh_p0.rfind(' '));   // 68 values

    struct Case { const char* what; std::string text; bool ok; size_t planes; };
    // SIZE is read with C-style base prefixes, so 0x10 is 16 and 010 is 8. The plane count follows
    // SIZE even when fewer P lines follow, and P lines beyond it are ignored; an unparsed SIZE
    // leaves the six planes. A negative, overflowing or over-cap size, a short P line, or a
    // non-finite, out-of-float-range or non-numeric value refuses the whole file.
    const Case cases[] = {
        {"size 0 is an empty list", "SIZE: 0\n", true, 0},
        {"size 0 then a P line", "SIZE: 0\n" + fresh_p0 + "\n", true, 0},
        {"size -1", "SIZE: -1\n", false, 0},
        {"size huge", "SIZE: 99999999999999999999999\n", false, 0},
        {"size above the cap", "SIZE: 1000000\n", false, 0},
        {"hexadecimal size", "SIZE: 0x10\n", true, 16},
        {"octal size", "SIZE: 010\n", true, 8},
        {"unparsed size line ignored", "SIZE: many\n", true, 6},
        {"short P line", "SIZE: 1\n" + short_p + "\n", false, 0},
        {"P line without values", "SIZE: 1\nP: \n", false, 0},
        {"non-finite value", "SIZE: 1\n" + std::string(fresh_p0).replace(3, 1, "nan") + "\n", false, 0},
        {"infinite value", "SIZE: 1\n" + std::string(fresh_p0).replace(3, 1, "inf") + "\n", false, 0},
        {"out of float range", "SIZE: 1\n" + std::string(fresh_p0).replace(3, 1, "1e99") + "\n", false, 0},
        {"not a number", "SIZE: 1\n" + std::string(fresh_p0).replace(3, 1, "x") + "\n", false, 0},
        {"P lines beyond the list ignored", "SIZE: 1\n" + fresh_p0 + "\n" + fresh_p0 + "\n", true, 1},
        {"other lines ignored", "# note\n\nSIZE: 2\nQ: 1\n", true, 2},
        // Written elsewhere: three exponent digits, CR LF line ends.
        {"three-digit exponents and CR LF",
         "SIZE: 1\r\n" + QByteArray::fromStdString(fresh_p0).replace("e+06", "e+006").toStdString() + "\r\n",
         true, 1},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString name = dir.filePath("bad.slc");
        ASSERT_TRUE(write_file_bytes(name, QByteArray::fromStdString(c.text)));
        PlaneWidgetInCube set;
        set.build_planes(256);
        // A refused load must leave this marked value in place, which shows the set was not partly
        // overwritten.
        set.planes[0].trackball.transform[12] = 7;   // marks the set as it was
        EXPECT_EQ(set.load(name), c.ok);
        if (c.ok) {
            EXPECT_EQ(set.planes.size(), c.planes);
            if (c.planes == 1)   // plane 0 of a fresh set
                EXPECT_NEAR(set.planes[0].d, 8388610.0, 1.0);
        } else {
            ASSERT_EQ(set.planes.size(), 6u);
            EXPECT_EQ(set.planes[0].trackball.transform[12], 7);
        }
    }
}

TEST(ClipPlaneFile, UnopenableFilesReportFailure)
{
    QTemporaryDir dir;
    PlaneWidgetInCube set;
    set.build_planes(256);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(set.load(dir.filePath("missing.slc")));
    EXPECT_FALSE(set.save(dir.filePath("no/such/dir/planes.slc")));
    const std::string out = testing::internal::GetCapturedStdout();
    // Only the messages and return values are checked here; the set keeps its six planes after
    // both failures.
    EXPECT_NE(out.find("ERROR: OPENING FILE .CLP File! PlaneWidgetInCube::load() /n"), std::string::npos);
    EXPECT_NE(out.find("ERROR: SAVING FILE .CLP File!"), std::string::npos);
    EXPECT_EQ(set.planes.size(), 6u);
}
