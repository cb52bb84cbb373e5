// The menus and the viewing slots behind them.
#include "QtMainWindow.h"

#include <QApplication>
#include <QColorDialog>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>

#include "Chooser.h"
#include "QtGLObjectWindow.h"
#include "QtGLWidget.h"
#include "QtSliceFrame.h"

namespace {

// Each menu is a child of the window, which owns and deletes it; its object name is the title as
// given, ampersand included, and `tear_off` decides whether it can be torn off.
QMenu* popup(QWidget* parent, const QString& name, bool tear_off)
{
    auto* menu = new QMenu(name, parent);
    menu->setObjectName(name);
    menu->setTearOffEnabled(tear_off);
    return menu;
}

// Check marks are set by the slots, so every marked item is checkable but
// belongs to no exclusive group.
QAction* checkable(QMenu* menu, const QString& text, bool checked)
{
    // The menu owns the new action; `checked` is only its starting mark, and a slot changes it
    // later.
    QAction* a = menu->addAction(text);
    a->setCheckable(true);
    a->setChecked(checked);
    return a;
}

// The colour dialog as the view's menus use it, starting at `start`; a
// cancelled dialog gives back `kept`, the colour that was there.
QColor choose_colour(QWidget* parent, const QColor& start, const QColor& kept)
{
    // `exec` blocks until the dialog closes, and `selectedColor` is read only when it was
    // accepted.
    QColorDialog dialog(start, parent);
    dialog.setObjectName("Choose a colour");
    return dialog.exec() == QDialog::Accepted ? dialog.selectedColor() : kept;
}

} // namespace

