// The main window's editor dialogs: created hidden, opened by their slots,
// reset by every load road, and wired to the view.

#include <QComboBox>
#include <QDropEvent>
#include <QMimeData>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>
#include <gtest/gtest.h>

#include "MainWindowDriver.h"
#include "QtBrightContWidget.h"
#include "QtFilterWidget.h"
#include "QtIsoSurfaceWidget.h"
#include "QtThresholdWidget.h"
#include "QtViewEditorDialogue.h"
#include "QtVolumeEditorDialogue.h"
#include "SyntheticVolumes.h"

namespace {

class MainWindowEditors : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QtMainWindow* window = nullptr;
    QString header;   // 10 x 10 x 10, one channel: grid 32 x 32 x 32

    void SetUp() override
    {
        header = dir.path() + "/small.dat";
        ASSERT_TRUE(write_raw_pair(header.toStdString(), 10, 10, 10, 1,
                                   make_synthetic_data(SyntheticKind::Gradient, 10, 10, 10, 1)));
    }
    void TearDown() override { delete window; }

    void open_window(const QString& startup = QString())
    {
        ASSERT_TRUE(open_main_window(window, startup));
    }

    void drop(const QString& file) { ASSERT_TRUE(drop_on_view(window->view(), file)) << file.toStdString(); }

    // Starts the window on a 10 x 10 x 10 full-colour noise volume, whose
    // bytes fall on both sides of any threshold window.
    void open_with_noise()
    {
        const QString noisy = dir.path() + "/noise.dat";
        ASSERT_TRUE(write_raw_pair(noisy.toStdString(), 10, 10, 10, 4,
                                   make_synthetic_data(SyntheticKind::Noise, 10, 10, 10, 4)));
        open_window(noisy);
        ASSERT_TRUE(wait_until([&] { return window->view()->loaded.has_voxels(); }));
    }

    // Moves the sliders of the three panels that a load resets.
    void disturb_tabs()
    {
        QtVolumeEditorDialogue* e = window->volume_editor;
        e->threshold_tab->min_control.slider->setValue(10);
        e->threshold_tab->max_control.slider->setValue(200);
        e->isovaluetab->value_control.slider->setValue(128);
        e->isovaluetab->quality_control.slider->setValue(25);
        e->filter_tab->size_control.slider->setValue(3);
        e->filter_tab->sigma_control.slider->setValue(30);
    }

    void expect_tabs_reset()
    {
        QtVolumeEditorDialogue* e = window->volume_editor;
        EXPECT_EQ(e->threshold_tab->min_value, 0);
        EXPECT_EQ(e->threshold_tab->max_value, 255);
        EXPECT_EQ(e->isovaluetab->iso_value, 0);
        EXPECT_EQ(e->isovaluetab->quality, 100);
        EXPECT_EQ(e->filter_tab->kernel_size, 1);
        EXPECT_FLOAT_EQ(e->filter_tab->sigma, 0.1f);
    }
};

} // namespace

TEST_F(MainWindowEditors, CreatedHiddenAndOpenedBySlot)
{
    open_window();
    QtVolumeEditorDialogue* e = window->volume_editor;
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->objectName(), "QtVolumeEditor");
    EXPECT_EQ(e->parent(), window);
    EXPECT_FALSE(e->isModal());
    EXPECT_FALSE(e->isVisible());
    QtViewEditorDialogue* ve = window->view_editor;
    ASSERT_NE(ve, nullptr);
    EXPECT_EQ(ve->objectName(), "QtViewEditor");
    EXPECT_EQ(ve->parent(), window);
    EXPECT_EQ(ve->tabWidget()->count(), 0);
    EXPECT_FALSE(ve->isVisible());

    window->volume_editor_event();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(e, 30000));
    EXPECT_FALSE(ve->isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    e->cancelButton()->click();
    EXPECT_FALSE(e->isVisible());
}

TEST_F(MainWindowEditors, EveryLoadRoadResetsTheVolumeEditor)
{
    // Command line: the first load of the run.
    open_window(header);
    ASSERT_TRUE(wait_until([&] { return window->view()->loaded.has_voxels(); }));
    {
        SCOPED_TRACE("command line");
        expect_tabs_reset();
    }

    // Drop.
    disturb_tabs();
    drop(header);   // loads once the drop event is done
    ASSERT_TRUE(wait_until([&] { return window->volume_editor->threshold_tab->min_value == 0; }));
    {
        SCOPED_TRACE("drop");
        expect_tabs_reset();
    }

    // Menu.
    disturb_tabs();
    {
        ModalDriver driver;
        driver.then(ModalDriver::choose_file(header));
        driver.then(ModalDriver::press("RGBA"));
        window->openraw_event();
        EXPECT_EQ(driver.dialogs.size(), 2u);
    }
    {
        SCOPED_TRACE("menu");
        expect_tabs_reset();
    }
    EXPECT_FALSE(window->volume_editor->isVisible());
}

