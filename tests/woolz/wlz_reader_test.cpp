/*
 * Tests for the Woolz object reader. Byte fixtures are built with WlzWriter and fed to
 * wlz_read_bytes, or through an fmemopen stream straight into WlzReadPropertyList. The tests check
 * the returned object, the error code and how many bytes the read consumed. ReadResult owns each
 * decoded object so that a failed assertion still frees it. one_line_2d and value_2d let the
 * grey-type tests build a single-line image and read back one pixel. The malformed fixtures each
 * expect a null object plus a specific error code, and the well-formed ones check domains, values,
 * backgrounds, property lists and link counts.
 */
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "WlzGreyValue.h"
#include "WlzReadObj.h"
#include "WlzReaders.h"
#include "WlzWriter.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Holds the outcome of one read and frees the object on scope exit; copying is deleted so each
// object is freed exactly once.
struct ReadResult {
    WlzObject* obj = nullptr;
    WlzErrorNum err = WLZ_ERR_NONE;
    // Bytes the reader took from the stream, compared with the fixture size to show where the read
    // stopped.
    long consumed = 0;
    ReadResult() = default;
    // A freshly read object has link count 0 (see LinkCountsFreeSharedParts); assigning it raises
    // that to 1 so the WlzFreeObj in the destructor releases it.
    explicit ReadResult(const Bytes& b) { obj = WlzAssignObject(wlz_read_bytes(b, &err, &consumed), nullptr); }
    ~ReadResult() { WlzFreeObj(obj); }
    ReadResult(const ReadResult&) = delete;
    ReadResult& operator=(const ReadResult&) = delete;
};

// A 2D object over one line and the given columns, with grey values.
WlzWriter one_line_2d(int grey, int packing, const std::vector<double>& pixels, double bg = 0)
{
    WlzWriter w;
    w.byte(1).rect_domain(4, 4, 10, 10 + int(pixels.size()) - 1).grey_header(grey, packing, bg);
    for (double p : pixels)
        w.pixel(grey, packing, p);
    return w;
}

// Falls back to a default pixel for the background when the object's values are not a
// WlzValueTable; the 0 selects plane 0.
WlzPixelV value_2d(WlzObject* obj, int line, int kol)
{
    const auto* tab = obj->values.as<WlzValueTable>();
    return wlz_grey_value_at(*obj, tab ? tab->bckgrnd : WlzPixelV{}, 0, line, kol);
}

