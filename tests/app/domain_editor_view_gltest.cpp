// The domain editor in the main window, on a two-blob volume loaded by a
// real drop: fills picked in the slice views, previews and their hand-over,
// the combinations, the display over the tissue, the properties box,
// deleting, the ".lgd" round trip through the view's file slots, a file
// that does not read leaving the list whole, one that ends early giving
// the domains before the fault, a load dropping a held preview, and the
// domain movie reading the panel's list.
// Every modal box is answered through the chooser hooks.
#include <memory>
#include <vector>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "DomainFile.h"
#include "DomainPanelChecks.h"
#include "FileBytes.h"
#include "LgdBytes.h"
#include "ListDomain.h"
#include "MainWindowDriver.h"
#include "Platform.h"
#include "QtDomainEditorDialogue.h"
#include "QtDomainWidget.h"
#include "QtFloodFillWidget.h"
#include "QtSliceFrame.h"
#include "SyntheticVolumes.h"
#include "VoxelRgba.h"

namespace {

constexpr int W = 32, H = 32, D = 32;   // a cube: the RAW loader pads other grids
constexpr int kBlobVoxels = 6 * 4 * 4;   // x 4..9 or 20..25, y and z 2..5

bool in_blob(int x, int y, int z, int x0)
{
    return x >= x0 && x <= x0 + 5 && y >= 2 && y <= 5 && z >= 2 && z <= 5;
}

// Two separate grey boxes, RGBA (200, 200, 200, 200), in an empty grid.
std::vector<unsigned char> two_blobs()
{
    std::vector<unsigned char> data(size_t(W) * H * D * 4, 0);
    for (int z = 0; z < D; ++z)
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (in_blob(x, y, z, 4) || in_blob(x, y, z, 20))
                    for (int c = 0; c < 4; ++c)
                        data[((size_t(z) * H + y) * W + x) * 4 + c] = 200;
    return data;
}

class DomainEditorInWindow : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString volume_file;
    QtMainWindow* window = nullptr;
    QtGLWidget* view = nullptr;
    QtDomainEditorDialogue* editor = nullptr;
    QtFloodFillWidget* fill = nullptr;
    QtDomainWidget* list = nullptr;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        volume_file = dir.filePath("blobs.dat");
        ASSERT_TRUE(write_raw_pair(volume_file.toStdString(), W, H, D, 4, two_blobs()));
        ASSERT_TRUE(open_main_window(window));
        view = window->view();
        editor = window->domain_editor;
        ASSERT_NE(editor, nullptr);
        fill = editor->floodfill_tab;
        list = editor->domaintab;
        load();
    }
    void TearDown() override { delete window; }

    void load()
    {
        ASSERT_TRUE(drop_on_view(view, volume_file));
        ASSERT_EQ(view->working.texwidth, W);
        ASSERT_EQ(view->working.texdepth, D);
    }

    // A click on voxel (x, y) of XY slice z, the label the size of the grid.
    void pick(int x, int y, int z)
    {
        emit window->central->xy_frame->pixel_signal(x, y, z, 0, 0, 0, x, y, W, H);
        ASSERT_EQ(int(view->renderer.picked_voxel.x), x);
    }

    void depth_mode()
    {
        editor->showPage(fill);
        emit fill->modeList->activated(1);
        fill->findChild<QSlider*>("ffilldepth_slider")->setValue(500);
    }

    void operation(const QString& text)
    {
        editor->showPage(list);
        list->operationsList->setCurrentText(text);
        editor->applyButton()->click();
    }

    // Puts "first" {1, 2} and "second" {5} in the panel and saves them
    // through it as two.lgd; the file's bytes.
    QByteArray save_two(DomainScript& script)
    {
        list->add_domain_slot(new VolDomain(std::vector<int32_t>{1, 2}, "first", Vector(255, 0, 0, 255)));
        list->add_domain_slot(new VolDomain(std::vector<int32_t>{5}, "second", Vector(0, 0, 255, 255)));
        script.file_answer = dir.filePath("two.lgd");
        list->save_event();
        return read_file_bytes(dir.filePath("two.lgd"));
    }

    const VolDomain& named(const QString& name)
    {
        return *list->domains->domains.at(size_t(list->name_map.value(name, -1)));
    }

    // Whether every voxel of `d` lies in the blob starting at x0.
    static bool all_in_blob(const VolDomain& d, int x0)
    {
        for (int32_t i : d.voxels)
            if (!in_blob(i % W, (i / W) % H, i / (W * H), x0))
                return false;
        return true;
    }
};

} // namespace

