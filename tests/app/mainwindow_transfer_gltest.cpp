// The transfer-function editor wired into the main window on a loaded
// volume: histograms per channel click, curve and remap edits through the
// view, Close.
#include <algorithm>
#include <sstream>

#include <QCheckBox>
#include <QDial>
#include <QSlider>
#include <QTemporaryDir>

#include "DeBoor.h"
#include "EditorChoosers.h"
#include "MainWindowDriver.h"
#include "QtHSVRemapWidget.h"
#include "QtMiscWidget.h"
#include "QtRGBRemapWidget.h"
#include "QtHistogram.h"
#include "QtTransferFunctionEditorDialogue.h"
#include "QtTransferFunctionWidget.h"
#include "SendMouse.h"
#include "SyntheticVolumes.h"
#include "VoxelRgba.h"

namespace {

// Each loop below walks z, then y, then x over 0..kSide-1, so data, expectations and voxel reads
// all use the same 32 x 32 x 32 grid.
constexpr int kSide = 32;   // data and grid alike

// Voxel (x, y, z): R 8x, G 4y, B 2z + 1, A 255 - 8x (an alpha ramp along x).
Rgba source(int x, int y, int z)
{
    // At x = 31 this gives R 248, G up to 124, B up to 63 and A 7, so every channel fits a byte
    // and the casts in source_bytes lose nothing.
    return {8 * x, 4 * y, 2 * z + 1, 255 - 8 * x};
}

std::vector<unsigned char> source_bytes()
{
    std::vector<unsigned char> bytes;
    // x changes fastest, then y, then z, with four bytes per voxel in R, G, B, A order: 32 * 32 *
    // 32 * 4 = 131072 bytes.
    for (int z = 0; z < kSide; ++z)
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                const Rgba c = source(x, y, z);
                bytes.insert(bytes.end(), {static_cast<unsigned char>(c.r), static_cast<unsigned char>(c.g),
                                           static_cast<unsigned char>(c.b), static_cast<unsigned char>(c.a)});
            }
    return bytes;
}

// Each test gets a fresh window started on the ramp volume as if it were named on the command
// line, with the transfer editor already open and exposed.
class TransferEditorInWindow : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QtMainWindow* window = nullptr;
    QtTransferFunctionEditorDialogue* editor = nullptr;
    QtTransferFunctionWidget* tab = nullptr;

    void SetUp() override
    {
        const QString header = dir.path() + "/ramp.dat";
        ASSERT_TRUE(write_raw_pair(header.toStdString(), kSide, kSide, kSide, 4, source_bytes()));
        window = new QtMainWindow();
        window->view()->startup_file = 1;
        window->view()->working.file_name = header;
        window->view()->working.file_type = VOLUME_RAW;
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        // The tests read both working and backup, so the startup load must have finished before
        // the editor is opened.
        ASSERT_TRUE(wait_until([&] { return window->view()->backup.has_voxels(); }));
        editor = window->transfer_editor;
        tab = editor->transfertab;
        window->transfer_editor_event();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(editor));
    }
    void TearDown() override { delete window; }

    // Matches the check box's exact text among all of the tab's descendants. When nothing matches,
    // it records a non-fatal failure and returns nullptr.
    QCheckBox* box(const QString& text)
    {
        for (QCheckBox* b : tab->findChildren<QCheckBox*>())
            if (b->text() == text)
                return b;
        ADD_FAILURE() << "no box " << text.toStdString();
        return nullptr;
    }
};

} // namespace

TEST_F(TransferEditorInWindow, IsTheRenderersHistogramOwner)
{
    EXPECT_EQ(editor->objectName(), "QtTransferFunction");
    EXPECT_EQ(editor->parent(), window);
    EXPECT_EQ(window->view()->renderer.histogram_owner.bins, editor->bins);
    EXPECT_TRUE(editor->isVisible());
}

