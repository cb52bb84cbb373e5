// The view's segmentation, measuring, clipping and scale slots: fills on a
// two-blob volume, domain display and files, the iso-surface, the exchange
// with the measure panel, the plane controls and the micron scale.
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QMainWindow>
#include <QStatusBar>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "CoreHookCapture.h"
#include "EditorChoosers.h"
#include "ListDomain.h"
#include "QtGLObjectWindow.h"
#include "QtGLWidget.h"
#include "QtMainWindow.h"
#include "QtSliceFrame.h"
#include "TestVolume.h"
#include "ViewWindowTest.h"

namespace {

// Two separate solid boxes of grey voxels in an empty grid: x 4..9 and
// x 20..25 (y and z 4..9), or, on a long grid, x 260..300.
struct Blob {
    int x0, x1;
};
Volume blobs_volume(int w, int h, int d, const std::vector<Blob>& blobs)
{
    Volume v = make_volume(w, h, d);
    for (const Blob& b : blobs)
        for (int z = 2; z < 6; ++z)
            for (int y = 2; y < 6; ++y)
                for (int x = b.x0; x <= b.x1; ++x)
                    std::memset(v.voxels + 4 * v.index64(x, y, z), 200, 4);
    return v;
}

// Takes every domain sent by one of the view's domain signals.
struct DomainCatcher {
    std::vector<std::unique_ptr<VolDomain>> domains;
    void take(VolDomain* d) { domains.emplace_back(d); }
};

class ViewSegmentation : public SharedViewTest {
protected:
    QTemporaryDir dir;

    void SetUp() override
    {
        SharedViewTest::SetUp();
        if (HasFatalFailure())
            return;
        view->loaded.release();
        view->working.release();
        view->backup.release();
        view->objective = view->magnification = 0;
        view->volio.scale = 1;
        LineSegmentObject& l = view->renderer.lines;
        l.recording = 0;
        l.currentPoints.clear();
        l.lines.clear();
        l.names.clear();
        l.colours.clear();
        l.lengths.clear();
        view->cutplane_resetall_slot();
        view->cutplane_invert_slot(0);
    }

    void load(const Volume& v) { load_into_view(*view, v); }

    // A click in the XY view on voxel (x, y) of slice z, the label the
    // size of the grid.
    void pick(int x, int y, int z)
    {
        const Volume& v = view->working;
        view->pixelXY_slot(x, y, z, 0, 0, 0, x, y, v.texwidth, v.texheight);
    }

    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
};

} // namespace

TEST_F(ViewSegmentation, DepthFillTakesExactlyTheSeededBlob)
{
    struct Case {
        const char* what;
        int w, h, d;
        std::vector<Blob> blobs;
        int seed_x;   // inside the first blob
    } cases[] = {
        {"32 grid", 32, 8, 8, {{4, 9}, {20, 25}}, 6},
        // A side above 256 fills on the volume's own grid.
        {"512 grid", 512, 8, 8, {{260, 300}, {20, 25}}, 280},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        load(blobs_volume(c.w, c.h, c.d, c.blobs));
        pick(c.seed_x, 3, 3);
        ASSERT_EQ(int(view->renderer.picked_voxel.x), c.seed_x);
        DomainCatcher caught;
        std::vector<int> sizes;
        auto a = QObject::connect(view, &QtGLWidget::add_domain_with_popup_signal, view,
                                  [&](VolDomain* d) { caught.take(d); });
        auto b = QObject::connect(view, &QtGLWidget::ffillinfo_signal, view, [&](int n) { sizes.push_back(n); });
        view->ffill_depth_slot(500, "default", new Vector(255, 0, 0, 255));
        QObject::disconnect(a);
        QObject::disconnect(b);

        ASSERT_EQ(caught.domains.size(), 1u);
        const VolDomain& domain = *caught.domains[0];
        const Blob seeded = c.blobs[0];
        const int blob_voxels = (seeded.x1 - seeded.x0 + 1) * 4 * 4;
        EXPECT_EQ(domain.name, "default");
        EXPECT_EQ(domain.colour.x, 255);
        ASSERT_EQ(int(domain.size()), blob_voxels);
        for (int32_t i : domain.voxels) {
            const int x = i % c.w;
            EXPECT_TRUE(x >= seeded.x0 && x <= seeded.x1) << i;
        }
        // No scale yet: the fill's size is 0, not an infinity made an int.
        EXPECT_EQ(sizes, std::vector<int>{0});
        // The working volume shows the domain in red over the dimmed backup.
        const unsigned char* p = view->working.voxels + 4 * view->working.index64(c.seed_x, 3, 3);
        EXPECT_EQ(p[0], 255);
        EXPECT_EQ(p[1], 0);
    }
}

