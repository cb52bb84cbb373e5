/*
 * Checks how the Woolz reader handles transforms, polygons, boundary lists, histograms, contours,
 * rectangles, warps, feature matches, compound arrays, property objects and meshes. Each case
 * writes its bytes with WlzWriter and reads them through TwoReads. TwoReads appends an
 * empty-object marker, so every case also proves the read stops exactly at its own end. A second
 * test places several of these structures in the planes of a 3D plane domain. A third feeds
 * malformed bodies through wlz_read_bytes and expects no object and a specific error code.
 */
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "WlzDomain.h"
#include "WlzReadObj.h"
#include "WlzWriter.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Reads the object from bytes followed by an empty object (127), then reads
// that marker from the same stream: the first read must stop exactly after
// its own object.
struct TwoReads {
    // Result of the first read, freed by the destructor; null when that read failed.
    WlzObject* obj = nullptr;
    WlzErrorNum err = WLZ_ERR_NONE;
    bool marker_follows = false;

    explicit TwoReads(const WlzWriter& w)
    {
        // A copy, so the marker can be appended; it must outlive the stream, which reads straight
        // from its buffer.
        Bytes b = w.bytes();
        b.push_back(WLZ_EMPTY_OBJ);
        std::FILE* fp = fmemopen(b.data(), b.size(), "rb");
        obj = WlzAssignObject(WlzReadObj(fp, &err), nullptr);
        WlzErrorNum e2 = WLZ_ERR_NONE;
        WlzObject* marker = WlzReadObj(fp, &e2);
        // True only when the marker reads as an empty object without error and nothing is left
        // after it; a first read that stops short or runs long makes it false.
        marker_follows = marker && marker->type == WLZ_EMPTY_OBJ && e2 == WLZ_ERR_NONE && std::fgetc(fp) == EOF;
        WlzFreeObj(marker);
        std::fclose(fp);
    }
    ~TwoReads() { WlzFreeObj(obj); }
    // Copying is deleted because the destructor frees obj, and two copies would free it twice.
    TwoReads(const TwoReads&) = delete;
    TwoReads& operator=(const TwoReads&) = delete;
};

WlzWriter& affine_body(WlzWriter& w, int type)
{
    w.byte(type);
    // Writes a 4 × 4 matrix row by row: the identity with 2.5 at row 0, column 3, which the affine
    // check reads as mat[0][3].
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            w.dbl(r == c ? 1.0 : (r == 0 && c == 3 ? 2.5 : 0.0));
    return w;
}

WlzWriter& fmatch_body(WlzWriter& w, int nodes)
{
    // Node count first; then per node a word, the node number (read back as node), two floats and
    // twenty words 0 to 19 (read back as elements).
    w.word(nodes);
    for (int i = 0; i < nodes; ++i) {
        w.word(1).word(i).flt(2.0f).flt(3.0f);
        for (int k = 0; k < 20; ++k)
            w.word(k);
    }
    return w;
}

WlzWriter& warp_body(WlzWriter& w)
{
    // The body writes its own marker 64 ahead of the counts, so the warp case writes 64 twice,
    // once as the object type, while a plane uses the body alone.
    w.byte(64).word(1).word(3).flt(0.5f).flt(1.5f);
    // The check reads node 1 from the second pair (1, 11) as (11, 1), the second coordinate first.
    for (int i = 0; i < 6; ++i)
        w.flt(float(i)).flt(float(10 + i));
    // The last three words are read back as the element's nodes 0, 1 and 2.
    w.byte(1).word(7).word(0).word(1).word(2);
    for (int i = 0; i < 6; ++i)
        w.flt(0.25f);
    return w;
}

// One well-formed object: name labels failures through SCOPED_TRACE, write produces its bytes,
// type is the object type expected and check inspects the fields.
struct Case {
    std::string name;
    std::function<void(WlzWriter&)> write;
    int type;
    std::function<void(WlzObject*)> check;
};

