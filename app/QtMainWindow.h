#pragma once

#include <functional>

#include <QMainWindow>
#include <QString>

class ListDomain;
class Volume;
class QAction;
class QDialog;
class WorkProgress;
class QLabel;
class QMenu;
class QStatusBar;
class QtGLObjectWindow;
class QtGLWidget;
class QtDomainEditorDialogue;
class QtMeasureEditorDialogue;
class QtTransferFunctionEditorDialogue;
class QtTransformEditorDialogue;
class QtViewEditorDialogue;
class QtVolumeEditorDialogue;

// The top-level window: the central window with the 3D view and the slice
// views, the menus, the status bar, the info dialog, the choosers and every
// connection between components. Only File, Viewing, Tools and Help are in
// the menu bar; the save, blend and shader menus are built but placed
// nowhere, and several slots are reached by no menu at all.
class QtMainWindow : public QMainWindow {
    Q_OBJECT
public:
    int stored_width = 988;
    int stored_height = 766;
    int image_source = 0;     // ImageSource of the last "Choose Slice" choice
    int channel_choice = 0;   // ChannelMode of the last "Load Channels" choice; 0 none

    QtGLObjectWindow* central = nullptr;
    // The editor dialogs, created hidden at start-up.
    QtTransferFunctionEditorDialogue* transfer_editor = nullptr;   // "QtTransferFunction"
    QtVolumeEditorDialogue* volume_editor = nullptr;               // "QtVolumeEditor"
    QtTransformEditorDialogue* transform_editor = nullptr;         // "QtTransformEditor", clipping
    QtMeasureEditorDialogue* measure_editor = nullptr;             // "QtMeasureEditor"
    QtDomainEditorDialogue* domain_editor = nullptr;               // "QtDomainEditor"; no menu item shows it
    QtViewEditorDialogue* view_editor = nullptr;                   // "QtViewEditor"; nothing shows it

    QDialog* movie_chooser = nullptr;     // the most recent chooser of each kind,
    QDialog* brick_chooser = nullptr;     // null once it has closed
    QDialog* channel_chooser = nullptr;
    QDialog* image_chooser = nullptr;

    QDialog* info_dialog = nullptr;
    QLabel* filename_label = nullptr;
    QLabel* position_label = nullptr;
    QLabel* resolution_label = nullptr;
    QLabel* datatype_label = nullptr;

    QMenu* file_menu = nullptr;
    QMenu* import_menu = nullptr;
    QMenu* save_menu = nullptr;
    QMenu* viewing_menu = nullptr;
    QMenu* viewfrom_menu = nullptr;
    QMenu* tools_menu = nullptr;
    QMenu* help_menu = nullptr;
    QMenu* blend_menu = nullptr;
    QMenu* render_menu = nullptr;
    QMenu* shader_menu = nullptr;
    QMenu* slice_menu = nullptr;
    QStatusBar* status = nullptr;

    // Items whose check marks the slots set; a toggle without an item has none.
    QAction* blend_items[3] = {};
    QAction* render_items[3] = {};    // the third render mode has no item
    QAction* shader_items[4] = {};
    QAction* slice_items[4] = {};
    QAction* volume_item = nullptr;

    // How a load makes its copies for Reload and Undo (`to = from`); a test
    // puts a copy here that runs out of memory.
    std::function<void(Volume& to, const Volume& from)> copy_volume;

    explicit QtMainWindow(QWidget* parent = nullptr);

    QtGLWidget* view() const;

signals:
    void redraw_event();
    void frames_redraw_signal();
    // A load is about to read its file: its chooser and file dialog are
    // gone from the screen.
    void load_begins_signal();

public slots:
    // Loading.
    void openraw_event();
    void openImage_event();
    void openwlz_event();
    void openImagechannelmsgbox_event();
    void openImageR_event();
    void openImageG_event();
    void openImageB_event();
    void openImageRGBA_event();
    void openImageI_event();
    void arc_mode_slot();
    void dragndrop_slot(QString name);

    // Saving, snapshots and movies.
    void saveraw_event();
    void saveobj_event();
    void saveImage_event();
    void saveImagemsgbox_event();
    void saveImageREN_event();
    void saveImageXY_event();
    void saveImageXZ_event();
    void saveImageYZ_event();
    void saveMovie_event();
    void saveMoviemsgbox_event();
    void movie_rotY360_event();
    void movie_rotY720_event();
    void movie_rotY360rotX360_event();
    void movie_rotXY360_event();
    void movie_rotYXclip_event();
    void movie_sectionsXYZ_event();
    void movie_domains_event();
    void movie_domains2_event();

    // Status, info and picking.
    void about();
    void setStatusBar(const QString&) {}
    void update_info_labels();
    void pixelXY_slot(int x, int y, int z, int r, int g, int b, int px, int py, int w, int h);
    void pixelXZ_slot(int x, int y, int z, int r, int g, int b, int px, int py, int w, int h);
    void pixelYZ_slot(int x, int y, int z, int r, int g, int b, int px, int py, int w, int h);

    // Viewing.
    void render0_event();
    void render1_event();
    void render2_event();
    void render3_event();
    void pick_numb_bricks();
    void brick2_event();
    void brick4_event();
    void brick8_event();
    void brick16_event();
    void blend_mode1_event();
    void blend_mode2_event();
    void blend_mode3_event();
    void shader0_event();
    void shader1_event();
    void shader2_event();
    void shader3_event();
    void slicemode0_event();
    void slicemode1_event();
    void slicemode2_event();
    void slicemode3_event();
    void front_event();
    void back_event();
    void left_event();
    void right_event();
    void top_event();
    void bottom_event();
    void custom_layout_event();
    void togglevoxels_event();
    void togglestereo_event();
    void togglesurfaces_event();
    void toggleBB_event();
    void togglecursor_event();
    void togglefps_event();
    void toggleaxis_event();
    void toggleArb2d_event();
    void togglemoveLOD_event();

    // Editors.
    void info_event();
    void transfer_editor_event();
    void volume_editor_event();
    void transform_editor_event();
    void measure_editor_event();
    void domain_editor_event();

protected:
    void resizeEvent(QResizeEvent*) override {}

private:
    void build_menus();
    void build_info_dialog();
    void make_histogram_owner();
    void make_connections();

    // The shared procedure of the three open commands.
    enum class OpenKind { Raw, Slices, Woolz };
    void open_volume(OpenKind kind);
    void load_failed(const QString& reason);
    void refresh_after_menu_load(WorkProgress& progress);
    void refresh_after_command_line_load(WorkProgress& progress);

    // "Done" then "Ready" for a file written, else "Error Saving".
    void report_save(bool written);
    ListDomain* movie_domain_list();

    void pixel_picked(int r, int g, int b);
    void set_render_mode(int mode);
    void set_blend_mode(int mode);
    void toggle_shader(int which);
    void set_slice_mode(int mode);
    void toggle(int& flag, QAction* item);
    void set_view(float a, float b, float c);
    void redraw_all();
};