TEST_F(ViewSegmentation, PreviewPaintsAndDomainResetRestores)
{
    const Volume original = blobs_volume(32, 8, 8, {{4, 9}, {20, 25}});
    load(original);
    pick(6, 3, 3);
    view->objectives_slot(1);
    view->magnifications_slot(1);   // 6.629355 microns per voxel

    DomainCatcher previews, popups;
    std::vector<int> sizes;
    auto a = QObject::connect(view, &QtGLWidget::preview_domain_done_signal, view,
                              [&](VolDomain* d) { previews.take(d); });
    auto b = QObject::connect(view, &QtGLWidget::add_domain_with_popup_signal, view,
                              [&](VolDomain* d) { popups.take(d); });
    auto c = QObject::connect(view, &QtGLWidget::ffillinfo_signal, view, [&](int n) { sizes.push_back(n); });
    view->ffill_depth_preview_slot(500, "default", new Vector(255, 0, 0, 255));
    ASSERT_EQ(previews.domains.size(), 1u);
    EXPECT_TRUE(popups.domains.empty());
    EXPECT_EQ(previews.domains[0]->size(), 96u);
    EXPECT_EQ(sizes, std::vector<int>{int(96 * 6.629355f)});
    EXPECT_FALSE(same_bytes(view->working, original));
    EXPECT_TRUE(same_bytes(view->backup, original));

    view->domainreset_slot();
    EXPECT_TRUE(same_bytes(view->working, original));

    // The apply fill computes and paints the same, with the other signal.
    view->ffill_seed_slot(10, "default", new Vector(255, 0, 0, 255));
    ASSERT_EQ(popups.domains.size(), 1u);
    EXPECT_EQ(popups.domains[0]->voxels, previews.domains[0]->voxels);
    QObject::disconnect(a);
    QObject::disconnect(b);
    QObject::disconnect(c);

    // Unheard, the domain is freed by the view (the leak checker sees to it),
    // and fills without a volume take the colour all the same.
    view->ffill_region_slot(10, 1.0f, "default", new Vector(255, 0, 0, 255));
    view->loaded.release();
    view->ffill_gain_slot(200, 10, 0.5, "default", new Vector(255, 0, 0, 255));
    view->ffill_gainSeeded_preview_slot(200, 10, 0.5, "default", new Vector(255, 0, 0, 255));
}

TEST_F(ViewSegmentation, DomainsShowAloneOrOverTheTissue)
{
    const Volume original = blobs_volume(32, 8, 8, {{4, 9}});
    load(original);
    ListDomain list;
    list.add(new VolDomain({original.index(1, 1, 1)}, "d", Vector(10, 20, 30, 255)));
    view->display_domains_slot(&list);
    EXPECT_EQ(list.size(), 1u);   // the list stays with its sender
    const unsigned char* p = view->working.voxels + 4 * view->working.index64(1, 1, 1);
    EXPECT_EQ(p[0], 10);
    const unsigned char* tissue = view->working.voxels + 4 * view->working.index64(5, 3, 3);
    EXPECT_EQ(tissue[0], 0);

    view->display_domains_and_tissue_slot(&list, 50);
    EXPECT_EQ(p[2], 30);
    EXPECT_EQ(tissue[0], 200);
    EXPECT_TRUE(same_bytes(view->backup, original));
}

TEST_F(ViewSegmentation, DomainFilesRoundTripInOrder)
{
    load(blobs_volume(32, 8, 8, {{4, 9}}));
    ListDomain list;
    list.add(new VolDomain({1, 2, 3}, "first", Vector(255, 0, 0, 255)));
    list.add(new VolDomain({40, 41}, "second", Vector(0, 255, 0, 255)));
    list.add(new VolDomain({100}, "third", Vector(0, 0, 255, 255)));
    const QString file = path("three.lgd");
    view->save_domains_slot(file, &list);

    QtGLWidget* v = view;
    const std::function<void()> loads[] = {
        [&] { v->load_domains_slot(file, nullptr); },
        [&] { v->add_domains_from_file_slot(file, nullptr); },
    };
    for (const auto& load_file : loads) {
        DomainCatcher caught;
        auto a = QObject::connect(view, &QtGLWidget::add_domain_signal, view, [&](VolDomain* d) { caught.take(d); });
        load_file();
        QObject::disconnect(a);
        ASSERT_EQ(caught.domains.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(caught.domains[i]->name, list.domains[i]->name);
            EXPECT_EQ(caught.domains[i]->voxels, list.domains[i]->voxels);
        }
    }
    // A file that is not there: nothing is sent, and the warning says why.
    DomainCatcher none;
    auto a = QObject::connect(view, &QtGLWidget::add_domain_signal, view, [&](VolDomain* d) { none.take(d); });
    CoreHookCapture hooks;
    view->load_domains_slot(path("missing.lgd"), nullptr);
    QObject::disconnect(a);
    EXPECT_TRUE(none.domains.empty());
    ASSERT_EQ(hooks.warnings.size(), 1u);
    EXPECT_EQ(hooks.warnings[0].first, "Loading Domains");
    EXPECT_EQ(hooks.warnings[0].second, path("missing.lgd") + "\nThe domains could not be read: the file could "
                                                              "not be opened\nNo domains have been loaded!");
}