// Submenus are built before the menus that hold them, because `addMenu` adds the submenu's own
// action. The item arrays filled here are read without null checks by the set_ and toggle_ slots,
// so this must run before any of them.
void QtMainWindow::build_menus()
{
    // Import offers RAW and PNG only; the Woolz open slot has no item here.
    import_menu = popup(this, "Import", false);
    import_menu->addSeparator();
    import_menu->addAction("&RAW Volume", QKeySequence(Qt::CTRL | Qt::Key_R), this, &QtMainWindow::openraw_event);
    import_menu->addAction("&PNG Images", QKeySequence(Qt::CTRL | Qt::Key_P), this, &QtMainWindow::openImage_event);

    // Built but placed in no menu: its shortcuts stay inactive.
    save_menu = popup(this, "Save", false);
    save_menu->addSeparator();
    save_menu->addAction("&RAW Volume", QKeySequence(Qt::ALT | Qt::Key_R), this, &QtMainWindow::saveraw_event);
    save_menu->addAction("&PNG Image(s)", QKeySequence(Qt::ALT | Qt::Key_P), this, &QtMainWindow::saveImage_event);
    save_menu->addAction("&OBJ Surface", QKeySequence(Qt::ALT | Qt::Key_O), this, &QtMainWindow::saveobj_event);
    save_menu->addAction("&BMP FRAMES Movie", QKeySequence(Qt::ALT | Qt::Key_M), this,
                         &QtMainWindow::saveMovie_event);

    // Blend item i stands for blend mode i + 1, so item 0 ("Blend") is mode 1, which is also the
    // starting mark.
    blend_menu = popup(this, "Blend", true);
    blend_items[0] = checkable(blend_menu, "Blend", true);
    blend_items[1] = checkable(blend_menu, "Max Intensity", false);
    blend_items[2] = checkable(blend_menu, "Min Intensity", false);
    connect(blend_items[0], &QAction::triggered, this, &QtMainWindow::blend_mode1_event);
    connect(blend_items[1], &QAction::triggered, this, &QtMainWindow::blend_mode2_event);
    connect(blend_items[2], &QAction::triggered, this, &QtMainWindow::blend_mode3_event);

    // Only two render items exist; `render_items[2]` stays null, and `set_render_mode` touches
    // only the first two.
    render_menu = popup(this, "Rendering Mode", true);
    render_items[0] = checkable(render_menu, "2D Textures Maps", false);
    render_items[1] = checkable(render_menu, "3D Texture Map", true);
    connect(render_items[0], &QAction::triggered, this, &QtMainWindow::render0_event);
    connect(render_items[1], &QAction::triggered, this, &QtMainWindow::render1_event);

    // The shader items all start unchecked; `toggle_shader` sets each mark from its flag once that
    // flag is flipped.
    shader_menu = popup(this, "Shaders", true);
    const char* const shader_texts[4] = {"Lighting", "Tone Shading", "Boundaries", "Silhouttes"};
    using Slot = void (QtMainWindow::*)();
    // Slot i calls `toggle_shader(i)`, so this order must match the flag order in `toggle_shader`.
    const Slot shader_slots[4] = {&QtMainWindow::shader0_event, &QtMainWindow::shader1_event,
                                  &QtMainWindow::shader2_event, &QtMainWindow::shader3_event};
    for (int i = 0; i < 4; ++i) {
        shader_items[i] = checkable(shader_menu, shader_texts[i], false);
        connect(shader_items[i], &QAction::triggered, this, shader_slots[i]);
    }

    // Slice item i stands for slice mode i; Wireframe, mode 1, starts marked.
    slice_menu = popup(this, "Slices Mode", true);
    slice_items[0] = checkable(slice_menu, "Off", false);
    slice_items[1] = checkable(slice_menu, "Wireframe", true);
    slice_items[2] = checkable(slice_menu, "Solid Textures", false);
    slice_items[3] = checkable(slice_menu, "Alpha Masked Textures", false);
    connect(slice_items[0], &QAction::triggered, this, &QtMainWindow::slicemode0_event);
    connect(slice_items[1], &QAction::triggered, this, &QtMainWindow::slicemode1_event);
    connect(slice_items[2], &QAction::triggered, this, &QtMainWindow::slicemode2_event);
    connect(slice_items[3], &QAction::triggered, this, &QtMainWindow::slicemode3_event);

    file_menu = popup(this, "&File", false);
    file_menu->addSeparator();
    // `addMenu` returns the submenu's action, so the text and icon set here are what the File menu
    // shows; if fileopen.xpm cannot be loaded, the item has no icon.
    QAction* import_item = file_menu->addMenu(import_menu);
    import_item->setText("Import...");
    QPixmap open_icon;
    if (open_icon.load("fileopen.xpm"))
        import_item->setIcon(QIcon(open_icon));
    file_menu->addSeparator();
    file_menu->addAction("Exit", QKeySequence(Qt::CTRL | Qt::Key_Q), qApp, &QApplication::quit);

    viewfrom_menu = popup(this, "View From", true);
    viewfrom_menu->addAction("Front", this, &QtMainWindow::front_event);
    viewfrom_menu->addAction("Back", this, &QtMainWindow::back_event);
    viewfrom_menu->addAction("Left", this, &QtMainWindow::left_event);
    viewfrom_menu->addAction("Right", this, &QtMainWindow::right_event);
    viewfrom_menu->addAction("Top", this, &QtMainWindow::top_event);
    viewfrom_menu->addAction("Bottom", this, &QtMainWindow::bottom_event);

    // Viewing holds the render, slice and view-from submenus; the blend and shader menus are not
    // added to it.
    viewing_menu = popup(this, "&Viewing", true);
    viewing_menu->addMenu(render_menu);
    viewing_menu->addMenu(slice_menu);
    viewing_menu->addMenu(viewfrom_menu);
    viewing_menu->addAction("Background Colour", this, &QtMainWindow::custom_layout_event);
    viewing_menu->addSeparator();
    volume_item = checkable(viewing_menu, "Volume", true);
    connect(volume_item, &QAction::triggered, this, &QtMainWindow::togglevoxels_event);
    viewing_menu->addSeparator();

    tools_menu = popup(this, "&Tools", true);
    tools_menu->addAction("&Clipping Editor", QKeySequence(Qt::CTRL | Qt::Key_C), this,
                          &QtMainWindow::transform_editor_event);
    tools_menu->addSeparator();

    help_menu = popup(this, "&Help", false);
    help_menu->addAction("&About", QKeySequence(Qt::Key_F1), this, &QtMainWindow::about);

    // The order of `addMenu` calls is the left-to-right order in the bar.
    QMenuBar* bar = menuBar();
    bar->addMenu(file_menu);
    bar->addMenu(viewing_menu);
    bar->addMenu(tools_menu);
    bar->addSeparator();
    bar->addMenu(help_menu);
}