TEST_F(DomainEditorInWindow, CreatedHiddenAndShownByItsOpener)
{
    EXPECT_EQ(window->findChild<QtDomainEditorDialogue*>("QtDomainEditor"), editor);
    EXPECT_EQ(editor->parent(), window);
    EXPECT_FALSE(editor->isVisible());
    window->domain_editor_event();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(editor));
    editor->cancelButton()->click();
    EXPECT_FALSE(editor->isVisible());
}

TEST_F(DomainEditorInWindow, FillCombineShowEditDeleteSaveLoadAndImport)
{
    DomainScript script;
    QSignalSpy fills(fill, &QtFloodFillWidget::ffill_depth_signal);
    QSignalSpy sizes(view, &QtGLWidget::ffillinfo_signal);

    // Pick, Preview, Apply: the previewed domain itself becomes "default".
    depth_mode();
    pick(6, 3, 3);
    editor->defaultButton()->click();
    ASSERT_NE(fill->preview_domain, nullptr);
    EXPECT_FALSE(fill->dirty);
    EXPECT_EQ(voxel(view->working, 6, 3, 3).r, 255);   // painted
    EXPECT_EQ(sizes.size(), 1);
    script.boxes.push_back({"OK", QString(), -1, false});
    editor->applyButton()->click();
    EXPECT_EQ(fills.size(), 0);
    EXPECT_EQ(script.boxes_seen, std::vector<QString>{"line-segment-properties"});
    ASSERT_EQ(item_texts(*list), std::vector<QString>{"default"});
    EXPECT_EQ(int(named("default").size()), kBlobVoxels);
    EXPECT_TRUE(all_in_blob(named("default"), 4));
    EXPECT_EQ(named("default").colour.x, 255);
    EXPECT_EQ(fill->preview_domain, nullptr);

    // A second fill in the other blob: the pick marks the panel dirty, so
    // Apply fills, and the list makes the name unique.
    pick(22, 4, 4);
    EXPECT_TRUE(fill->dirty);
    script.boxes.push_back({"OK", QString(), -1, false});
    editor->applyButton()->click();
    EXPECT_EQ(fills.size(), 1);
    ASSERT_EQ(item_texts(*list), (std::vector<QString>{"default", "default[2]"}));
    EXPECT_EQ(int(named("default[2]").size()), kBlobVoxels);
    EXPECT_TRUE(all_in_blob(named("default[2]"), 20));
    EXPECT_TRUE(domain_list_consistent(*list));

    // And, Or, Xor of the two blobs; Not does nothing.
    tick(*list, "default");
    tick(*list, "default[2]");
    for (int i = 0; i < 3; ++i)
        script.boxes.push_back({"OK", QString(), -1, false});
    operation("And");
    operation("Or");
    operation("Xor");
    operation("Not");
    EXPECT_EQ(item_texts(*list), (std::vector<QString>{"default", "default[2]", "And", "Or", "xor"}));
    EXPECT_EQ(named("And").size(), 0u);
    EXPECT_EQ(int(named("Or").size()), 2 * kBlobVoxels);
    EXPECT_EQ(named("xor").voxels, named("Or").voxels);
    EXPECT_EQ(script.boxes_seen.size(), 5u);
    EXPECT_EQ(list->domains->size(), 5u);
    EXPECT_TRUE(domain_list_consistent(*list));

    // Show the first blob over the tissue at 30 %, then alone.
    list->unselectall_event();
    tick(*list, "default");
    list->tissueSlider->setValue(30);
    operation("Display Domains and Tissue");
    const Rgba shown = voxel(view->working, 6, 3, 3);
    EXPECT_EQ(shown.r, 255);
    EXPECT_EQ(shown.g, 0);
    const Rgba tissue = voxel(view->working, 22, 3, 3);
    EXPECT_EQ(tissue.r, 200);
    EXPECT_EQ(tissue.a, 60);   // 200 at 30 %
    operation("Display Domains");
    EXPECT_EQ(voxel(view->working, 6, 3, 3).r, 255);
    EXPECT_EQ(voxel(view->working, 22, 3, 3).r, 0);
    editor->helpButton()->click();   // Reset: back to the backup
    EXPECT_EQ(voxel(view->working, 6, 3, 3).r, 200);
    EXPECT_EQ(list->domains->size(), 5u);

    // Rename and recolour the second blob; delete "And".
    script.colour_answer = QColor(0, 255, 0);
    script.boxes.push_back({"OK", "spleen", 128, true});
    emit list->listView->itemDoubleClicked(list->listView->topLevelItem(1), 0);
    EXPECT_EQ(named("spleen").colour.y, 255);
    EXPECT_EQ(named("spleen").colour.x, 0);
    EXPECT_EQ(named("spleen").colour.w, 128);
    list->unselectall_event();
    tick(*list, "And");
    script.message_answer = QMessageBox::Yes;
    list->deleteButton->click();
    EXPECT_EQ(item_texts(*list), (std::vector<QString>{"default", "spleen", "Or", "xor"}));
    EXPECT_TRUE(domain_list_consistent(*list));

    // Save, load and import through the view's file slots.
    struct Kept {
        std::string name;
        std::vector<int32_t> voxels;
        Vector colour;
    };
    std::vector<Kept> before;
    for (const VolDomain* d : list->domains->domains)
        before.push_back({d->name, d->voxels, d->colour});
    script.file_answer = dir.filePath("set");
    list->save_event();
    ASSERT_TRUE(QFile::exists(dir.filePath("set.lgd")));
    script.file_answer = dir.filePath("set.lgd");
    list->load_event();
    ASSERT_EQ(list->domains->size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        SCOPED_TRACE(before[i].name);
        const VolDomain& d = *list->domains->domains[i];
        EXPECT_EQ(d.name, before[i].name);
        EXPECT_EQ(d.voxels, before[i].voxels);
        EXPECT_EQ(d.colour.x, before[i].colour.x);
        EXPECT_EQ(d.colour.y, before[i].colour.y);
        EXPECT_EQ(d.colour.w, before[i].colour.w);
    }
    EXPECT_TRUE(domain_list_consistent(*list));
    list->add_event();
    EXPECT_EQ(item_texts(*list), (std::vector<QString>{"default", "spleen", "Or", "xor", "default[2]", "spleen[2]",
                                                       "Or[2]", "xor[2]"}));
    EXPECT_EQ(named("spleen[2]").voxels, named("spleen").voxels);
    EXPECT_TRUE(domain_list_consistent(*list));
    EXPECT_TRUE(script.messages.size() == 1u);   // only the delete question
}