TEST_F(ViewSegmentation, IsoSurfaceCellsFollowTheQuality)
{
    // A solid block: the surface crosses cells on the lattice of n cells.
    Volume v = make_volume(128, 128, 128);
    for (int z = 30; z < 98; ++z)
        for (int y = 30; y < 98; ++y)
            for (int x = 30; x < 98; ++x)
                std::memset(v.voxels + 4 * v.index64(x, y, z), 200, 4);
    load(v);
    DomainCatcher caught;
    auto a = QObject::connect(view, &QtGLWidget::add_domain_signal, view, [&](VolDomain* d) { caught.take(d); });
    view->isosurface_slot(50, 100);
    EXPECT_EQ(view->isosurface.volume, nullptr);   // pointed at the volume for the extraction only
    ASSERT_EQ(caught.domains.size(), 1u);
    EXPECT_EQ(caught.domains[0]->name, "isosurface");
    EXPECT_EQ(caught.domains[0]->colour.w, 255);
    EXPECT_FALSE(caught.domains[0]->voxels.empty());
    ASSERT_EQ(view->renderer.meshes.size(), 1u);
    const Mesh& mesh = view->renderer.meshes[0];
    ASSERT_FALSE(mesh.vertices.empty());
    // 64 cells: every vertex lies on a lattice line of spacing 1/64 (two of
    // its coordinates on it), and some lie on odd multiples (not 32 cells).
    bool odd = false;
    for (const Vector& p : mesh.vertices) {
        int on_lattice = 0;
        for (float c : {p.x, p.y, p.z}) {
            const float cell = c * 64;
            if (std::fabs(cell - std::round(cell)) < 1e-3f) {
                ++on_lattice;
                odd = odd || (int(std::round(cell)) % 2 != 0);
            }
        }
        EXPECT_GE(on_lattice, 2);
    }
    EXPECT_TRUE(odd);

    // Quality 1 on a 64 grid: no cells, an empty surface and domain.
    load(blobs_volume(64, 8, 8, {{4, 9}}));
    view->isosurface_slot(1, 100);
    QObject::disconnect(a);
    ASSERT_EQ(caught.domains.size(), 2u);
    EXPECT_TRUE(caught.domains[1]->voxels.empty());
    EXPECT_TRUE(view->renderer.meshes[0].vertices.empty());
}