// Each click recounts the working volume for the new channel.
TEST_F(TransferEditorInWindow, ChannelClicksFillTheHistogram)
{
    // Intensity rounds the mean of all four channels; voxel (1, 1, 0) = (8, 4, 1, 247) gives 260 *
    // 0.25 + 0.5 = 65.5, so 65. Luminance leaves alpha out: (8 + 4 + 1) / 3 + 0.5 = 4.83, so 4.
    const struct {
        const char* box;
        std::function<int(Rgba)> value;
    } rows[] = {
        {"Red", [](Rgba c) { return c.r; }},
        {"Green", [](Rgba c) { return c.g; }},
        {"Blue", [](Rgba c) { return c.b; }},
        {"Alpha", [](Rgba c) { return c.a; }},
        {"Intensity", [](Rgba c) { return int((c.r + c.g + c.b + c.a) * 0.25 + 0.5); }},
        {"Luminance", [](Rgba c) { return int((c.r + c.g + c.b) / 3.0 + 0.5); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.box);
        // The expected histogram for this channel, with 32768 voxels spread over 256 bins.
        std::vector<int> want(256, 0);
        for (int z = 0; z < kSide; ++z)
            for (int y = 0; y < kSide; ++y)
                for (int x = 0; x < kSide; ++x)
                    ++want[row.value(source(x, y, z))];
        // Seeding every bin with -1 makes any bin the click fails to write show up as a mismatch
        // instead of passing on an earlier channel's count.
        std::fill(editor->bins, editor->bins + 256, -1);
        box(row.box)->click();
        EXPECT_EQ(std::vector<int>(editor->bins, editor->bins + 256), want);
    }
}

namespace {

// Every voxel of the working volume against `want`(source voxel).
::testing::AssertionResult volume_is(const Volume& v, const std::function<Rgba(Rgba)>& want)
{
    int wrong = 0;
    std::string first;
    for (int z = 0; z < kSide; ++z)
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                const Rgba got = voxel(v, x, y, z);
                const Rgba expected = want(source(x, y, z));
                // wrong++ == 0 holds only for the first mismatch, so only that voxel is described,
                // while wrong keeps counting all of them.
                if (!(got == expected) && wrong++ == 0) {
                    std::ostringstream os;
                    os << "voxel (" << x << ", " << y << ", " << z << ") is " << got << ", expected " << expected;
                    first = os.str();
                }
            }
    if (wrong == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << wrong << " voxels differ; first: " << first;
}

} // namespace

TEST_F(TransferEditorInWindow, RedCurveDragChangesOnlyRed)
{
    QtGLWidget* v = window->view();
    editor->showPage(tab);
    box("Red")->click();
    ASSERT_EQ(tab->channel, 3);
    // The upper inner point (254.25, 126.75) dragged down to y = 250.
    left_drag(tab->histogram, {254, 127}, {254, 250});
    const std::vector<Vector> points = {Vector(63, 318), Vector(126.75f, 254.25f), Vector(254, 250),
                                        Vector(318, 63)};
    auto curve = [&](int byte) {
        // The curve parameter runs from 0 to 2 as the byte goes from 0 to 255.
        const double y = de_boor(points, 2.0 * byte / 255).y;
        // A y of 63.25 maps to 255 and a y of 318.25 maps to 0 (255 - 255 + 0.5 truncates to 0);
        // anything outside that range is clamped.
        return std::clamp(int(255 - (y - 63.25) + 0.5), 0, 255);   // the view's mapping, margin 63.75
    };
    // Guards against a drag that missed the point, since an unchanged curve would let the later
    // identity checks pass trivially.
    ASSERT_NE(curve(200), 200);

    editor->applyButton()->click();
    EXPECT_TRUE(volume_is(v->working, [&](Rgba c) { return Rgba{curve(c.r), c.g, c.b, c.a}; }));
    // Apply writes only the working volume; backup keeps the source voxels.
    EXPECT_TRUE(volume_is(v->backup, [](Rgba c) { return c; }));

    // Undo and Reload reach the view.
    editor->defaultButton()->click();
    EXPECT_TRUE(volume_is(v->working, [](Rgba c) { return c; }));
    // A second click brings the edit back, so this button toggles between the edited and the
    // previous volume.
    editor->defaultButton()->click();
    EXPECT_TRUE(volume_is(v->working, [&](Rgba c) { return Rgba{curve(c.r), c.g, c.b, c.a}; }));
    editor->helpButton()->click();
    EXPECT_TRUE(volume_is(v->working, [](Rgba c) { return c; }));
}

TEST_F(TransferEditorInWindow, CloseThenApplyIsTheIdentity)
{
    QtGLWidget* v = window->view();
    editor->showPage(tab);
    box("Red")->click();
    left_drag(tab->histogram, {127, 254}, {127, 100});
    editor->applyButton()->click();
    // The edited bytes are kept so they can be compared after the editor is closed and reopened.
    const std::vector<unsigned char> edited(v->working.voxels, v->working.voxels + v->working.byte_count());
    ASSERT_FALSE(volume_is(v->working, [](Rgba c) { return c; }));

    editor->cancelButton()->click();   // "Close": tabs reset, edits committed
    EXPECT_FALSE(editor->isVisible());
    // Close commits the edit, so backup now holds the same bytes as working.
    EXPECT_TRUE(same_voxels(v->working, v->backup));
    EXPECT_EQ(tab->channel, 1);

    window->transfer_editor_event();
    editor->showPage(tab);
    // With the tabs reset, this Apply must reproduce the committed bytes unchanged.
    editor->applyButton()->click();
    EXPECT_EQ(std::vector<unsigned char>(v->working.voxels, v->working.voxels + v->working.byte_count()), edited);
}

TEST_F(TransferEditorInWindow, RemapsAndMiscReachTheView)
{
    QtGLWidget* v = window->view();

    // Hue 120 over the whole alpha ramp: alpha 255 gets hue 0, alpha 0 hue 120.
    editor->showPage(editor->hsv_remap_tab);
    editor->hsv_remap_tab->dial->setValue(120);
    editor->applyButton()->click();
    for (int x : {0, 1, 15, 31}) {
        const Rgba got = voxel(v->working, x, 3, 5);
        // Worked example: at x = 15, alpha is 135, so the hue is 120 / 255 * 120 = 56.5 degrees.
        const double hue = (255.0 - source(x, 3, 5).a) / 255.0 * 120.0;
        const QColor want = QColor::fromHsvF(float(hue / 360), 1, 1).toRgb();
        EXPECT_NEAR(got.r, want.red(), 1) << "x " << x;
        EXPECT_NEAR(got.g, want.green(), 1) << "x " << x;
        EXPECT_NEAR(got.b, want.blue(), 1) << "x " << x;
        EXPECT_EQ(got.a, source(x, 3, 5).a);
    }
    // The source alpha here is 255, giving hue 0, which is pure red at full saturation and value;
    // alpha is left as it was.
    EXPECT_EQ(voxel(v->working, 0, 0, 0), (Rgba{255, 0, 0, 255}));

    // Pure red scaled by alpha inside the window 100..200 only.
    editor->helpButton()->click();   // "Reload"
    EditorChoosers red;
    // The colour hook stands in for the colour picker, so rgb_button_event gets pure red without a
    // dialog.
    red.colour = [](const QColor&, QWidget*, const QString&) { return QColor(255, 0, 0); };
    ScopedEditorChoosers scope(red);
    QtRGBRemapWidget* rgb = editor->rgb_remap_tab;
    editor->showPage(rgb);
    rgb->rgb_button_event();
    rgb->minSlider->setValue(100);
    rgb->maxSlider->setValue(200);
    editor->applyButton()->click();
    EXPECT_TRUE(volume_is(v->working, [](Rgba c) {
        if (c.a < 100 || c.a > 200)
            return c;
        // 0.00390625 is 1/256, so alpha 200 gives int(200 / 256 * 255) = 199. The ramp's alpha
        // falls in 100..200 only for x = 7 (199) through x = 19 (103).
        return Rgba{int(c.a * 0.00390625 * 255), 0, 0, c.a};
    }));

    // Misc: RGB inversion by default.
    editor->helpButton()->click();
    editor->showPage(editor->misc_tab);
    editor->applyButton()->click();
    EXPECT_TRUE(volume_is(v->working, [](Rgba c) { return Rgba{255 - c.r, 255 - c.g, 255 - c.b, c.a}; }));
}
