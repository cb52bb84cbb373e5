// The clipping and measure editors in the main window: created hidden,
// opened by Tools > Clipping Editor (Ctrl+C) and by the measure opener; a
// plane chosen in the editor and pushed with the mouse clips the picture;
// lines recorded in the slice views, listed, deleted, saved and loaded; the
// micron scale.
#include <QAction>
#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <gtest/gtest.h>

#include "MainWindowDriver.h"
#include "PixelChecks.h"
#include "QtCLippingWidget.h"
#include "EditorChoosers.h"
#include "QtMeasureEditorDialogue.h"
#include "QtMeasureWidget.h"
#include "QtScaleWidget.h"
#include "QtSliceFrame.h"
#include "QtTransformEditorDialogue.h"
#include "SendMouse.h"
#include "SliceImages.h"
#include "SyntheticVolumes.h"

namespace {

class EditorsInWindow : public ::testing::Test {
protected:
    QtMainWindow* window = nullptr;
    void SetUp() override
    {
        window = new QtMainWindow();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }
    void TearDown() override { delete window; }
};

} // namespace

TEST_F(EditorsInWindow, CreatedHiddenAndOpenedByTheirSlots)
{
    ASSERT_NE(window->transform_editor, nullptr);
    ASSERT_NE(window->measure_editor, nullptr);
    EXPECT_EQ(window->findChild<QtTransformEditorDialogue*>("QtTransformEditor"), window->transform_editor);
    EXPECT_EQ(window->findChild<QtMeasureEditorDialogue*>("QtMeasureEditor"), window->measure_editor);
    EXPECT_FALSE(window->transform_editor->isVisible());
    EXPECT_FALSE(window->measure_editor->isVisible());
    EXPECT_FALSE(window->transform_editor->isModal());
    EXPECT_FALSE(window->measure_editor->isModal());

    QAction* clipping = menu_item(window->tools_menu, "&Clipping Editor");
    ASSERT_NE(clipping, nullptr);
    EXPECT_EQ(clipping->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_C));
    clipping->trigger();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window->transform_editor));
    EXPECT_FALSE(window->measure_editor->isVisible());

    window->measure_editor_event();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window->measure_editor));
    window->measure_editor->cancelButton()->click();
    EXPECT_FALSE(window->measure_editor->isVisible());
}

namespace {

// The main window started on a 64 x 64 x 64 volume of opaque grey voxels,
// as if it was named on the command line.
class EditorsOnAVolume : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QtMainWindow* window = nullptr;
    QtGLWidget* view = nullptr;

    void SetUp() override
    {
        const QString header = dir.filePath("solid.dat");
        const std::vector<unsigned char> grey(std::size_t(64) * 64 * 64 * 4, 200);
        std::vector<unsigned char> data = grey;
        for (std::size_t i = 3; i < data.size(); i += 4)
            data[i] = 255;
        ASSERT_TRUE(write_raw_pair(header.toStdString(), 64, 64, 64, 4, data));
        ASSERT_TRUE(open_main_window(window, header));
        view = window->view();
        ASSERT_TRUE(wait_until([&] { return view->backup.has_voxels() && view->renderer.frames_drawn > 0; }));
        ASSERT_EQ(view->working.texwidth, 64);
    }
    void TearDown() override { delete window; }

    // The picture after the view has drawn once more.
    QImage frame()
    {
        view->redraw_event();
        return view->grabFramebuffer();
    }
};

// Pixels of `rect` that are not the view's background.
int drawn_pixels(const QImage& image, const QRect& rect, const QColor& background)
{
    const QRect r = rect.intersected(image.rect());
    return r.width() * r.height() - count_near(image, r, background, 2);
}

} // namespace

