/*
 * Tests of the main window's menus and the slots behind them. Each menu is turned into one string
 * per item and compared with a table, and the menus reachable from the menu bar are counted. Other
 * tests press shortcuts, trigger items and check the renderer fields that follow, and answer modal
 * choosers through a ModalDriver queue. Each test gets a freshly created and shown window from the
 * fixture, which deletes it afterwards.
 */
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QtTest>
#include <gtest/gtest.h>

#include "MainWindowDriver.h"
#include "QtSliceFrame.h"
#include "TestVolume.h"

namespace {

// One line per item: "---" for a separator, else the text, then
// " [Shortcut]", " (x)" or " ( )" for a check mark, " > submenu".
std::vector<std::string> describe(const QMenu* menu)
{
    std::vector<std::string> lines;
    for (QAction* a : menu->actions()) {
        if (a->isSeparator()) {
            lines.push_back("---");
            continue;
        }
        // A submenu item is written as, for example, "Import... > Import": its text, then the
        // submenu's object name rather than its title.
        std::string s = a->text().toStdString();
        if (!a->shortcut().isEmpty())
            s += " [" + a->shortcut().toString().toStdString() + "]";
        if (a->isCheckable())
            s += a->isChecked() ? " (x)" : " ( )";
        if (a->menu())
            s += " > " + a->menu()->objectName().toStdString();
        lines.push_back(s);
    }
    return lines;
}

// Walks submenus depth first and collects every visited menu in the set, so the set's size counts
// distinct menus.
void collect_reachable(const QMenu* menu, std::set<const QMenu*>& out)
{
    out.insert(menu);
    for (QAction* a : menu->actions())
        if (a->menu())
            collect_reachable(a->menu(), out);
}

class MainWindowMenus : public ::testing::Test {
protected:
    QtMainWindow* window = nullptr;
    void SetUp() override
    {
        window = new QtMainWindow();
        window->show();
        // Waits up to 30 seconds for the window to be exposed; a failed ASSERT in SetUp stops the
        // test before its body runs.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window, 30000));
    }
    void TearDown() override
    {
        delete window;
        // Keeps the event loop running for a second after deletion, so that pending events are
        // handled before the next test creates a window.
        QTest::qWait(1000);
    }
};

TEST_F(MainWindowMenus, MenuBarMatchesTheMenuTable)
{
    std::vector<std::string> bar;
    for (QAction* a : window->menuBar()->actions())
        bar.push_back(a->isSeparator() ? "---" : a->text().toStdString());
    // The separator sits between Tools and Help.
    EXPECT_EQ(bar, (std::vector<std::string>{"&File", "&Viewing", "&Tools", "---", "&Help"}));

    struct Case {
        const QMenu* menu;
        bool tear_off;
        std::vector<std::string> items;
    } cases[] = {
        {window->file_menu, false, {"---", "Import... > Import", "---", "Exit [Ctrl+Q]"}},
        {window->import_menu, false, {"---", "&RAW Volume [Ctrl+R]", "&PNG Images [Ctrl+P]"}},
        {window->viewing_menu, true,
         {"Rendering Mode > Rendering Mode", "Slices Mode > Slices Mode", "View From > View From",
          "Background Colour", "---", "Volume (x)", "---"}},
        {window->render_menu, true, {"2D Textures Maps ( )", "3D Texture Map (x)"}},
        {window->slice_menu, true, {"Off ( )", "Wireframe (x)", "Solid Textures ( )", "Alpha Masked Textures ( )"}},
        {window->viewfrom_menu, true, {"Front", "Back", "Left", "Right", "Top", "Bottom"}},
        {window->tools_menu, true, {"&Clipping Editor [Ctrl+C]", "---"}},
        {window->help_menu, false, {"&About [F1]"}},
        {window->save_menu, false,
         {"---", "&RAW Volume [Alt+R]", "&PNG Image(s) [Alt+P]", "&OBJ Surface [Alt+O]", "&BMP FRAMES Movie [Alt+M]"}},
        {window->blend_menu, true, {"Blend (x)", "Max Intensity ( )", "Min Intensity ( )"}},
        {window->shader_menu, true, {"Lighting ( )", "Tone Shading ( )", "Boundaries ( )", "Silhouttes ( )"}},
    };
    // Stops at the first null menu, because the checks below dereference it; each failure message
    // names the menu by its object name.
    for (const Case& c : cases) {
        ASSERT_NE(c.menu, nullptr);
        EXPECT_EQ(describe(c.menu), c.items) << c.menu->objectName().toStdString();
        EXPECT_EQ(c.menu->isTearOffEnabled(), c.tear_off) << c.menu->objectName().toStdString();
    }

    // The save, blend and shader menus hang nowhere.
    std::set<const QMenu*> reachable;
    for (QAction* a : window->menuBar()->actions())
        if (a->menu())
            collect_reachable(a->menu(), reachable);
    EXPECT_EQ(reachable.count(window->save_menu), 0u);
    EXPECT_EQ(reachable.count(window->blend_menu), 0u);
    EXPECT_EQ(reachable.count(window->shader_menu), 0u);
    // Eight menus are reached: File, Import, Viewing, its three submenus, Tools and Help. These
    // are the eleven table entries minus the three unplaced ones.
    EXPECT_EQ(reachable.size(), 8u);
}

TEST_F(MainWindowMenus, OnlyShortcutsOfPlacedMenusAct)
{
    // Shortcuts act only in the active window. Xvfb has no window manager
    // to activate it, so make it the application's active window directly.
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(window->isActiveWindow());
    // One spy per non-separator save action; their Alt shortcuts must fire nothing while the menu
    // is not placed anywhere.
    std::vector<std::unique_ptr<QSignalSpy>> unplaced;
    for (QAction* a : window->save_menu->actions())
        if (!a->isSeparator())
            unplaced.push_back(std::make_unique<QSignalSpy>(a, &QAction::triggered));
    for (Qt::Key k : {Qt::Key_R, Qt::Key_P, Qt::Key_O, Qt::Key_M})
        QTest::keyClick(window, k, Qt::AltModifier);
    // Handles any queued events, so that a late trigger would still be counted.
    QApplication::processEvents();
    for (auto& spy : unplaced)
        EXPECT_EQ(spy->count(), 0);

    // Ctrl+R of the placed Import menu does open the file dialog.
    StatusLog log(window->status);
    ModalDriver driver;
    // Queues a cancel for the file dialog that Ctrl+R opens; with no file name the load reports an
    // error and leaves no volume.
    driver.then(ModalDriver::cancel());
    QTest::keyClick(window, Qt::Key_R, Qt::ControlModifier);
    // Exactly one modal dialog appeared, showing that the shortcut reached the Import item.
    ASSERT_EQ(driver.dialogs.size(), 1u);
    EXPECT_EQ(log.messages,
              (std::vector<QString>{"Loading RAW Volume...", "Error Loading, No Filename!"}));
    EXPECT_EQ(window->view()->working.file_type, VOLUME_NONE);
}

// Check marks are set by the slots: one item in each group, none for the
// render mode without an item, and the renderer follows.
TEST_F(MainWindowMenus, SlotsSetChecksAndRendererState)
{
    QtGLWidget* v = window->view();
    // Builds one character per item, 'x' when checked and '.' when not; with the second of two
    // render items checked it gives ".x".
    auto checks = [](QAction* const* items, int n) {
        std::string s;
        for (int i = 0; i < n; ++i)
            s += items[i]->isChecked() ? 'x' : '.';
        return s;
    };

    window->render_items[0]->trigger();
    EXPECT_EQ(checks(window->render_items, 2), "x.");
    EXPECT_EQ(v->renderer.render_mode, RENDER_2D_TEXTURES);
    // Mode 3 has no menu item, so neither render item stays checked.
    window->render2_event();
    EXPECT_EQ(checks(window->render_items, 2), "..");
    EXPECT_EQ(v->renderer.render_mode, 3);
    window->render_items[1]->trigger();
    EXPECT_EQ(checks(window->render_items, 2), ".x");

    window->blend_items[2]->trigger();
    EXPECT_EQ(checks(window->blend_items, 3), "..x");
    EXPECT_EQ(v->renderer.blend_mode, 3);
    window->blend_items[2]->trigger();   // choosing it again keeps it checked
    EXPECT_EQ(checks(window->blend_items, 3), "..x");

    window->shader_items[1]->trigger();
    EXPECT_EQ(checks(window->shader_items, 4), ".x..");
    EXPECT_EQ(v->renderer.tone, 1);
    // Clears every shader mark, including the one set just above.
    window->shader1_event();
    EXPECT_EQ(checks(window->shader_items, 4), "....");

    window->slice_items[0]->trigger();
    EXPECT_EQ(checks(window->slice_items, 4), "x...");
    EXPECT_EQ(v->renderer.slice_plane_mode, 0);
    // With slice mode Off, all three slice frames hide the crosshair; Solid Textures below sets it
    // to 1 on each.
    for (QtSliceFrame* f : {window->central->xy_frame, window->central->xz_frame, window->central->yz_frame})
        EXPECT_EQ(f->crosshair, 0);
    window->slice_items[2]->trigger();
    EXPECT_EQ(checks(window->slice_items, 4), "..x.");
    for (QtSliceFrame* f : {window->central->xy_frame, window->central->xz_frame, window->central->yz_frame})
        EXPECT_EQ(f->crosshair, 1);

    // The volume item starts checked, as the menu table shows, so one trigger unchecks it and
    // hides the volume.
    window->volume_item->trigger();
    EXPECT_FALSE(window->volume_item->isChecked());
    EXPECT_EQ(v->renderer.volume_shown, 0);
    window->togglemoveLOD_event();
    EXPECT_EQ(v->lod_while_moving, 1);
}

TEST_F(MainWindowMenus, ChoosersAndColourDialogs)
{
    QtGLWidget* v = window->view();
    ModalDriver driver;

    // Closing the brick chooser leaves two bricks per axis; "512" gives 8.
    v->renderer.bricks_per_axis = 16;
    // The chooser is closed without a choice, and two bricks per axis are expected even though the
    // field was set to 16 first.
    driver.then(ModalDriver::cancel());
    window->pick_numb_bricks();
    EXPECT_EQ(v->renderer.bricks_per_axis, 2);
    driver.then(ModalDriver::press("512"));
    window->pick_numb_bricks();
    EXPECT_EQ(v->renderer.bricks_per_axis, 8);
    // The chooser pointer is cleared once the chooser has been answered.
    EXPECT_EQ(window->brick_chooser, nullptr);

    // The brick mode cuts the working volume into the chosen bricks, every one drawn.
    Volume cube = make_volume(32, 32, 32);
    // Fills every voxel with a nonzero value.
    std::fill(cube.voxels, cube.voxels + cube.byte_count(), 0x80);
    v->working = cube;
    driver.then(ModalDriver::press("64"));
    window->render3_event();
    EXPECT_EQ(v->renderer.render_mode, RENDER_BRICKS);
    EXPECT_FALSE(window->render_items[0]->isChecked() || window->render_items[1]->isChecked());
    // For a 32-voxel cube cut into 64 bricks, 64 = 4 cubed gives four bricks per axis, each 32 / 4
    // = 8 voxels wide.
    EXPECT_EQ(v->renderer.brick_centres.size(), 64u);
    EXPECT_EQ(v->renderer.brick_size[0], 8);
    EXPECT_EQ(v->renderer.brick_draw_limit, 64);

    // The channel chooser's buttons, in their order; closing stores nothing.
    QStringList order;
    // Records the button texts in layout order before answering "G", so the order and the stored
    // channel are checked from a single opening.
    driver.then([&order](QWidget* w) {
        for (QPushButton* b : w->findChildren<QPushButton*>())
            order << b->text();
        ModalDriver::press("G")(w);
    });
    window->openImagechannelmsgbox_event();
    EXPECT_EQ(order, (QStringList{"RGBA", "R", "G", "B"}));
    EXPECT_EQ(window->channel_choice, CHANNEL_GREEN);
    // Resets the choice to 0 so the test can tell that the cancelled chooser stored nothing.
    window->channel_choice = 0;
    driver.then(ModalDriver::cancel());
    window->openImagechannelmsgbox_event();
    EXPECT_EQ(window->channel_choice, 0);

    // A cancelled background dialog stores an invalid colour.
    driver.then(ModalDriver::cancel());
    window->custom_layout_event();
    EXPECT_FALSE(v->background.isValid());

    // The box colour dialog opens only when the box is switched on.
    const size_t seen = driver.dialogs.size();
    v->background = QColor(1, 2, 3);
    driver.then([](QWidget* w) {
        EXPECT_EQ(w->objectName(), "Choose a colour");
        static_cast<QDialog*>(w)->accept();
    });
    window->toggleBB_event();
    EXPECT_EQ(v->renderer.bounding_box_shown, 1);
    EXPECT_EQ(v->renderer.box_colour, QColor(1, 2, 3));   // started at the background colour
    window->toggleBB_event();
    EXPECT_EQ(v->renderer.bounding_box_shown, 0);
    EXPECT_EQ(driver.dialogs.size(), seen + 1);
}

TEST_F(MainWindowMenus, StartsAtTheStoredSizeWithInfoDialog)
{
    EXPECT_EQ(window->size(), QSize(988, 766));
    EXPECT_EQ(window->objectName(), "example application main window");
    EXPECT_TRUE(window->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_EQ(window->status->objectName(), "status");
    EXPECT_EQ(window->info_dialog->objectName(), "Info");
    EXPECT_FALSE(window->info_dialog->isVisible());
    EXPECT_EQ(window->position_label->text(), "Position: x=0 y=0 z=0 \t Colour: r=0 g=0 b=0");
    window->view()->renderer.picked_voxel = Vector(12.5f, 3, 1234567);
    // Only the colour 10, 20, 30 comes from the signal; the position comes from the renderer's
    // picked voxel, and 1234567 is printed with six significant digits as 1.23457e+06.
    emit window->central->xz_frame->pixel_signal(0, 0, 0, 10, 20, 30, 0, 0, 0, 0);
    EXPECT_EQ(window->position_label->text(), "Position: x=12.5 y=3 z=1.23457e+06\t Colour: r=10 g=20 b=30");
}

} // namespace