TEST(WlzOtherTypes, EveryTypeIsReadAndStopsAtItsEnd)
{
    // Each write starts with the object's type byte, followed by the body in the reader's layout.
    // Where one object type has several encodings, each gets its own case. These include the old
    // histogram layouts and a negative polygon count, which reads as no vertices.
    const std::vector<Case> cases = {
        {"affine transform", [](WlzWriter& w) { affine_body(w.byte(63), 5); }, WLZ_AFFINE_TRANS,
         [](WlzObject* o) {
             const auto* t = o->domain.as<WlzAffineTransform>();
             ASSERT_NE(t, nullptr);
             EXPECT_EQ(t->type, 5);
             // The only off-diagonal value the body writes.
             EXPECT_EQ(t->mat[0][3], 2.5);
             EXPECT_EQ(t->mat[3][3], 1.0);
         }},
        {"transformed object",
         [](WlzWriter& w) {
             affine_body(w.byte(3), 1);
             w.byte(1).rect_domain(0, 0, 0, 0).grey_header(3, 3).byte(9).byte(0);   // nested 2D object
             w.byte(0);
         },
         WLZ_TRANS_OBJ,
         [](WlzObject* o) {
             EXPECT_NE(o->domain.as<WlzAffineTransform>(), nullptr);
             const auto* nested = o->values.as<WlzObject>();
             ASSERT_NE(nested, nullptr);
             EXPECT_EQ(nested->type, WLZ_2D_DOMAINOBJ);
         }},
        {"3D warp transform",
         [](WlzWriter& w) {
             // The check expects the second word, 2, as currentplane, and one point domain for
             // each of the two fmatch bodies after the plane domain.
             w.byte(4).word(1).word(2).flt(0.5f);
             // Planes 0 to 1: a rectangle for plane 0 and byte 0 for an empty plane 1.
             w.plane_domain_header(1, 0, 1, 0, 0, 0, 1).rect_domain(0, 0, 0, 1).byte(0);
             fmatch_body(w, 1);
             // A body with no nodes reads back as an empty match list.
             fmatch_body(w, 0);
             w.byte(0);
         },
         WLZ_3D_WARP_TRANS,
         [](WlzObject* o) {
             const auto* w = o->domain.as<Wlz3DWarpTrans>();
             ASSERT_NE(w, nullptr);
             EXPECT_EQ(w->currentplane, 2);
             ASSERT_EQ(w->intptdoms.size(), 2u);
             ASSERT_EQ(w->intptdoms[0]->matchpts.size(), 1u);
             EXPECT_EQ(w->intptdoms[0]->matchpts[0].ptcoords[0], 3.0);
             EXPECT_TRUE(w->intptdoms[1]->matchpts.empty());
         }},
        {"int polygon", [](WlzWriter& w) { w.byte(10).byte(1).word(2).word(1).word(2).word(3).word(4); },
         WLZ_2D_POLYGON,
         [](WlzObject* o) {
             const auto* p = o->domain.as<WlzPolygonDomain>();
             ASSERT_NE(p, nullptr);
             ASSERT_EQ(p->vtx.size(), 2u);
             EXPECT_EQ(p->vtx[1][0], 3.0);
         }},
        {"float polygon", [](WlzWriter& w) { w.byte(10).byte(2).word(1).flt(0.5f).flt(-1.0f); }, WLZ_2D_POLYGON,
         [](WlzObject* o) { EXPECT_EQ(o->domain.as<WlzPolygonDomain>()->vtx[0][1], -1.0); }},
        {"double polygon, negative count", [](WlzWriter& w) { w.byte(10).byte(3).word(-3); }, WLZ_2D_POLYGON,
         [](WlzObject* o) { EXPECT_TRUE(o->domain.as<WlzPolygonDomain>()->vtx.empty()); }},
        {"bare boundary list", [](WlzWriter& w) { w.byte(11).byte(1).byte(0).byte(0).byte(0).word(3).byte(0); },
         WLZ_BOUNDLIST,
         [](WlzObject* o) {
             const auto* b = o->domain.as<WlzBoundList>();
             ASSERT_NE(b, nullptr);
             EXPECT_FALSE(b->next);
             EXPECT_FALSE(b->down);
             EXPECT_FALSE(b->poly);
             EXPECT_EQ(b->wrap, 3);
         }},
        {"nested boundary list",
         [](WlzWriter& w) {
             w.byte(11).byte(1).byte(1);
             w.byte(1).byte(0).byte(0).byte(0).word(0).byte(1).word(1).word(5).word(6);   // next
             w.byte(0).word(1).byte(0);
         },
         WLZ_BOUNDLIST,
         [](WlzObject* o) {
             const auto* b = o->domain.as<WlzBoundList>();
             ASSERT_TRUE(b->next);
             ASSERT_TRUE(b->next->poly);
             EXPECT_EQ(b->next->poly->vtx[0][1], 6.0);
             EXPECT_EQ(b->type, WLZ_BOUNDLIST_HOLE);
         }},
        {"int histogram", [](WlzWriter& w) { w.byte(13).byte(3).word(2).dbl(-1.0).dbl(0.5).word(7).word(8); },
         WLZ_HISTOGRAM,
         [](WlzObject* o) {
             // After the count 2 come the origin −1.0 and a second double, then the two bins 7 and
             // 8.
             const auto* h = o->domain.as<WlzHistogramDomain>();
             EXPECT_EQ(h->type, WLZ_HISTOGRAMDOMAIN_INT);
             EXPECT_EQ(h->origin, -1.0);
             EXPECT_EQ(h->ibins, (std::vector<int>{7, 8}));
         }},
        {"double histogram", [](WlzWriter& w) { w.byte(13).byte(4).word(1).dbl(0).dbl(1).dbl(0.125); },
         WLZ_HISTOGRAM, [](WlzObject* o) { EXPECT_EQ(o->domain.as<WlzHistogramDomain>()->dbins[0], 0.125); }},
        {"old float histogram",
         [](WlzWriter& w) { w.byte(13).byte(2).word(9).word(9).word(9).word(2).flt(1.5f).flt(2.5f); },
         WLZ_HISTOGRAM,
         [](WlzObject* o) {
             // The old layout's three leading words (9, 9, 9) are not kept: origin and bin size
             // come out as 0 and 1, and the float bins become doubles.
             const auto* h = o->domain.as<WlzHistogramDomain>();
             EXPECT_EQ(h->type, WLZ_HISTOGRAMDOMAIN_FLOAT);
             EXPECT_EQ(h->origin, 0.0);
             EXPECT_EQ(h->binsize, 1.0);
             EXPECT_EQ(h->dbins, (std::vector<double>{1.5, 2.5}));
         }},
        {"old int histogram", [](WlzWriter& w) { w.byte(13).byte(1).word(0).word(0).word(0).word(1).word(4); },
         WLZ_HISTOGRAM, [](WlzObject* o) { EXPECT_EQ(o->domain.as<WlzHistogramDomain>()->ibins[0], 4); }},
        {"2D contour",
         [](WlzWriter& w) {
             // Model type 1 with 3 vertices and 2 simplices: six vertex words, two per vertex,
             // then four simplex words, two per simplex.
             w.byte(15).byte(15).byte(1).byte(0).word(3).word(2);
             for (int v : {0, 0, 1, 0, 1, 1})
                 w.word(v);
             w.word(0).word(1).word(1).word(2);
         },
         WLZ_CONTOUR,
         [](WlzObject* o) {
             const auto* c = o->domain.as<WlzContour>();
             ASSERT_TRUE(c->model);
             EXPECT_EQ(c->model->vertices.size(), 6u);
             EXPECT_EQ(c->model->simplices, (std::vector<int>{0, 1, 1, 2}));
         }},
        {"3D normal contour",
         [](WlzWriter& w) {
             // Model type 6 with 3 vertices and 1 simplex takes six doubles per vertex, 18 in all,
             // and three words for the simplex.
             w.byte(15).byte(15).byte(6).byte(0).word(3).word(1);
             for (int i = 0; i < 18; ++i)
                 w.dbl(i);
             w.word(0).word(1).word(2);
         },
         WLZ_CONTOUR, [](WlzObject* o) { EXPECT_EQ(o->domain.as<WlzContour>()->model->vertices[17], 17.0); }},
        {"empty contour", [](WlzWriter& w) { w.byte(15).byte(15).byte(2).byte(0).word(0).word(0); }, WLZ_CONTOUR,
         [](WlzObject* o) { EXPECT_FALSE(o->domain.as<WlzContour>()->model); }},
        {"int rectangle",
         [](WlzWriter& w) {
             w.byte(20).byte(1);
             for (int i = 0; i < 8; ++i)
                 w.word(i);
             w.flt(0.5f);
         },
         WLZ_RECTANGLE,
         [](WlzObject* o) {
             // Eight words fill first and second, and the final float is the angle; second[3] is
             // the eighth word, 7.
             const auto* r = o->domain.as<WlzRectangle>();
             EXPECT_EQ(r->second[3], 7.0);
             EXPECT_EQ(r->rangle, 0.5f);
         }},
        {"float rectangle",
         [](WlzWriter& w) {
             // first[1] is the second float, 1 / 4 = 0.25.
             w.byte(20).byte(2);
             for (int i = 0; i < 9; ++i)
                 w.flt(float(i) / 4);
         },
         WLZ_RECTANGLE, [](WlzObject* o) { EXPECT_EQ(o->domain.as<WlzRectangle>()->first[1], 0.25); }},
        {"warp transform", [](WlzWriter& w) { warp_body(w.byte(64)); }, WLZ_WARP_TRANS,
         [](WlzObject* o) {
             const auto* w = o->domain.as<WlzWarpTrans>();
             ASSERT_EQ(w->nodes.size(), 3u);
             // Stored second coordinate first.
             EXPECT_EQ(w->nodes[1][0], 11.0);
             EXPECT_EQ(w->nodes[1][1], 1.0);
             ASSERT_EQ(w->elements.size(), 1u);
             EXPECT_EQ(w->elements[0].nodes[2], 2);
         }},
        {"feature match", [](WlzWriter& w) { fmatch_body(w.byte(65), 2); }, WLZ_FMATCHOBJ,
         [](WlzObject* o) {
             const auto* m = o->domain.as<WlzFMatchObj>();
             ASSERT_EQ(m->matchpts.size(), 2u);
             EXPECT_EQ(m->matchpts[1].node, 1);
             EXPECT_EQ(m->matchpts[1].elements[19], 19);
         }},
        {"compound array",
         [](WlzWriter& w) {
             // Element byte 1, count 2, then an empty object and a polygon with no vertices as the
             // two elements.
             w.byte(80).byte(1).word(2).byte(127).byte(10).byte(1).word(0);
             // A property list with one name property "n", which the reader attaches to the
             // compound object.
             w.byte(2).word(1).byte(WLZ_PROPERTY_NAME).word(1).byte('n');
         },
         WLZ_COMPOUND_ARR_1,
         [](WlzObject* o) {
             const auto* c = o->domain.as<WlzCompoundArray>();
             ASSERT_EQ(c->o.size(), 2u);
             EXPECT_EQ(c->o[1]->type, WLZ_2D_POLYGON);
             ASSERT_TRUE(o->plist);
             EXPECT_EQ(o->plist->list[0].name, "n");
         }},
        {"compound array 2 with element type 0", [](WlzWriter& w) { w.byte(81).byte(0).word(0).byte(0); },
         WLZ_COMPOUND_ARR_2, [](WlzObject* o) { EXPECT_TRUE(o->domain.as<WlzCompoundArray>()->o.empty()); }},
        {"property object", [](WlzWriter& w) { w.byte(110).byte(2).word(1).byte(180).word(1).byte(5); },
         WLZ_PROPERTY_OBJ, [](WlzObject* o) { EXPECT_EQ(o->plist->list[0].simple, Bytes{5}); }},
        {"empty object", [](WlzWriter& w) { w.byte(127); }, WLZ_EMPTY_OBJ, [](WlzObject*) {}},
        {"mesh transform",
         [](WlzWriter& w) {
             // One element and two nodes: four floats per node, of which the check reads 5 as node
             // 1's position[0] and 6 as its displacement[1], then seven element words, the last
             // read as neighbours[2].
             w.byte(128).word(1).word(2);
             for (int i = 0; i < 8; ++i)
                 w.flt(float(i));
             for (int i = 0; i < 7; ++i)
                 w.word(i);
         },
         WLZ_MESH_TRANS,
         [](WlzObject* o) {
             const auto* m = o->domain.as<WlzMeshTransform>();
             ASSERT_EQ(m->nodes.size(), 2u);
             EXPECT_EQ(m->nodes[1].position[0], 5.0);
             EXPECT_EQ(m->nodes[1].displacement[1], 6.0);
             EXPECT_EQ(m->elements[0].neighbours[2], 6);
         }},
    };
    // Each case gets a fresh writer; an ASSERT failure ends the whole test, while SCOPED_TRACE
    // names the case in every message.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WlzWriter w;
        c.write(w);
        TwoReads r(w);
        ASSERT_NE(r.obj, nullptr);
        EXPECT_EQ(r.err, WLZ_ERR_NONE);
        EXPECT_EQ(r.obj->type, c.type);
        EXPECT_TRUE(r.marker_follows);
        c.check(r.obj);
    }
}