TEST_F(DomainEditorInWindow, AFileThatDoesNotReadLeavesTheListWholeAndWarns)
{
    DomainScript script;
    ModalDriver driver;
    const QByteArray good = save_two(script);
    ASSERT_FALSE(good.isEmpty());
    const std::vector<QString> both{"first", "second"};

    // Not a domain file at all, one whose first directory is malformed, a
    // good file whose second domain lies past this 32^3 volume (made on a
    // larger one), and one whose directories all name one whole-volume run
    // list, more of them than a quarter of this machine's memory holds.
    ListDomain larger;
    larger.add(new VolDomain(std::vector<int32_t>{3}, "near"));
    larger.add(new VolDomain(std::vector<int32_t>{40000}, "far"));
    ASSERT_TRUE(write_domain_file(dir.filePath("larger.lgd"), &larger, 64, 64, 64));
    QByteArray first_bad = good;
    lgd::patch16(first_bad, lgd::field(0, 0, 0), 999);
    const uint64_t over_memory = physical_memory() / 16 / (W * H * D) + 1;
    ASSERT_LT(over_memory, uint64_t(1) << 20) << "more directories than a file may chain";
    struct Case {
        const char* file;
        QByteArray bytes;   // empty: already written
        const char* reason;
    } cases[] = {
        {"text.lgd", QByteArray("domains: first, second\n"), "malformed"},
        {"first.lgd", first_bad, "malformed: a domain directory with unexpected tags"},
        {"larger.lgd", QByteArray(), "\"far\" lies outside the volume"},
        {"many.lgd", lgd::file_of_runs(W, H, D, {{W * H * D}}, uint32_t(over_memory)), "the domains would need "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = dir.filePath(c.file);
        if (!c.bytes.isEmpty()) {
            ASSERT_TRUE(write_file_bytes(path, c.bytes));
        }
        script.file_answer = path;
        for (const bool load : {true, false}) {
            SCOPED_TRACE(load ? "Load" : "Import");
            driver.boxes.clear();
            testing::internal::CaptureStdout();
            load ? list->load_event() : list->add_event();
            testing::internal::GetCapturedStdout();
            EXPECT_EQ(item_texts(*list), both);
            ASSERT_EQ(list->domains->size(), 2u);
            EXPECT_EQ(named("first").voxels, (std::vector<int32_t>{1, 2}));
            EXPECT_EQ(named("second").voxels, std::vector<int32_t>{5});
            EXPECT_TRUE(domain_list_consistent(*list));
            ASSERT_EQ(driver.boxes.size(), 1u);
            const QString box = driver.boxes[0];
            EXPECT_TRUE(box.startsWith("Loading Domains: " + path + "\nThe domains could not be read: "))
                << box.toStdString();
            EXPECT_NE(box.indexOf(c.reason), -1) << box.toStdString();
            EXPECT_TRUE(box.endsWith("\nNo domains have been loaded!")) << box.toStdString();
        }
    }
    EXPECT_TRUE(script.messages.empty());   // the panel's own boxes stayed shut

    // A file that reads still replaces the list.
    list->add_domain_slot(new VolDomain(std::vector<int32_t>{9}, "third"));
    driver.boxes.clear();
    script.file_answer = dir.filePath("two.lgd");
    list->load_event();
    EXPECT_EQ(item_texts(*list), both);
    EXPECT_TRUE(driver.boxes.empty());
}

TEST_F(DomainEditorInWindow, AFileThatEndsEarlyGivesTheDomainsBeforeTheFaultAndWarns)
{
    DomainScript script;
    ModalDriver driver;
    const QByteArray good = save_two(script);
    ASSERT_FALSE(good.isEmpty());
    const std::vector<QString> both{"first", "second"};
    const QString two = dir.filePath("two.lgd");

    // The second domain's run list cut short, and its directory under an
    // unknown tag: the first domain reads.
    QByteArray tagged = good;
    lgd::patch16(tagged, lgd::field(1, 2, 0), 999);
    struct Case {
        const char* file;
        QByteArray bytes;
        const char* reason;
    } cases[] = {
        {"cut.lgd", good.left(good.size() - 6), "malformed: a run list outside the file"},
        {"tagged.lgd", tagged, "malformed: a domain directory with unexpected tags"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = dir.filePath(c.file);
        ASSERT_TRUE(write_file_bytes(path, c.bytes));
        for (const bool load : {true, false}) {
            SCOPED_TRACE(load ? "Load" : "Import");
            script.file_answer = two;
            list->load_event();
            ASSERT_EQ(item_texts(*list), both);
            driver.boxes.clear();
            script.file_answer = path;
            testing::internal::CaptureStdout();
            load ? list->load_event() : list->add_event();
            testing::internal::GetCapturedStdout();
            const std::vector<QString> after = load ? std::vector<QString>{"first"}
                                                    : std::vector<QString>{"first", "second", "first[2]"};
            EXPECT_EQ(item_texts(*list), after);
            EXPECT_EQ(named(load ? "first" : "first[2]").voxels, (std::vector<int32_t>{1, 2}));
            EXPECT_TRUE(domain_list_consistent(*list));
            ASSERT_EQ(driver.boxes.size(), 1u);
            EXPECT_EQ(driver.boxes[0], "Loading Domains: " + path + "\n1 domain was read; the rest could not be: "
                                           + c.reason);
        }
    }
    EXPECT_TRUE(script.messages.empty());   // the panel's own boxes stayed shut
}

TEST_F(DomainEditorInWindow, EveryModeAndTheChannelReachTheView)
{
    DomainScript script;
    editor->showPage(fill);
    emit fill->channelList->activated(2);
    EXPECT_EQ(view->floodfill.channel, 2);
    emit fill->channelList->activated(0);
    pick(6, 3, 3);
    struct Case {
        int mode;
        const char* printed;   // first line the view prints
        bool domain;           // a domain comes back
    } cases[] = {
        {0, "Initialising 3D FloodFill\n", false},
        {1, "Initialising 3D FloodFill\n", true},
        {2, "Initialising 3D FloodFill\n", true},
        {3, "Initialising 3D FloodFill\n", true},
        {4, "Initialising 3D GAIN Seeded FloodFill\n", true},
        {5, "Initialising 3D GAIN (non seeded) FloodFill\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        emit fill->modeList->activated(c.mode);
        testing::internal::CaptureStdout();
        editor->defaultButton()->click();
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out.rfind(c.printed, 0), 0u) << out;
        EXPECT_EQ(fill->preview_domain != nullptr, c.domain);
        const size_t before = list->domains->size();
        emit fill->modeList->activated(c.mode);   // dirty: Apply fills again
        script.boxes.push_back({"OK", QString(), -1, false});
        testing::internal::CaptureStdout();
        editor->applyButton()->click();
        out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out.rfind(c.printed, 0), 0u) << out;
        EXPECT_EQ(list->domains->size(), before + (c.domain ? 1 : 0));
        editor->helpButton()->click();
    }
    EXPECT_TRUE(domain_list_consistent(*list));
}

TEST_F(DomainEditorInWindow, ALoadDropsAPreviewNotHandedOver)
{
    DomainScript script;
    QSignalSpy fills(fill, &QtFloodFillWidget::ffill_depth_signal);
    depth_mode();
    pick(6, 3, 3);
    editor->defaultButton()->click();
    ASSERT_NE(fill->preview_domain, nullptr);

    load();   // the same file again: still another load
    EXPECT_EQ(fill->preview_domain, nullptr);
    EXPECT_TRUE(fill->dirty);
    pick(22, 3, 3);
    script.boxes.push_back({"OK", QString(), -1, false});
    editor->applyButton()->click();
    EXPECT_EQ(fills.size(), 1);
    ASSERT_EQ(list->domains->size(), 1u);
    EXPECT_TRUE(all_in_blob(named("default"), 20));
}

TEST_F(DomainEditorInWindow, DomainMovieFadesThePanelsDomains)
{
    DomainScript script;
    depth_mode();
    pick(6, 3, 3);
    script.boxes.push_back({"OK", QString(), -1, false});
    editor->applyButton()->click();
    ASSERT_EQ(list->domains->size(), 1u);

    // A small view keeps the 543 frames quick.
    view->setFixedSize(64, 48);
    ASSERT_TRUE(wait_until([&] { return view->size() == QSize(64, 48); }));
    const QString previous = QDir::currentPath();
    QTemporaryDir movie_dir;
    ASSERT_TRUE(QDir::setCurrent(movie_dir.path()));
    testing::internal::CaptureStdout();
    window->movie_domains_event();
    testing::internal::GetCapturedStdout();
    const QStringList frames = QDir("Movie").entryList(QDir::Files, QDir::Name);
    QDir::setCurrent(previous);
    ASSERT_EQ(frames.size(), 543);
    EXPECT_EQ(frames.first(), "image100000.bmp");
    EXPECT_EQ(frames.last(), "image100542.bmp");
    QImage first(movie_dir.filePath("Movie/image100000.bmp"), "BMP");
    EXPECT_EQ(first.size(), QSize(64, 48));
    // The movie ends on the domain over clear tissue: the list was used.
    EXPECT_EQ(voxel(view->working, 6, 3, 3).r, 255);
    EXPECT_EQ(voxel(view->working, 6, 3, 3).a, 255);
    EXPECT_EQ(voxel(view->working, 22, 3, 3).a, 0);
}