// The view is both scheduled for repaint and told to redraw, and then the main window repaints.
void QtMainWindow::redraw_all()
{
    view()->update();
    view()->redraw_event();
    update();
}

// Both marks are set from `mode`, so any mode other than 2D or 3D textures clears both. The
// textures are rebuilt for the new mode.
void QtMainWindow::set_render_mode(int mode)
{
    render_items[0]->setChecked(mode == RENDER_2D_TEXTURES);
    render_items[1]->setChecked(mode == RENDER_3D_TEXTURE);
    view()->renderer.render_mode = mode;
    view()->rebuild_textures();
}

void QtMainWindow::render0_event()
{
    set_render_mode(RENDER_2D_TEXTURES);
    redraw_all();
}

void QtMainWindow::render1_event()
{
    set_render_mode(RENDER_3D_TEXTURE);
    redraw_all();
}

void QtMainWindow::render2_event()
{
    set_render_mode(3);   // drawn like the 3D texture; no item is checked
    // The shader toggles are sent only when the GL context could be made current.
    if (view()->make_gl_current())
        view()->renderer.send_shader_toggles();
    redraw_all();
}

void QtMainWindow::render3_event()
{
    // The brick count is chosen first, so the texture rebuild inside `set_render_mode` uses it.
    pick_numb_bricks();
    set_render_mode(RENDER_BRICKS);
    redraw_all();
}

// The labels are brick totals, the cube of the count per axis: 2 gives 8, 4 gives 64, 8 gives 512,
// 16 gives 4096.
void QtMainWindow::pick_numb_bricks()
{
    // Closing the chooser without a button leaves two bricks per axis.
    view()->renderer.bricks_per_axis = 2;
    run_chooser(this, "Number of Bricks (Qt)", "channel_layout", QBoxLayout::LeftToRight,
                {{"8", [this] { brick2_event(); }},
                 {"64", [this] { brick4_event(); }},
                 {"512", [this] { brick8_event(); }},
                 {"4096", [this] { brick16_event(); }}},
                [this](QDialog* d) { brick_chooser = d; });
    // `brick_chooser` points at the dialog only while `run_chooser` runs; afterwards it is null
    // again.
    brick_chooser = nullptr;
    view()->update();
    update();
}

void QtMainWindow::brick2_event() { view()->renderer.bricks_per_axis = 2; }
void QtMainWindow::brick4_event() { view()->renderer.bricks_per_axis = 4; }
void QtMainWindow::brick8_event() { view()->renderer.bricks_per_axis = 8; }
void QtMainWindow::brick16_event() { view()->renderer.bricks_per_axis = 16; }

void QtMainWindow::set_blend_mode(int mode)
{
    // Only item `mode - 1` is marked: mode 2 marks "Max Intensity" alone, and a mode outside 1..3
    // clears all three.
    for (int i = 0; i < 3; ++i)
        blend_items[i]->setChecked(i + 1 == mode);
    // With a current GL context the mode goes through the renderer's setter; without one, only the
    // stored field changes.
    if (view()->make_gl_current())
        view()->renderer.set_blend_mode(mode);
    else
        view()->renderer.blend_mode = mode;
    redraw_all();
}

void QtMainWindow::blend_mode1_event() { set_blend_mode(1); }
void QtMainWindow::blend_mode2_event() { set_blend_mode(2); }
void QtMainWindow::blend_mode3_event() { set_blend_mode(3); }

void QtMainWindow::toggle_shader(int which)
{
    VolumeRenderer& r = view()->renderer;
    // The order lighting, tone, boundary, silhouette matches the shader items; `which` must be
    // 0..3 or this indexes past the array.
    int* toggles[4] = {&r.lighting, &r.tone, &r.boundary, &r.silhouette};
    int& t = *toggles[which];
    // `!` maps any nonzero flag to 0 and 0 to 1, so after one toggle the flag is always 0 or 1.
    t = !t;
    if (view()->make_gl_current())
        r.send_shader_toggles();
    // The mark follows the flag after the flip, not the item's own toggled state.
    shader_items[which]->setChecked(t != 0);
    redraw_all();
}