// Each malformed fixture must yield no object together with the named error code.
TEST(WlzReader, ByteFixturesGiveObjectsAndErrorCodes)
{
    struct Case {
        const char* name;
        Bytes bytes;
        bool object;
        WlzErrorNum err;
    };
    WlzWriter reversed;
    reversed.byte(1).rect_domain(5, 4, 0, 3);
    WlzWriter reversed_cols;
    reversed_cols.byte(1).rect_domain(0, 3, 9, 2);
    WlzWriter grey_type;
    // Grey-type byte 6 is not an accepted type, so the reader must reject it with a grey-type
    // error.
    grey_type.byte(1).rect_domain(0, 0, 0, 1).byte(6).byte(3).word(0).byte(1).byte(2);
    // 9 lies outside every WlzGreyType value: it must be refused as a byte.
    WlzWriter grey_type_9;
    grey_type_9.byte(1).rect_domain(0, 0, 0, 1).byte(9).byte(3).word(0).byte(1).byte(2);
    WlzWriter intvl_type;
    // Byte 3 after the object type is an interval-domain type the reader does not accept.
    intvl_type.byte(1).byte(3).word(0).word(0).word(0).word(0);
    WlzWriter all_empty;
    // Three lines, none holding an interval, read as an empty object (WLZ_ERR_EOO) rather than as
    // malformed data.
    all_empty.byte(1).intvl_domain(0, 2, 0, 9, {{}, {}, {}});
    WlzWriter overlap;
    // Intervals are relative to kol1; 0..4 and 3..6 share columns 3 and 4.
    overlap.byte(1).intvl_domain(0, 0, 0, 9, {{{0, 4}, {3, 6}}});
    WlzWriter unordered;
    unordered.byte(1).intvl_domain(0, 0, 0, 9, {{{5, 6}, {0, 2}}});
    WlzWriter outside_line;
    // Columns 0..9 give a line width of 10, so a right end at relative column 10 lies outside it.
    outside_line.byte(1).intvl_domain(0, 0, 0, 9, {{{8, 10}}});
    WlzWriter negative_left;
    negative_left.byte(1).intvl_domain(0, 0, 0, 9, {{{-1, 2}}});
    WlzWriter huge_count;
    // The interval count is far more than a 10-column line can hold and must be refused before any
    // allocation is sized from it.
    huge_count.byte(1).byte(1).word(0).word(0).word(0).word(9).word(0x7fffffff);
    WlzWriter too_long;
    too_long.byte(1).rect_domain(0, int(kWlzMaxSide), 0, 0);
    WlzWriter plane_type;
    plane_type.byte(2).plane_domain_header(5, 0, 0, 0, 0, 0, 0);
    WlzWriter plane_too_many;
    // The header claims far more planes than the stream can supply, so the read ends as incomplete
    // instead of reserving space for every plane.
    plane_too_many.byte(2).byte(1).word(0).word(60000).word(0).word(0).word(0).word(0);
    WlzWriter int_packing;
    int_packing.byte(1).rect_domain(0, 0, 0, 1).byte(1).byte(4).word(0).word(7).word(8);
    WlzWriter short_packing;
    // A SHORT grey type with packing 1 is refused rather than narrowed.
    short_packing.byte(1).rect_domain(0, 0, 0, 1).byte(2).byte(1).word(0).word(7).word(8);
    WlzWriter deep;
    // Each level opens a further type-81 element holding one member, so the nesting runs ten
    // levels past kWlzMaxNesting.
    for (int i = 0; i < kWlzMaxNesting + 10; ++i)
        deep.byte(81).byte(1).word(1);

    const std::vector<Case> cases = {
        {"empty file", {}, false, WLZ_ERR_READ_EOF},
        {"type 0", {0}, false, WLZ_ERR_EOO},
        {"unknown type", {99}, false, WLZ_ERR_OBJECT_TYPE},
        {"named but unread type", {WLZ_CONV_HULL}, false, WLZ_ERR_OBJECT_TYPE},
        {"reversed lines", reversed.bytes(), false, WLZ_ERR_PARAM_DATA},
        {"reversed columns", reversed_cols.bytes(), false, WLZ_ERR_PARAM_DATA},
        {"unknown grey type", grey_type.bytes(), false, WLZ_ERR_GREY_TYPE},
        {"grey type 9", grey_type_9.bytes(), false, WLZ_ERR_GREY_TYPE},
        {"unknown interval-domain type", intvl_type.bytes(), false, WLZ_ERR_PARAM_DATA},
        {"lines without intervals", all_empty.bytes(), false, WLZ_ERR_EOO},
        {"overlapping intervals", overlap.bytes(), false, WLZ_ERR_PARAM_DATA},
        {"unordered intervals", unordered.bytes(), false, WLZ_ERR_PARAM_DATA},
        {"interval past its line", outside_line.bytes(), false, WLZ_ERR_PARAM_DATA},
        {"interval before its line", negative_left.bytes(), false, WLZ_ERR_PARAM_DATA},
        {"interval count beyond the line", huge_count.bytes(), false, WLZ_ERR_PARAM_DATA},
        {"side over the cap", too_long.bytes(), false, WLZ_ERR_PARAM_DATA},
        {"unknown plane-domain type", plane_type.bytes(), false, WLZ_ERR_PARAM_DATA},
        {"more planes than bytes", plane_too_many.bytes(), false, WLZ_ERR_READ_INCOMPLETE},
        {"unknown INT packing", int_packing.bytes(), false, WLZ_ERR_GREY_TYPE},
        {"SHORT stored as int32", short_packing.bytes(), false, WLZ_ERR_GREY_TYPE},
        {"nesting over the cap", deep.bytes(), false, WLZ_ERR_PARAM_DATA},
    };
    // SCOPED_TRACE tags any failure with the case name, because every case shares the same two
    // expectations.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReadResult r(c.bytes);
        EXPECT_EQ(r.obj != nullptr, c.object);
        EXPECT_EQ(r.err, c.err);
    }
}