TEST_F(ViewSegmentation, MeasuringExchangesWithTheMeasurePanel)
{
    std::vector<std::string> log;
    std::vector<float> lengths;
    auto record = [&](const char* what) { return [&log, what] { log.push_back(what); }; };
    QMetaObject::Connection c[] = {
        QObject::connect(view, &QtGLWidget::start_linesegment_signal, view, record("start")),
        QObject::connect(view, &QtGLWidget::cancel_linesegment_signal, view, record("cancel")),
        QObject::connect(view, &QtGLWidget::end_linesegment_signal, view, record("end")),
        QObject::connect(view, &QtGLWidget::linesegment_sendinfo_signal, view,
                         [&](QString name, Vector colour, float length) {
                             log.push_back("info " + name.toStdString() + " " + std::to_string(int(colour.x)));
                             lengths.push_back(length);
                         }),
    };

    view->linesegment_slot();   // no volume: the panel warns
    load(blobs_volume(64, 64, 64, {{4, 9}}));
    view->objectives_slot(1);
    view->magnifications_slot(2);   // 3.3146775 microns per voxel
    view->linesegment_slot();
    view->start_linesegment_slot(0, "L1");
    EXPECT_EQ(view->renderer.lines.recording, 1);
    pick(0, 0, 0);
    pick(12, 16, 0);
    view->end_linesegment_slot();
    EXPECT_EQ(view->renderer.lines.recording, 0);
    // Recording is off: a pick gathers no point and a second end records nothing.
    pick(30, 30, 0);
    EXPECT_TRUE(view->renderer.lines.currentPoints.empty());
    view->end_linesegment_slot();
    view->linesegment_getinfo_slot(0);
    view->linesegment_getinfo_slot(1);   // no such line
    for (const auto& k : c)
        QObject::disconnect(k);

    EXPECT_EQ(log, (std::vector<std::string>{"cancel", "start", "end", "info L1 1"}));
    // (12, 16) voxels of a 64 grid: 20 voxels, whatever the cube's units.
    const float microns = 20 * 6.629355f / 2;
    const LineSegmentObject& l = view->renderer.lines;
    ASSERT_EQ(l.lines.size(), 1u);
    EXPECT_EQ(l.names[0], "L1");
    EXPECT_NEAR(l.lengths[0], microns, 1e-3);
    ASSERT_EQ(lengths.size(), 1u);
    EXPECT_NEAR(lengths[0], microns, 1e-3);

    view->linesegment_setinfo_slot(0, "renamed", Vector(0, 255, 51));
    EXPECT_EQ(l.names[0], "renamed");
    EXPECT_FLOAT_EQ(l.colours[0].y, 1.0f);
    EXPECT_FLOAT_EQ(l.colours[0].z, 0.2f);

    // A line without points keeps its name and colour.
    view->renderer.lines.lines.push_back({});
    view->renderer.lines.names.push_back("empty");
    view->renderer.lines.colours.push_back(Vector(1, 0, 0));
    view->renderer.lines.lengths.push_back(0);
    view->linesegment_setinfo_slot(1, "changed", Vector(0, 0, 0));
    EXPECT_EQ(l.names[1], "empty");
    EXPECT_FLOAT_EQ(l.colours[1].x, 1.0f);
    view->del_line_slot(1);
    view->del_line_slot(5);
    EXPECT_EQ(l.lines.size(), 1u);
}

TEST_F(ViewSegmentation, LineFilesAnnounceOnlyTheNewLines)
{
    load(blobs_volume(64, 64, 64, {{4, 9}}));
    view->objectives_slot(1);
    view->magnifications_slot(1);
    view->start_linesegment_slot(0, "a");
    pick(0, 0, 0);
    pick(3, 4, 0);
    view->end_linesegment_slot();
    const QString file = path("lines.msr");
    view->save_linesegments_slot(file);

    std::vector<std::pair<QString, float>> added;
    auto a = QObject::connect(view, &QtGLWidget::linesegment_add_signal, view,
                              [&](QString name, Vector, float length) { added.push_back({name, length}); });
    view->load_linesegments_slot(file);
    view->load_linesegments_slot(file);
    QObject::disconnect(a);
    ASSERT_EQ(added.size(), 2u);   // one line per load, not the whole list again
    for (const auto& [name, length] : added) {
        EXPECT_EQ(name, "a");
        EXPECT_NEAR(length, 5 * 6.629355f, 1e-3);   // microns, like the recorded line
    }
    EXPECT_EQ(view->renderer.lines.lines.size(), 3u);
}

TEST_F(ViewSegmentation, ScaleFollowsObjectiveAndMagnification)
{
    std::vector<std::vector<float>> sent;
    auto a = QObject::connect(view, &QtGLWidget::scale_signal, view,
                              [&](float o, float m, float s) { sent.push_back({o, m, s}); });
    view->objectives_slot(0.63f);      // works without a volume; no scale yet
    view->magnifications_slot(1.0f);   // ignored without a volume
    EXPECT_EQ(view->magnification, 0.0f);
    load(blobs_volume(32, 8, 8, {{4, 9}}));
    view->magnifications_slot(1.0f);
    QObject::disconnect(a);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], (std::vector<float>{0.63f, 0.0f, 0.0f}));
    EXPECT_FLOAT_EQ(sent[1][0], 0.63f);
    EXPECT_FLOAT_EQ(sent[1][1], 1.0f);
    EXPECT_NEAR(sent[1][2], 10.52279f, 1e-4);
}