void QtMainWindow::shader0_event() { toggle_shader(0); }
void QtMainWindow::shader1_event() { toggle_shader(1); }
void QtMainWindow::shader2_event() { toggle_shader(2); }
void QtMainWindow::shader3_event() { toggle_shader(3); }

void QtMainWindow::set_slice_mode(int mode)
{
    // Only the item whose index equals `mode` is marked; the mode is also the renderer's
    // `slice_plane_mode` as is.
    for (int i = 0; i < 4; ++i)
        slice_items[i]->setChecked(i == mode);
    view()->renderer.slice_plane_mode = mode;
    // All three slice frames hide their crosshair in mode 0 (Off) and show it in every other mode;
    // the frames are then redrawn.
    for (QtSliceFrame* f : {central->xy_frame, central->xz_frame, central->yz_frame})
        f->crosshair = mode == 0 ? 0 : 1;
    central->frames_redraw_slot();
    redraw_all();
}

void QtMainWindow::slicemode0_event() { set_slice_mode(0); }
void QtMainWindow::slicemode1_event() { set_slice_mode(1); }
void QtMainWindow::slicemode2_event() { set_slice_mode(2); }
void QtMainWindow::slicemode3_event() { set_slice_mode(3); }

void QtMainWindow::set_view(float a, float b, float c)
{
    // The three angles go to the renderer as given; each named view is a fixed triple.
    view()->renderer.set_view_angles(a, b, c);
    view()->redraw_event();
}

// Opposite views differ by sign: front and back are ±90 in the second angle, left and right ±90 in
// the first; top is 180 in the second angle and bottom is all zeros.
void QtMainWindow::front_event() { set_view(0, 90, 0); }
void QtMainWindow::back_event() { set_view(0, -90, 0); }
void QtMainWindow::left_event() { set_view(90, 0, 0); }
void QtMainWindow::right_event() { set_view(-90, 0, 0); }
void QtMainWindow::top_event() { set_view(0, 180, 0); }
void QtMainWindow::bottom_event() { set_view(0, 0, 0); }

void QtMainWindow::custom_layout_event()
{
    // Cancel keeps the background as it was (it used to clear to black).
    view()->background = choose_colour(this, view()->background, view()->background);
    // The view is told to redraw even when the colour was not changed.
    view()->redraw_event();
    update();
}

void QtMainWindow::toggle(int& flag, QAction* item)
{
    // `flag` becomes 0 or 1; a null `item` leaves no mark to set, as for every toggle but the
    // volume one.
    flag = !flag;
    if (item)
        item->setChecked(flag != 0);
    redraw_all();
}

// Only the volume toggle has a menu item; the others flip their flag with no check mark shown.
void QtMainWindow::togglevoxels_event() { toggle(view()->renderer.volume_shown, volume_item); }
void QtMainWindow::togglestereo_event() { toggle(view()->renderer.stereo, nullptr); }
void QtMainWindow::togglesurfaces_event() { toggle(view()->renderer.meshes_shown, nullptr); }
void QtMainWindow::togglecursor_event() { toggle(view()->renderer.cursor_shown, nullptr); }
void QtMainWindow::togglefps_event() { toggle(view()->renderer.fps_shown, nullptr); }
void QtMainWindow::toggleaxis_event() { toggle(view()->renderer.axes_shown, nullptr); }
void QtMainWindow::toggleArb2d_event() { toggle(view()->renderer.arb2d_drag, nullptr); }
void QtMainWindow::togglemoveLOD_event() { toggle(view()->lod_while_moving, nullptr); }

void QtMainWindow::toggleBB_event()
{
    VolumeRenderer& r = view()->renderer;
    // The colour dialog opens only when the box becomes shown; hiding it keeps `box_colour`, and
    // cancelling the dialog keeps it as well.
    r.bounding_box_shown = !r.bounding_box_shown;
    // The dialog starts at the background colour, not at the box colour.
    if (r.bounding_box_shown == 1)
        r.box_colour = choose_colour(this, view()->background, r.box_colour);
    redraw_all();
}