// With no stream the reader returns null and reports WLZ_ERR_PARAM_NULL instead of attempting to
// read.
TEST(WlzReader, MissingStreamIsParamNull)
{
    WlzErrorNum err = WLZ_ERR_NONE;
    EXPECT_EQ(WlzReadObj(nullptr, &err), nullptr);
    EXPECT_EQ(err, WLZ_ERR_PARAM_NULL);
}

TEST(WlzReader, FloatEncoding)
{
    // Fixed byte patterns pin the decoder's stored float format. The all-zero pattern notably does
    // not decode to 0.
    const unsigned char one[4] = {0x80, 0x40, 0x00, 0x00};
    const unsigned char zero[4] = {0x00, 0x01, 0x00, 0x00};
    const unsigned char zeros[4] = {0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(wlz_decode_float(one), 1.0f);
    EXPECT_EQ(wlz_decode_float(zero), 0.0f);
    EXPECT_FLOAT_EQ(wlz_decode_float(zeros), -1.7014118e38f);

    // Each value written by WlzWriter::flt must decode to exactly the same float, including very
    // small and very large magnitudes and negatives.
    for (float f : {1.0f, 0.0f, -2.5f, 3.1415927f, 1e-20f, -6.5e30f}) {
        WlzWriter w;
        w.flt(f);
        EXPECT_EQ(wlz_decode_float(w.bytes().data()), f) << f;
    }
}

TEST(WlzReader, EveryGreyTypeAndPacking)
{
    struct Case {
        int grey, packing;
        std::vector<double> stored;
        WlzGreyType type;
        std::vector<double> read;
    };
    // The grey byte alone sets the type the values read as; packing only changes how they are
    // stored. FLOAT comes back at float precision, so stored 49.9 reads as double(49.9f), while
    // DOUBLE keeps 0.1 and -1e200 unchanged.
    const std::vector<Case> cases = {
        {1, 1, {-5, 70000, 3}, WLZ_GREY_INT, {-5, 70000, 3}},
        {1, 2, {-1, 300, -32768}, WLZ_GREY_INT, {-1, 300, -32768}},
        {1, 3, {255, 0, 9}, WLZ_GREY_INT, {255, 0, 9}},
        {2, 2, {-2, 1000, 5}, WLZ_GREY_SHORT, {-2, 1000, 5}},
        {2, 3, {200, 1, 0}, WLZ_GREY_SHORT, {200, 1, 0}},
        {3, 1, {7, 255, 0}, WLZ_GREY_UBYTE, {7, 255, 0}},
        {3, 3, {7, 255, 0}, WLZ_GREY_UBYTE, {7, 255, 0}},
        {3, 9, {1, 2, 3}, WLZ_GREY_UBYTE, {1, 2, 3}},
        {4, 1, {1.5, -2.25, 0}, WLZ_GREY_FLOAT, {1.5, -2.25, 0}},
        {4, 3, {49.9, 50, 1e6}, WLZ_GREY_FLOAT, {double(49.9f), 50, 1e6}},
        {5, 2, {0.1, -1e200, 300}, WLZ_GREY_DOUBLE, {0.1, -1e200, 300}},
        {7, 1, {0x11223344, 0, 0xFFFFFFFF}, WLZ_GREY_RGBA, {0x11223344, 0, 0xFFFFFFFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("grey " + std::to_string(c.grey) + " packing " + std::to_string(c.packing));
        WlzWriter w = one_line_2d(c.grey, c.packing, c.stored);
        // A zero byte stands for an empty property list, so a complete read consumes the whole
        // fixture.
        w.byte(0);
        ReadResult r(w.bytes());
        ASSERT_NE(r.obj, nullptr);
        EXPECT_EQ(r.err, WLZ_ERR_NONE);
        EXPECT_EQ(r.consumed, long(w.size()));
        for (std::size_t i = 0; i < c.read.size(); ++i) {
            const WlzPixelV v = value_2d(r.obj, 4, 10 + int(i));
            EXPECT_EQ(v.type, c.type);
            EXPECT_EQ(wlz_pixel_as_double(v), c.read[i]) << i;
        }
    }
}

TEST(WlzReader, PackedInt16BytesFFFFReadAsMinusOne)
{
    WlzWriter w;
    // A single pixel of grey type INT stored as 16 bits; 0xFF 0xFF must be sign-extended to -1,
    // not read as 65535.
    w.byte(1).rect_domain(0, 0, 0, 0).grey_header(1, 2).byte(0xFF).byte(0xFF).byte(0);
    ReadResult r(w.bytes());
    ASSERT_NE(r.obj, nullptr);
    EXPECT_EQ(value_2d(r.obj, 0, 0).v.inv, -1);
}

TEST(WlzReader, BackgroundsKeepTheirLowBits)
{
    // SHORT keeps the low 16 bits of its background word, UBYTE the low byte.
    WlzWriter s;
    // Background word 0x0001FFFE keeps its low 16 bits 0xFFFE, which read as the signed short -2;
    // shortv(3) is the lone pixel.
    s.byte(1).rect_domain(0, 0, 0, 0).byte(2).byte(2).word(0x0001FFFE).shortv(3).byte(0);
    ReadResult rs(s.bytes());
    ASSERT_NE(rs.obj, nullptr);
    EXPECT_EQ(rs.obj->values.as<WlzValueTable>()->bckgrnd.v.shv, -2);
    WlzWriter u;
    // Background word 0x1234 keeps only its low byte, 0x34.
    u.byte(1).rect_domain(0, 0, 0, 0).byte(3).byte(3).word(0x1234).byte(3).byte(0);
    ReadResult ru(u.bytes());
    ASSERT_NE(ru.obj, nullptr);
    EXPECT_EQ(ru.obj->values.as<WlzValueTable>()->bckgrnd.v.ubv, 0x34);
}

TEST(WlzReader, IntervalDomainIsMadeTight)
{
    // Empty first and last lines are dropped; columns narrow to the intervals.
    WlzWriter w;
    w.byte(1).intvl_domain(7, 9, 10, 40, {{}, {{3, 5}, {8, 9}}, {}}).byte(3).byte(3).word(0);
    for (int v : {1, 2, 3, 4, 5})
        w.byte(v);
    w.byte(0);
    ReadResult r(w.bytes());
    ASSERT_NE(r.obj, nullptr);
    const auto* d = r.obj->domain.as<WlzIntervalDomain>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->line1, 8);
    EXPECT_EQ(d->lastln, 8);
    EXPECT_EQ(d->kol1, 13);
    EXPECT_EQ(d->lastkl, 19);
    ASSERT_EQ(d->intvlines.size(), 1u);
    ASSERT_EQ(d->intvlines[0].size(), 2u);
    EXPECT_EQ(d->intvlines[0][0].ileft, 0);
    EXPECT_EQ(d->intvlines[0][0].iright, 2);
    EXPECT_EQ(d->intvlines[0][1].ileft, 5);
    EXPECT_EQ(d->intvlines[0][1].iright, 6);
    // Pixels follow the intervals; the gap between them is not in the object.
    EXPECT_EQ(value_2d(r.obj, 8, 13).v.ubv, 1);
    EXPECT_EQ(value_2d(r.obj, 8, 15).v.ubv, 3);
    EXPECT_EQ(value_2d(r.obj, 8, 18).v.ubv, 4);
    EXPECT_EQ(value_2d(r.obj, 8, 19).v.ubv, 5);
    EXPECT_FALSE(d->contains(8, 16));
}

// A 3D object of two 1x2 planes; plane 1 is written by plane1_domain.
WlzWriter two_plane_object(int plane_type, bool empty_plane0, int voxel_byte)
{
    WlzWriter w;
    // Planes 0 and 1, each one line of columns 0..1, matching the two rectangle domains written
    // after the header.
    w.byte(2).plane_domain_header(plane_type, 0, 1, 0, 0, 0, 1);
    if (empty_plane0)
        w.intvl_domain(0, 0, 0, 1, {{}});
    else
        w.rect_domain(0, 0, 0, 1);
    w.rect_domain(0, 0, 0, 1);
    w.byte(voxel_byte);
    return w;
}

TEST(WlzReader, PlaneDomainsAndVoxelTables)
{
    {
        SCOPED_TRACE("stored type 2 reads as 1; an empty plane stays empty");
        WlzWriter w = two_plane_object(2, true, 1);
        // Plane 0 carries no values (byte 0); plane 1 gets a UBYTE table with background 9 and
        // pixels 70 and 80. The final zero byte is an empty property list.
        w.word(0).byte(0).grey_header(3, 3, 9).byte(70).byte(80).byte(0);
        ReadResult r(w.bytes());
        ASSERT_NE(r.obj, nullptr);
        EXPECT_EQ(r.err, WLZ_ERR_NONE);
        const auto* pd = r.obj->domain.as<WlzPlaneDomain>();
        EXPECT_EQ(pd->type, WLZ_PLANEDOMAIN_DOMAIN);
        EXPECT_EQ(pd->plane(0), nullptr);
        ASSERT_NE(pd->plane(1), nullptr);
        const auto* vox = r.obj->values.as<WlzVoxelValues>();
        ASSERT_NE(vox, nullptr);
        // The last plane with values decides the background.
        EXPECT_EQ(vox->bckgrnd.type, WLZ_GREY_UBYTE);
        EXPECT_EQ(vox->bckgrnd.v.ubv, 9);
        EXPECT_EQ(wlz_grey_value_at(*r.obj, vox->bckgrnd, 1, 0, 1).v.ubv, 80);
        EXPECT_EQ(r.consumed, long(w.size()));
    }
    {
        SCOPED_TRACE("voxel byte 0: no values, property list read");
        WlzWriter w = two_plane_object(1, false, 0);
        // With no voxel values, the bytes that follow are read directly as a new-form property
        // list holding one NAME entry of length 3.
        w.byte(2).word(1).byte(WLZ_PROPERTY_NAME).word(3).raw({'a', 'b', 'c'});
        ReadResult r(w.bytes());
        ASSERT_NE(r.obj, nullptr);
        EXPECT_EQ(r.err, WLZ_ERR_NONE);
        EXPECT_FALSE(r.obj->values);
        ASSERT_TRUE(r.obj->plist);
        ASSERT_EQ(r.obj->plist->list.size(), 1u);
        EXPECT_EQ(r.obj->plist->list[0].name, "abc");
    }
    {
        SCOPED_TRACE("voxel byte 2: object with its error, no property list");
        WlzWriter w = two_plane_object(1, false, 2);
        // The voxel byte 2 fails the value read, but the object is still returned with that error,
        // and the trailing byte is never read as a property list.
        w.byte(0);
        ReadResult r(w.bytes());
        ASSERT_NE(r.obj, nullptr);
        EXPECT_EQ(r.err, WLZ_ERR_VOXELVALUES_TYPE);
        EXPECT_FALSE(r.obj->values);
        EXPECT_FALSE(r.obj->plist);
    }
    {
        SCOPED_TRACE("values for a plane without domain fail that plane only");
        WlzWriter w = two_plane_object(1, true, 1);
        w.word(0).byte(3).grey_header(3, 3).byte(60).byte(61).byte(0);
        ReadResult r(w.bytes());
        ASSERT_NE(r.obj, nullptr);
        // The error stays on the object while plane 1's values remain readable; the first stored
        // pixel, 60, is at column 0.
        EXPECT_EQ(r.err, WLZ_ERR_DOMAIN_NULL);
        const auto* vox = r.obj->values.as<WlzVoxelValues>();
        ASSERT_NE(vox, nullptr);
        EXPECT_FALSE(vox->values[0]);
        EXPECT_EQ(wlz_grey_value_at(*r.obj, vox->bckgrnd, 1, 0, 0).v.ubv, 60);
    }
    {
        SCOPED_TRACE("a plane domain failing part way ends the read");
        WlzWriter w;
        // The second plane's rectangle has its columns reversed (1 then 0), so the whole read
        // fails with no object, even though plane 0 was valid.
        w.byte(2).plane_domain_header(1, 0, 1, 0, 0, 0, 1).rect_domain(0, 0, 0, 1).rect_domain(0, 0, 1, 0);
        ReadResult r(w.bytes());
        EXPECT_EQ(r.obj, nullptr);
        EXPECT_EQ(r.err, WLZ_ERR_PARAM_DATA);
    }
}

struct ListRead {
    WlzPropertyList* list = nullptr;
    WlzErrorNum err = WLZ_ERR_NONE;
    long consumed = 0;
};

// Reads a property list on its own from an in-memory stream; ftell afterwards shows how far the
// reader advanced. The buffer is opened read-only, which makes the const_cast harmless here.
ListRead read_list(const Bytes& b)
{
    ListRead out;
    std::FILE* fp = fmemopen(const_cast<unsigned char*>(b.data()), b.size(), "rb");
    WlzStream s(fp);
    WlzReadContext c{s};
    out.list = WlzReadPropertyList(c, &out.err);
    out.consumed = std::ftell(fp);
    std::fclose(fp);
    return out;
}

TEST(WlzReader, PropertyLists)
{
    WlzWriter all;
    // A new-form list claiming five entries: SIMPLE, EMAP, GREY, an unknown type and an empty
    // NAME.
    all.byte(2).word(5);
    all.byte(WLZ_PROPERTY_SIMPLE).word(2).byte(7).byte(8);
    all.byte(WLZ_PROPERTY_EMAP).byte(1).word(0).raw(Bytes(32 + 16)).word(0).raw(Bytes(128)).word(0).raw(Bytes(64));
    all.word(2).raw({'x', 'y'}).word(-1);
    all.byte(WLZ_PROPERTY_GREY).word(1).raw({'g'}).byte(5).dbl(2.5);
    all.byte(99);   // unknown: counts as an entry, nothing more read
    all.byte(WLZ_PROPERTY_NAME).word(0);
    ListRead r = read_list(all.bytes());
    ASSERT_NE(r.list, nullptr);
    EXPECT_EQ(r.err, WLZ_ERR_NONE);
    // Only three entries are kept: the EMAP entry is read through but not stored, and the unknown
    // type adds nothing.
    ASSERT_EQ(r.list->list.size(), 3u);
    EXPECT_EQ(r.list->list[0].simple, (Bytes{7, 8}));
    EXPECT_EQ(r.list->list[1].name, "g");
    EXPECT_EQ(r.list->list[1].value.v.dbv, 2.5);
    EXPECT_EQ(r.list->list[2].type, WLZ_PROPERTY_NAME);
    delete r.list;

    struct Case {
        const char* name;
        Bytes bytes;
        WlzErrorNum err;
        std::size_t entries;
    };
    WlzWriter old_form, old_short, negative, bad_grey, negative_text, unknown_only;
    // The old form holds a single entry whose size word is followed by its bytes.
    old_form.byte(1).word(7).raw({1, 2, 3});
    old_short.byte(1).word(3);
    negative.byte(2).word(-1);
    // A GREY entry with grey byte 6 fails the whole list, as in the object fixtures.
    bad_grey.byte(2).word(1).byte(WLZ_PROPERTY_GREY).word(0).byte(6);
    WlzWriter bad_grey_9;
    bad_grey_9.byte(2).word(1).byte(WLZ_PROPERTY_GREY).word(0).byte(9);
    negative_text.byte(2).word(1).byte(WLZ_PROPERTY_NAME).word(-4);
    // A list holding only an unknown entry still reads successfully, just with no entries.
    unknown_only.byte(2).word(1).byte(200);
    const std::vector<Case> cases = {
        {"no list", {0}, WLZ_ERR_EOO, 0},
        {"unknown first byte", {9}, WLZ_ERR_PROPERTY_LIST_TYPE, 0},
        {"old form", old_form.bytes(), WLZ_ERR_NONE, 1},
        {"old form below its own size", old_short.bytes(), WLZ_ERR_READ_INCOMPLETE, 0},
        {"negative count", negative.bytes(), WLZ_ERR_READ_INCOMPLETE, 0},
        {"unknown grey type", bad_grey.bytes(), WLZ_ERR_GREY_TYPE, 0},
        {"grey type 9", bad_grey_9.bytes(), WLZ_ERR_GREY_TYPE, 0},
        {"negative text length", negative_text.bytes(), WLZ_ERR_READ_INCOMPLETE, 0},
        {"one unknown entry", unknown_only.bytes(), WLZ_ERR_NONE, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListRead lr = read_list(c.bytes);
        EXPECT_EQ(lr.err, c.err);
        EXPECT_EQ(lr.list ? lr.list->list.size() : 0u, c.entries);
        // A list comes back exactly when the error is WLZ_ERR_NONE; on failure the reader returns
        // null.
        EXPECT_EQ(lr.list != nullptr, c.err == WLZ_ERR_NONE);
        delete lr.list;
    }
}

TEST(WlzReader, APropertyListCutInsideAnEntryConsumesWhatItRead)
{
    // Lengths past the end are read as far as the file goes, so the stream
    // stands at its end and nothing after the cut is taken for a new object.
    WlzWriter name, simple, old_form, count, emap_text;
    name.byte(2).word(1).byte(WLZ_PROPERTY_NAME).word(100).raw({'a', 'b', 'c'});
    simple.byte(2).word(2).byte(200).byte(WLZ_PROPERTY_SIMPLE).word(50).raw({1, 2});
    old_form.byte(1).word(40).raw({1, 2, 3, 4, 5});
    // The list claims ten entries but the stream ends after two unknown ones.
    count.byte(2).word(10).byte(200).byte(201);
    emap_text.byte(2).word(1).byte(WLZ_PROPERTY_EMAP).byte(1).word(0).raw(Bytes(32 + 16)).word(0).raw(Bytes(128));
    emap_text.word(0).raw(Bytes(64)).word(9).raw({'x', 'y'});
    for (const WlzWriter* w : {&name, &simple, &old_form, &count, &emap_text}) {
        SCOPED_TRACE(w - &name);
        ListRead r = read_list(w->bytes());
        EXPECT_EQ(r.list, nullptr);
        EXPECT_EQ(r.err, WLZ_ERR_READ_INCOMPLETE);
        // Consuming to the very end shows that the reader followed each overlong length as far as
        // the data went.
        EXPECT_EQ(r.consumed, long(w->size()));
    }
}

TEST(WlzReader, PropertyListErrorsNeverFailTheObject)
{
    WlzWriter w = one_line_2d(3, 3, {1});
    // Byte 9 is not a valid property-list start; on its own it gives WLZ_ERR_PROPERTY_LIST_TYPE,
    // but after an object it is dropped silently.
    w.byte(9);
    ReadResult r(w.bytes());
    ASSERT_NE(r.obj, nullptr);
    EXPECT_EQ(r.err, WLZ_ERR_NONE);
    EXPECT_FALSE(r.obj->plist);
}

TEST(WlzReader, LinkCountsFreeSharedParts)
{
    WlzWriter w = one_line_2d(3, 3, {1, 2});
    w.byte(0);
    WlzErrorNum err = WLZ_ERR_NONE;
    WlzObject* obj = wlz_read_bytes(w.bytes(), &err);
    ASSERT_NE(obj, nullptr);
    // The reader hands back the object at link count 0 while the object itself holds the single
    // link on its domain.
    EXPECT_EQ(obj->linkcount, 0);
    EXPECT_EQ(obj->domain->linkcount, 1);
    // Two assignments take the object's count to 2, so the first WlzFreeObj below only drops it to
    // 1.
    WlzAssignObject(obj, nullptr);
    WlzAssignObject(obj, nullptr);
    // Copying the link registers a second owner, raising the domain's count from 1 to 2.
    WlzLink<WlzLinked> dom = obj->domain;   // a second owner of the domain
    EXPECT_EQ(dom->linkcount, 2);
    WlzFreeObj(obj);
    EXPECT_EQ(obj->linkcount, 1);
    // The second free releases the object and its hold on the domain, leaving dom as the domain's
    // only owner.
    WlzFreeObj(obj);   // the object goes; the domain lives on in dom
    EXPECT_EQ(dom->linkcount, 1);
}

} // namespace