// A person's road: load, open the volume editor, threshold 10..200 with
// Apply, then Undo. Every byte outside the window, alpha included, becomes 0.
TEST_F(MainWindowEditors, ThresholdApplyAndUndoThroughTheDialog)
{
    ASSERT_NO_FATAL_FAILURE(open_with_noise());
    QtGLWidget* v = window->view();
    const Volume before = v->working;
    std::vector<unsigned char> expected(before.voxels, before.voxels + before.byte_count());
    size_t zeroed = 0;
    for (unsigned char& b : expected)
        if (b < 10 || b > 200) {
            zeroed += b != 0;
            b = 0;
        }
    ASSERT_GT(zeroed, 1000u);   // the noise reaches both sides of the window

    window->volume_editor_event();
    QtVolumeEditorDialogue* e = window->volume_editor;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(e, 30000));
    e->showPage(e->threshold_tab);
    e->threshold_tab->min_control.slider->setValue(10);
    e->threshold_tab->max_control.slider->setValue(200);
    e->applyButton()->click();
    ASSERT_EQ(v->working.byte_count(), expected.size());
    EXPECT_EQ(std::vector<unsigned char>(v->working.voxels, v->working.voxels + expected.size()), expected);
    EXPECT_TRUE(same_voxels(v->backup, before));
    EXPECT_TRUE(same_voxels(v->loaded, before));

    e->defaultButton()->click();   // Undo
    EXPECT_TRUE(same_voxels(v->working, before));
    EXPECT_TRUE(e->isVisible());

    // Reload after another edit returns to the volume as loaded.
    e->applyButton()->click();
    e->helpButton()->click();
    EXPECT_TRUE(same_voxels(v->working, before));
    EXPECT_TRUE(same_voxels(v->backup, before));

    // Close commits; Undo then swaps two equal volumes.
    e->showPage(e->bricon_tab);
    e->bricon_tab->brightness_control.slider->setValue(150);
    e->applyButton()->click();
    const Volume brightened = v->working;
    EXPECT_FALSE(same_voxels(brightened, before));
    e->cancelButton()->click();
    EXPECT_FALSE(e->isVisible());
    EXPECT_TRUE(same_voxels(v->backup, brightened));
    window->volume_editor->undo_event();
    EXPECT_TRUE(same_voxels(v->working, brightened));
}

// Each Apply reaches its view slot: the slot first copies the working
// volume into the backup, so after a threshold the backup holds the
// thresholded volume once the next edit has run.
TEST_F(MainWindowEditors, EveryPanelSignalReachesTheView)
{
    ASSERT_NO_FATAL_FAILURE(open_with_noise());
    QtGLWidget* v = window->view();
    QtVolumeEditorDialogue* e = window->volume_editor;

    struct Case {
        const char* what;
        std::function<QWidget*()> prepare;   // returns the page to apply
    };
    const Case cases[] = {
        {"brightness and contrast", [&] { return e->bricon_tab; }},
        {"equalisation", [&] {
             e->bricon_tab->combo->setCurrentIndex(1);
             e->bricon_tab->bricon_combobox_event(1);
             return e->bricon_tab;
         }},
        {"stretching", [&] {
             e->bricon_tab->combo->setCurrentIndex(2);
             e->bricon_tab->bricon_combobox_event(2);
             return e->bricon_tab;
         }},
        {"gaussian", [&] {
             e->filter_tab->size_control.slider->setValue(1);
             return e->filter_tab;
         }},
        {"unsharp mask", [&] {
             e->filter_tab->combo->setCurrentIndex(1);
             e->filter_tab->filter_combobox_event(1);
             return e->filter_tab;
         }},
        {"sobel", [&] {
             e->filter_tab->filter_combobox_event(2);
             return e->filter_tab;
         }},
    };
    for (const Case& c : cases) {
        e->helpButton()->click();   // Reload
        e->showPage(e->threshold_tab);
        e->threshold_tab->min_control.slider->setValue(10);
        e->threshold_tab->max_control.slider->setValue(200);
        e->applyButton()->click();
        ASSERT_FALSE(same_voxels(v->working, v->loaded)) << c.what;
        const Volume thresholded = v->working;
        e->showPage(c.prepare());
        e->applyButton()->click();
        EXPECT_TRUE(same_voxels(v->backup, thresholded)) << c.what;
    }
}