TEST_F(ViewSegmentation, ClipPlaneControls)
{
    PlaneWidgetInCube& planes = view->renderer.clip_planes;
    QtGLWidget* v = view;
    struct Step {
        const char* what;
        std::function<void()> call;
        int clip_set, show_all, interaction, current;
    } steps[] = {
        {"select 2", [v] { v->cutplane_select_slot(2); }, 0, 0, 1, 2},
        {"invert 2 sets only the switch", [v] { v->cutplane_invert_slot(2); }, 2, 0, 1, 2},
        {"invert 1 shows all", [v] { v->cutplane_invert_slot(1); }, 1, 1, 1, 2},
        {"invert 0 stops the interaction", [v] { v->cutplane_invert_slot(0); }, 0, 0, 0, 2},
        {"select -1", [v] { v->cutplane_select_slot(-1); }, 0, 0, 0, -1},
        {"show all", [v] { v->cutplane_showall_slot(1); }, 0, 1, 0, -1},
    };
    for (const Step& s : steps) {
        s.call();
        EXPECT_EQ(planes.clip_set, s.clip_set) << s.what;
        EXPECT_EQ(planes.show_all, s.show_all) << s.what;
        EXPECT_EQ(view->clip_interaction, s.interaction) << s.what;
        EXPECT_EQ(planes.current, s.current) << s.what;
    }

    // A pushed plane survives a save, a reset and a load.
    view->cutplane_select_slot(0);
    planes.click(Vector(0, 0), 3);
    planes.drag(Vector(0, 60));
    planes.release();
    const Vector moved = planes.planes[0].centre;
    const QString file = path("planes.slc");
    view->cutplane_save_slot(file);
    view->cutplane_resetall_slot();
    EXPECT_EQ(view->clip_interaction, 0);
    EXPECT_EQ(planes.current, -1);
    const Vector reset = planes.planes[0].centre;
    EXPECT_FALSE(moved.x == reset.x && moved.y == reset.y && moved.z == reset.z);
    view->cutplane_load_slot(file);
    EXPECT_NEAR(planes.planes[0].centre.x, moved.x, 1e-3);
    EXPECT_NEAR(planes.planes[0].centre.y, moved.y, 1e-3);
    EXPECT_NEAR(planes.planes[0].centre.z, moved.z, 1e-3);
}

TEST_F(ViewSegmentation, ChannelAndHistogramRequests)
{
    view->channel_choice_slot(3);
    EXPECT_EQ(view->floodfill.channel, 3);
    view->channel_choice_slot(0);

    int bins[256] = {};
    view->renderer.histogram_owner.bins = bins;
    view->renderer.histogram_owner.channel = [] { return 3; };
    view->rebuild_histogram_slot();   // no volume: nothing
    EXPECT_EQ(bins[0], 0);
    load(blobs_volume(32, 8, 8, {{4, 9}}));
    view->rebuild_histogram_slot();
    view->renderer.histogram_owner = HistogramOwner();
    EXPECT_EQ(bins[200], 6 * 4 * 4);
    EXPECT_EQ(bins[0], 32 * 8 * 8 - 6 * 4 * 4);
}

// The main window: the slice frames' right clicks end a line, and failed
// saves show "Error Saving" for two seconds. Nothing here needs OpenGL.
TEST(ViewInMainWindow, FramesEndLinesAndFailedSavesShowAnError)
{
    // Each ended line reaches the measure panel too, which offers its
    // properties box: answer it with Cancel instead of blocking.
    EditorChoosers answers;
    int boxes = 0;
    answers.run_modal = [&](QDialog*) { ++boxes; return int(QDialog::Rejected); };
    ScopedEditorChoosers scoped(answers);
    QtMainWindow window;
    QtGLWidget* v = window.view();
    v->working = make_volume(16, 16, 16);
    for (QtSliceFrame* frame : {window.central->xz_frame, window.central->xy_frame, window.central->yz_frame}) {
        v->start_linesegment_slot(0, "line");
        v->renderer.lines.currentPoints = {Vector(0, 0, 0), Vector(1, 0, 0)};
        emit frame->end_linesegment_signal();
    }
    EXPECT_EQ(v->renderer.lines.lines.size(), 3u);
    EXPECT_EQ(boxes, 3);

    const QString nowhere = QStringLiteral("/nonexistent-folder/for/saving");
    ListDomain list;
    list.add(new VolDomain(std::vector<int32_t>{1}, "d"));
    std::function<void()> saves[] = {
        [&] { v->cutplane_save_slot(nowhere + ".slc"); },
        [&] { v->save_linesegments_slot(nowhere + ".msr"); },
        [&] { v->save_domains_slot(nowhere + ".lgd", &list); },
    };
    for (auto& save : saves) {
        window.statusBar()->clearMessage();
        save();
        EXPECT_EQ(window.statusBar()->currentMessage(), "Error Saving");
    }
}