TEST_F(EditorsOnAVolume, CtrlCThenAPlaneDraggedInTheViewClipsThePicture)
{
    const QColor background = view->background;
    const QImage whole = frame();
    // The cube's extent on screen: the columns and rows that are drawn.
    QRect cube;
    for (int y = 0; y < whole.height(); ++y)
        for (int x = 0; x < whole.width(); ++x)
            if (!colour_near(whole.pixelColor(x, y), background, 2))
                cube |= QRect(x, y, 1, 1);
    ASSERT_GT(cube.width(), 100);
    ASSERT_GT(cube.height(), 100);
    // Inside the cube, away from its edges and from the plane's new place
    // (x = 28 of -128..128, 61% across): the part left of the plane and the
    // part behind it.
    const auto part = [&](double from, double to) {
        return QRect(cube.left() + int(cube.width() * from), cube.top() + cube.height() / 10,
                     int(cube.width() * (to - from)), cube.height() * 8 / 10);
    };
    const QRect kept = part(0.05, 0.5), behind = part(0.72, 0.95);
    const int kept_before = drawn_pixels(whole, kept, background);
    const int behind_before = drawn_pixels(whole, behind, background);
    ASSERT_GT(behind_before, behind.width() * behind.height() * 9 / 10);

    // Shortcuts act only in the active window; with no window manager under
    // Xvfb nothing activates it, so make it active directly.
    QAction* item = nullptr;
    for (QAction* a : window->tools_menu->actions())
        if (a->text() == "&Clipping Editor")
            item = a;
    ASSERT_NE(item, nullptr);
    QSignalSpy triggered(item, &QAction::triggered);
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(window->isActiveWindow());
    QTest::keyClick(window, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(triggered.count(), 1);
    QtTransformEditorDialogue* editor = window->transform_editor;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor, 30000));

    // "Cutting Plane 3" clicked: plane 2 (the face x = 128) is the one the
    // mouse now moves.
    QtCLippingWidget* tab = editor->cliptab;
    QTest::mouseClick(tab->planeButtons[2], Qt::LeftButton);
    PlaneWidgetInCube& planes = view->renderer.clip_planes;
    EXPECT_EQ(planes.current, 2);
    EXPECT_EQ(view->clip_interaction, 1);
    EXPECT_TRUE(tab->planeButtons[2]->isChecked());

    // A right drag of 200 pixels upwards in the view pushes the plane 100
    // units into the cube along its normal; what lies behind it goes.
    const QPoint middle(view->width() / 2, view->height() / 2);
    const int frames = view->renderer.frames_drawn;
    send_mouse(view, QEvent::MouseButtonPress, middle, Qt::RightButton, Qt::RightButton);
    send_mouse(view, QEvent::MouseMove, middle - QPoint(0, 100), Qt::NoButton, Qt::RightButton);
    send_mouse(view, QEvent::MouseMove, middle - QPoint(0, 200), Qt::NoButton, Qt::RightButton);
    send_mouse(view, QEvent::MouseButtonRelease, middle - QPoint(0, 200), Qt::RightButton, Qt::NoButton);
    ASSERT_TRUE(wait_until([&] { return view->renderer.frames_drawn > frames; }));
    EXPECT_NEAR(planes.planes[2].centre.x, 28, 1e-3);
    EXPECT_EQ(view->renderer.zoom, 0);   // the drag moved the plane, not the camera
    const QImage clipped = view->grabFramebuffer();
    // Only the outlines (slice planes, box) still cross the part behind it.
    EXPECT_LT(drawn_pixels(clipped, behind, background), behind_before / 10);
    EXPECT_EQ(drawn_pixels(clipped, kept, background), kept_before);

    // RESET CURRENT puts the plane back on its face: the cube is whole again.
    QTest::mouseClick(tab->resetCurrentButton, Qt::LeftButton);
    EXPECT_NEAR(planes.planes[2].centre.x, 128, 1e-3);
    const QImage reset = frame();
    EXPECT_EQ(drawn_pixels(reset, behind, background), behind_before);
    if (HasFailure()) {
        save_test_image(whole, ".whole");
        save_test_image(clipped, ".clipped");
        save_test_image(reset, ".reset");
    }
}

namespace {

using Names = std::vector<std::string>;

Names entries(const QtMeasureWidget* panel)
{
    Names v;
    for (int i = 0; i < panel->listBox->count(); ++i)
        v.push_back(panel->listBox->item(i)->text().toStdString());
    return v;
}

QColor swatch_of(const QtMeasureWidget* panel, int i)
{
    return panel->listBox->item(i)->icon().pixmap(10, 10).toImage().pixelColor(5, 5);
}

// Answers the line-segment properties box: `rename`, when given, is typed
// into the name field; then `button` is pressed. Counts the boxes.
struct PropertiesAnswer {
    QString button = "CANCEL";
    QString rename;
    int boxes = 0;
    QString length_text;   // the last box's length label
    ScopedEditorChoosers scoped{hooks()};

    EditorChoosers hooks()
    {
        EditorChoosers c;
        c.run_modal = [this](QDialog* box) {
            ++boxes;
            length_text = box->findChild<QLabel*>("length")->text();
            if (!rename.isEmpty())
                box->findChild<QLineEdit*>()->setText(rename);
            for (QPushButton* b : box->findChildren<QPushButton*>())
                if (b->text() == button)
                    b->click();
            return box->result();
        };
        return c;
    }
};

} // namespace

// The scale panel's clicks reach the view, whose answer the label shows:
// objective 0.63 and magnification 1 on a volume of scale 1 give
// 6.629355 / 0.63 microns per voxel.
TEST_F(EditorsOnAVolume, ScaleLabelForObjective063)
{
    ASSERT_EQ(view->volio.scale, 1.0f);
    window->measure_editor_event();
    QtScaleWidget* scale = window->measure_editor->scaletab;
    QTest::mouseClick(scale->magnificationsGroup->button(1), Qt::LeftButton);   // "1.0x"
    EXPECT_EQ(scale->infoLabel->text(), "Objective: 0 Magnification: 1 Micron/Voxels: 0");
    QTest::mouseClick(scale->objectivesGroup->button(1), Qt::LeftButton);   // "0.63x"
    EXPECT_EQ(scale->infoLabel->text(), "Objective: 0.63 Magnification: 1 Micron/Voxels: 10.5228");
    EXPECT_FLOAT_EQ(view->microns_per_voxel(), 6.629355f / 0.63f);
}

