// The transfer-function editor wired into the main window on a loaded
// volume: histograms per channel click, curve and remap edits through the
// view, Close.
#include <QCheckBox>
#include <QTemporaryDir>

#include "MainWindowDriver.h"
#include "QtHistogram.h"
#include "QtTransferFunctionEditorDialogue.h"
#include "QtTransferFunctionWidget.h"
#include "SendMouse.h"
#include "SyntheticVolumes.h"
#include "VoxelRgba.h"

namespace {

constexpr int kSide = 32;   // data and grid alike

// Voxel (x, y, z): R 8x, G 4y, B 2z + 1, A 255 - 8x (an alpha ramp along x).
Rgba source(int x, int y, int z)
{
    return {8 * x, 4 * y, 2 * z + 1, 255 - 8 * x};
}

std::vector<unsigned char> source_bytes()
{
    std::vector<unsigned char> bytes;
    for (int z = 0; z < kSide; ++z)
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                const Rgba c = source(x, y, z);
                bytes.insert(bytes.end(), {static_cast<unsigned char>(c.r), static_cast<unsigned char>(c.g),
                                           static_cast<unsigned char>(c.b), static_cast<unsigned char>(c.a)});
            }
    return bytes;
}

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
        ASSERT_TRUE(wait_until([&] { return window->view()->backup.has_voxels(); }));
        editor = window->transfer_editor;
        tab = editor->transfertab;
        window->transfer_editor_event();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(editor));
    }
    void TearDown() override { delete window; }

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
        std::vector<int> want(256, 0);
        for (int z = 0; z < kSide; ++z)
            for (int y = 0; y < kSide; ++y)
                for (int x = 0; x < kSide; ++x)
                    ++want[row.value(source(x, y, z))];
        std::fill(editor->bins, editor->bins + 256, -1);
        box(row.box)->click();
        EXPECT_EQ(std::vector<int>(editor->bins, editor->bins + 256), want);
    }
}