TEST(WlzOtherTypes, PlaneDomainsOfOtherStructures)
{
    // type is the plane domain type, and plane writes one non-empty plane of that structure.
    struct PlaneCase {
        int type;
        std::function<void(WlzWriter&)> plane;
        const char* name;
    };
    const std::vector<PlaneCase> cases = {
        {10, [](WlzWriter& w) { w.byte(1).word(1).word(4).word(5); }, "polygon"},
        {11, [](WlzWriter& w) { w.byte(1).byte(0).byte(0).byte(0).word(0).byte(0); }, "boundary list"},
        {13, [](WlzWriter& w) { w.byte(3).word(1).dbl(0).dbl(1).word(3); }, "histogram"},
        {63, [](WlzWriter& w) { affine_body(w, 1); }, "affine"},
        {64, [](WlzWriter& w) { warp_body(w); }, "warp"},
    };
    for (const PlaneCase& c : cases) {
        SCOPED_TRACE(c.name);
        WlzWriter w;
        // Planes 3 to 5 over a one-point extent, with the plane domain's type naming the structure
        // each plane holds.
        w.byte(2).plane_domain_header(c.type, 3, 5, 0, 0, 0, 0);
        c.plane(w);
        w.byte(0);   // plane 4 empty
        c.plane(w);
        w.byte(0).byte(0);   // no voxel values, no property list
        TwoReads r(w);
        ASSERT_NE(r.obj, nullptr);
        EXPECT_EQ(r.err, WLZ_ERR_NONE);
        EXPECT_TRUE(r.marker_follows);
        const auto* pd = r.obj->domain.as<WlzPlaneDomain>();
        ASSERT_NE(pd, nullptr);
        EXPECT_EQ(pd->type, c.type);
        // The three planes map to domains[0] to domains[2]; the empty plane 4 is null.
        ASSERT_EQ(pd->domains.size(), 3u);
        EXPECT_TRUE(pd->domains[0]);
        EXPECT_FALSE(pd->domains[1]);
        EXPECT_TRUE(pd->domains[2]);
        EXPECT_EQ(pd->plane(3), nullptr);   // not an interval domain
    }
}