// A person's road through the measure panel: lines recorded by clicks in
// the XY slice view and ended by a right click there, named in the
// properties box, one deleted, all saved and loaded again. The list stays
// the view's lines throughout.
TEST_F(EditorsOnAVolume, MeasuredLinesStayTheViewsLines)
{
    window->measure_editor_event();
    QtMeasureEditorDialogue* editor = window->measure_editor;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor, 30000));
    QtScaleWidget* scale = editor->scaletab;
    QTest::mouseClick(scale->magnificationsGroup->button(1), Qt::LeftButton);   // "1.0x"
    QTest::mouseClick(scale->objectivesGroup->button(1), Qt::LeftButton);       // "0.63x"
    const float microns = 6.629355f / 0.63f;
    QtMeasureWidget* panel = editor->measuretab;
    const LineSegmentObject& lines = view->renderer.lines;

    // Image pixel (column, row) of the XY slice view, clicked.
    QtSliceFrame* xy = window->central->xy_frame;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(xy, 30000));
    const auto click_xy = [&](int column, int row) {
        const QRect shown = shown_image_rect(xy->width(), xy->height(), 64, 64);
        const QPoint at(shown.x() + int((column + 0.5) * shown.width() / 64),
                        shown.y() + int((row + 0.5) * shown.height() / 64));
        QTest::mouseClick(xy, Qt::LeftButton, Qt::NoModifier, at);
        EXPECT_EQ(view->renderer.picked_voxel.x, column);
        EXPECT_EQ(view->renderer.picked_voxel.y, row);
    };
    const auto names = [&] {
        Names v;
        for (const QString& n : lines.names)
            v.push_back(n.toStdString());
        return v;
    };
    const auto record = [&](PropertiesAnswer& answer, QPoint from, QPoint to) {
        QTest::mouseClick(panel->lineButton, Qt::LeftButton);
        ASSERT_TRUE(panel->lineButton->isChecked());
        ASSERT_EQ(lines.recording, 1);
        click_xy(from.x(), from.y());
        click_xy(to.x(), to.y());
        QTest::mouseClick(xy, Qt::RightButton, Qt::NoModifier, xy->rect().center());
        EXPECT_FALSE(panel->lineButton->isChecked());
        EXPECT_EQ(lines.recording, 0);
    };

    // (8, 8) to (40, 32): 40 voxels, to within the cursor's rounding.
    {
        PropertiesAnswer answer;
        answer.button = "OK";
        answer.rename = "femur";
        record(answer, QPoint(8, 8), QPoint(40, 32));
        ASSERT_EQ(answer.boxes, 1);
        ASSERT_EQ(lines.lines.size(), 1u);
        EXPECT_NEAR(lines.lengths[0], 40 * microns, 1.5f * microns);
        EXPECT_EQ(answer.length_text, QString::number(lines.lengths[0], 'g', 6) + " microns");
    }
    EXPECT_EQ(names(), Names{"femur"});
    EXPECT_EQ(entries(panel), names());
    for (int n = 1; n <= 2; ++n) {
        PropertiesAnswer answer;
        record(answer, QPoint(n, 2), QPoint(n + 10, 2));
        EXPECT_EQ(answer.boxes, 1);
    }
    EXPECT_EQ(names(), (Names{"femur", "line-segment 1", "line-segment 2"}));
    EXPECT_EQ(entries(panel), names());

    // The middle entry deleted, confirmed through the message hook.
    {
        EditorChoosers yes;
        yes.message = [](const MessageRequest&) { return QMessageBox::Yes; };
        ScopedEditorChoosers scoped(yes);
        panel->listBox->setCurrentRow(1);
        QTest::mouseClick(panel->deleteButton, Qt::LeftButton);
    }
    EXPECT_EQ(names(), (Names{"femur", "line-segment 2"}));
    EXPECT_EQ(entries(panel), names());

    // Saved under a name without an extension, then loaded: the file's two
    // lines join the two held.
    QString file_answer;
    EditorChoosers files;
    files.file = [&](const FileRequest&) { return file_answer; };
    ScopedEditorChoosers scoped(files);
    file_answer = dir.filePath("measured");
    QTest::mouseClick(panel->saveButton, Qt::LeftButton);
    ASSERT_TRUE(QFile::exists(dir.filePath("measured.msr")));
    file_answer = dir.filePath("measured.msr");
    QTest::mouseClick(panel->loadButton, Qt::LeftButton);
    EXPECT_EQ(names(), (Names{"femur", "line-segment 2", "femur", "line-segment 2"}));
    EXPECT_EQ(entries(panel), names());
    EXPECT_EQ(panel->itemCount, 4);
    ASSERT_EQ(lines.lengths.size(), 4u);
    for (int i = 0; i < 2; ++i)
        EXPECT_NEAR(lines.lengths[i + 2], lines.lengths[i], 1e-3f * lines.lengths[i]);
    for (int i = 0; i < 4; ++i) {
        const Vector& c = lines.colours[i];
        EXPECT_EQ(swatch_of(panel, i), QColor(int(c.x * 255 + 0.5f), int(c.y * 255 + 0.5f), int(c.z * 255 + 0.5f)))
            << i;
    }
}