TEST(WlzOtherTypes, MalformedBodiesGiveTheirCodes)
{
    struct ErrCase {
        const char* name;
        std::function<void(WlzWriter&)> write;
        WlzErrorNum err;
    };
    // Each body stops where the reader must reject it, with no marker after it, so the error is
    // the one the cut or bad field gives.
    const std::vector<ErrCase> cases = {
        {"affine type 9", [](WlzWriter& w) { w.byte(63).byte(9); }, WLZ_ERR_TRANSFORM_TYPE},
        {"affine type 0", [](WlzWriter& w) { w.byte(63).byte(0); }, WLZ_ERR_EOO},
        {"polygon type 0", [](WlzWriter& w) { w.byte(10).byte(0); }, WLZ_ERR_EOO},
        {"polygon type 4", [](WlzWriter& w) { w.byte(10).byte(4).word(0); }, WLZ_ERR_PARAM_DATA},
        {"boundary list type 2", [](WlzWriter& w) { w.byte(11).byte(1).byte(2); }, WLZ_ERR_PARAM_DATA},
        {"histogram type 5", [](WlzWriter& w) { w.byte(13).byte(5); }, WLZ_ERR_OBJECT_TYPE},
        {"histogram negative count", [](WlzWriter& w) { w.byte(13).byte(3).word(-1); }, WLZ_ERR_PARAM_DATA},
        {"contour marker 14", [](WlzWriter& w) { w.byte(15).byte(14); }, WLZ_ERR_DOMAIN_TYPE},
        {"model type 0", [](WlzWriter& w) { w.byte(15).byte(15).byte(0); }, WLZ_ERR_READ_INCOMPLETE},
        {"model type 7", [](WlzWriter& w) { w.byte(15).byte(15).byte(7); }, WLZ_ERR_DOMAIN_TYPE},
        {"negative vertex count", [](WlzWriter& w) { w.byte(15).byte(15).byte(1).byte(0).word(-1).word(0); },
         WLZ_ERR_READ_INCOMPLETE},
        {"simplex past the vertices",
         [](WlzWriter& w) { w.byte(15).byte(15).byte(1).byte(0).word(1).word(1).word(0).word(0).word(0).word(1); },
         WLZ_ERR_PARAM_DATA},
        {"simplex without vertices", [](WlzWriter& w) { w.byte(15).byte(15).byte(1).byte(0).word(0).word(1).word(0).word(0); },
         WLZ_ERR_PARAM_DATA},
        {"rectangle type 3", [](WlzWriter& w) { w.byte(20).byte(3); }, WLZ_ERR_OBJECT_TYPE},
        {"warp marker 63", [](WlzWriter& w) { w.byte(64).byte(63); }, WLZ_ERR_OBJECT_TYPE},
        {"warp negative node count", [](WlzWriter& w) { w.byte(64).byte(64).word(0).word(-2); },
         WLZ_ERR_READ_INCOMPLETE},
        {"compound 80 element type 0", [](WlzWriter& w) { w.byte(80).byte(0); }, WLZ_ERR_EOO},
        {"compound element lone 0", [](WlzWriter& w) { w.byte(81).byte(1).word(2).byte(127).byte(0); },
         WLZ_ERR_EOO},
        // The file ends where a nested object's type byte belongs: the nested
        // read's own READ_EOF ends the parent.
        {"compound missing element", [](WlzWriter& w) { w.byte(81).byte(1).word(1); }, WLZ_ERR_READ_EOF},
        {"compound missing second element", [](WlzWriter& w) { w.byte(81).byte(1).word(2).byte(127); },
         WLZ_ERR_READ_EOF},
        {"compound cut inside an element", [](WlzWriter& w) { w.byte(81).byte(1).word(1).byte(63); },
         WLZ_ERR_READ_INCOMPLETE},
        {"transformed object without nested object", [](WlzWriter& w) { affine_body(w.byte(3), 1).byte(0); },
         WLZ_ERR_EOO},
        {"transformed object ending before its nested object", [](WlzWriter& w) { affine_body(w.byte(3), 1); },
         WLZ_ERR_READ_EOF},
        {"mesh cut short", [](WlzWriter& w) { w.byte(128).word(0).word(1).flt(1); }, WLZ_ERR_READ_INCOMPLETE},
        {"feature match negative count", [](WlzWriter& w) { w.byte(65).word(-1); }, WLZ_ERR_READ_INCOMPLETE},
    };
    for (const ErrCase& c : cases) {
        SCOPED_TRACE(c.name);
        WlzWriter w;
        c.write(w);
        WlzErrorNum err = WLZ_ERR_NONE;
        // Read without the marker, so a case cut short meets the end of the stream.
        WlzObject* obj = wlz_read_bytes(w.bytes(), &err);
        EXPECT_EQ(obj, nullptr);
        EXPECT_EQ(err, c.err);
        // Releases anything a read returned, so an unexpected success does not leak.
        WlzFreeObj(obj);
    }
}

} // namespace
