#pragma once

#include <QColor>
#include <QOpenGLWidget>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

#include "CoreHooks.h"
#include "Filter3D.h"
#include "Floodfill.h"
#include "IsoSurface.h"
#include "Vector.h"
#include "VolDomain.h"
#include "VolIO.h"
#include "Volume.h"
#include "VolumeRenderer.h"

class ListDomain;
class QtDomainWidget;

// What a mouse move does.
enum MouseMode {
    MOUSE_NONE = -1,
    MOUSE_TRACKBALL = 0,   // left button
    MOUSE_CLIP_PLANE = 1,  // the clip-plane set
    MOUSE_ZOOM = 2,        // right button
    MOUSE_MIDDLE = 3,      // moves do nothing
    MOUSE_ARB2D = 4        // the Arb2d set
};

// The 3D view. It owns all volume state for the whole run (the loaded,
// working and backup volumes, the renderer and the volume engines) and
// draws only on request: see redraw_event.
class QtGLWidget : public QOpenGLWidget {
    Q_OBJECT
public:
    int startup_file = 0;        // 1: a volume named on the command line waits to be loaded
    int drawing = 0;             // while 1 every paint draws the scene (set during drags)
    float objective = 0;
    float magnification = 0;
    float base_pixel_size = 6.629355f;   // microns per voxel at scale, objective and magnification 1
    Vector last_mouse;
    QColor background;           // invalid until initializeGL
    Volume loaded;               // as read from the file
    Volume working;              // edited and shown
    Volume backup;               // one level of undo
    VolumeRenderer renderer;
    VolIO volio;
    IsoSurface isosurface;
    Floodfill floodfill;
    Filter3D filter;
    int lod_while_moving = 0;    // 1: left drags draw half the slices
    int clip_interaction = 0;    // 1: presses drag the current clipping plane
    int mouse_mode = MOUSE_NONE;

    explicit QtGLWidget(QWidget* parent = nullptr, const QString& name = QString());
    ~QtGLWidget() override;

    // The state part of initializeGL, without OpenGL.
    void reset_view_state();

    // Makes the view's context current for GL work outside the three GL
    // callbacks; false before the context exists.
    bool make_gl_current();
    // load_textures with the context current (nothing before it exists);
    // a 2D build holds the program under its progress box.
    void rebuild_textures();
    // The renderer's resizeGL at its stored viewport size, context current.
    void resize_projection();

    // Movies (QtGLWidgetMovie.cpp): each frame drawn at once and written as
    // "Movie/image<n + 100000>.bmp" under the working directory, numbered
    // from 0 across all the phases of a movie. A missing "Movie" directory
    // is made; when it cannot be, one line is printed and nothing written.
    // Angles in degrees.
    bool save_movie_frame(int n);   // false when no frame was written
    // angle = 0, step, ... up to max about axis 1 x, 2 y, 3 z, 4 x and y
    // together (any other: no turn), relative to the trackball's rotation.
    int movie_rotate(int axis, int max, int& counter, int step);
    void movie_rotY360();
    void movie_rotY720();
    void movie_rotY360rotX360();
    void movie_rotXY360();
    // The domains over the tissue, then the tissue fading out; a null list
    // fades the tissue alone. The list stays with the caller.
    void movie_domains(ListDomain* list);
    void movie_domains2(ListDomain* list);
    void movie_rotYXclip();
    void movie_sectionsXYZ();

signals:
    void arc_mode_signal();
    void dragndrop_signal(QString name);
    void frames_redraw_signal();
    void seedpoint_signal(int x, int y, int z, int r, int g, int b, int unused);
    void ffillinfo_signal(int count);
    void scale_signal(float objective, float magnification, float microns_per_voxel);
    void linesegment_sendinfo_signal(QString name, Vector colour, float length);
    void linesegment_add_signal(QString name, Vector colour, float length);
    void cancel_linesegment_signal();
    void start_linesegment_signal();
    void end_linesegment_signal();
    void add_domain_signal(VolDomain* domain);
    void add_domain_with_popup_signal(VolDomain* domain);
    void preview_domain_done_signal(VolDomain* domain);

public slots:
    void redraw_event();
    // Clicks in the slice views: ten ints (voxel x, y, z, colour r, g, b,
    // click cx, cy, label w, h).
    void pixelXY_slot(int x, int y, int z, int r, int g, int b, int cx, int cy, int w, int h);
    void pixelXZ_slot(int x, int y, int z, int r, int g, int b, int cx, int cy, int w, int h);
    void pixelYZ_slot(int x, int y, int z, int r, int g, int b, int cx, int cy, int w, int h);
    // The transfer-function editor's request: the renderer counts the
    // working volume for the editor's channel and has it redraw.
    void rebuild_histogram_slot();

    // ---- Volume edits, undo and reload (QtGLWidgetEdits.cpp) ----
    // Each edit backs the working volume up, changes its bytes, rebuilds the
    // textures, emits frames_redraw_signal and redraws; with no volume
    // loaded every one of them returns at once.
    void threshold_slot(int min, int max);          // bytes 0..255
    void thresholdmin_slot(int) {}
    void thresholdmax_slot(int) {}
    // 256 curve samples in the histogram view's pixel space (sample b's y is
    // the output for byte b), the pixmap size (not used), the margin in
    // pixels and a TransferChannel 1..6.
    void transfer_function_slot(std::vector<Vector> samples, float pixmap_size, float margin, int channel);
    // Mode 1 (RGB remap: colour 0..255) or 2 (HSV remap: hue in degrees),
    // over voxels whose alpha lies in min..max (0..255).
    void hsv_remap_slot(int mode, Vector colour, float hue, float min, float max);
    void rgb_invert_slot();
    void hsv_invert_slot();
    void i_convert_slot();
    void brightcontrast_slot(int brightness, int contrast);   // percent 0..200, 100 unchanged
    void clip_slot();
    void gaussian_slot(int size, float sigma);                // size and sigma in voxels
    void unsharp_slot(int size, float sigma, int brightness, int contrast);
    void sobel_slot();
    void auto_levels_slot();
    void auto_cont_slot();
    void reload_slot();        // working and backup := loaded
    void undo_slot();          // exchanges working and backup
    void close_slot();         // backup := working (commits the edits)
    void domainreset_slot();   // working := backup (drops fills and domain displays)

    // ---- Clipping planes (QtGLWidgetClipping.cpp) ----
    // They work without a volume.
    void cutplane_select_slot(int i);       // -1: none, clip interaction off
    void cutplane_invert_slot(int i);       // the clip-plane set's clip_set switch
    void cutplane_load_slot(QString file);  // ".slc"
    void cutplane_save_slot(QString file);
    void cutplane_showall_slot(int i);
    void cutplane_resetall_slot();
    void cutplane_resetcurrent_slot();

    // ---- Segmentation: flood fills, domains, iso-surface (QtGLWidgetSegmentation.cpp) ----
    // The fills take the colour (owned from here on) and copy the name at
    // once; they seed at the last picked voxel and paint the result over a
    // dimmed copy of the backup, which they leave alone.
    void ffill_seed_slot(int band, const char* name, Vector* colour);
    void ffill_seed_preview_slot(int band, const char* name, Vector* colour);
    void ffill_region_slot(int history_size, float tolerance, const char* name, Vector* colour);
    void ffill_region_preview_slot(int history_size, float tolerance, const char* name, Vector* colour);
    void ffill_depth_slot(int depth, const char* name, Vector* colour);          // depth in layers
    void ffill_depth_preview_slot(int depth, const char* name, Vector* colour);
    void ffill_gain_slot(int upper, int lower, double threshold, const char* name, Vector* colour);
    void ffill_gain_preview_slot(int upper, int lower, double threshold, const char* name, Vector* colour);
    void ffill_gainSeeded_slot(int upper, int lower, double threshold, const char* name, Vector* colour);
    void ffill_gainSeeded_preview_slot(int upper, int lower, double threshold, const char* name,
                                       Vector* colour);
    void ffill_labeler_slot();
    void ffill_labeler_preview_slot();
    void channel_choice_slot(int channel);   // Floodfill::FloodChannel 0..5
    // The list stays with its sender.
    void display_domains_and_tissue_slot(ListDomain* list, int opacity);   // opacity in percent
    void display_domains_slot(ListDomain* list);
    // ".lgd" domain-list files; every domain read goes out by add_domain_signal.
    void add_domains_from_file_slot(QString file, QtDomainWidget* unused);
    // The panel's list is replaced only when the file reads.
    void load_domains_slot(QString file, QtDomainWidget* panel);
    void save_domains_slot(QString file, ListDomain* list);
    // quality: cells per axis in percent of the texture width; iso: 1..256.
    void isosurface_slot(int quality, int iso);

    // ---- Measured lines and scale (QtGLWidgetMeasure.cpp) ----
    void linesegment_slot();
    void start_linesegment_slot(int index, QString name);
    void end_linesegment_slot();
    void del_line_slot(int i);
    void linesegment_getinfo_slot(int i);
    void linesegment_setinfo_slot(int i, QString name, Vector colour);   // colour 0..255
    void save_linesegments_slot(QString file);   // ".msr"
    void load_linesegments_slot(QString file);
    void objectives_slot(float objective);
    void magnifications_slot(float magnification);

public:
    // The edits on the working volume's bytes, without textures or signals.
    // apply_threshold and apply_transfer_function make the backup themselves.
    void apply_clipping();
    void apply_threshold(int min, int max);
    void apply_transfer_function(const std::vector<Vector>& samples, float pixmap_size, float margin, int channel);
    void apply_colour_remap(int mode, Vector colour, float hue, float min, float max);
    void convert_to_intensity();
    // False when the grid holds fewer than five voxels (nothing changed).
    bool apply_rgb_invert();
    bool apply_hsv_invert();
    // The Gaussian and Sobel slots without frames_redraw_signal.
    void apply_gaussian(int size, float sigma);
    void apply_sobel();

    void extract_isosurface(int quality, int iso);
    // cutplane_select_slot without the redraw.
    void select_cutplane(int i);
    // Microns per voxel: 6.629355 / (volume scale x objective x
    // magnification); 0 until all three are set (never infinite).
    float microns_per_voxel() const;
    // Length of a polyline of 256-unit-cube points in voxels of the working grid.
    float line_voxels(const std::vector<Vector>& points) const;

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;

    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent*) override {}
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // update() is asynchronous: the next paintGL consumes this request, so
    // a redraw asked for while `drawing` is 0 still draws exactly once.
    bool draw_pending = false;
    bool reduced_detail = false;   // a left press halved the detail; its release restores it
    CoreHooks replaced_hooks;
    bool hooks_installed = false;

    void request_draw();
    // Steps 4 to 6 of every edit: textures, slice views, redraw.
    void finish_edit();
    void finish_inversion(bool changed);
    // "Error Saving" in the main window's status bar for 2000 ms.
    void report_save_error();

    // The shared steps of every fill; `run` makes the domain from the engine.
    enum class FillSignal { Popup, Preview, PreviewWithMessage };
    void run_fill(const char* start_message, bool report_size, FillSignal signal, const char* name,
                  Vector* colour, const std::function<VolDomain*(Floodfill&, const char*, Vector*)>& run);
    // Emits add_domain_signal / ..._with_popup / preview_domain_done with the
    // domain, which passes to the receiver; with no receiver it is freed.
    void hand_over(void (QtGLWidget::*signal)(VolDomain*), std::unique_ptr<VolDomain> domain);
    // Reads a domain-list file for the working volume and hands its domains
    // over, after emptying `replace` when given; a file that ended early
    // gives the domains read before the fault, with a warning that counts
    // them; a file that gives none is refused with a warning and changes
    // nothing.
    void read_domains(const QString& file, QtDomainWidget* replace);
    bool any_side_one() const;
    // Backup and filter, skipping grids with a side of 1 (Sobel: no backup then).
    void gaussian_bytes(int size, float sigma);
    void sobel_bytes();
    // Draws the scene now into the widget's framebuffer.
    void draw_now();
    void show_domains(const ListDomain* list, int percent);
    void domain_movie(ListDomain* list, bool last_turn_about_x_and_y);
    void movie_viewport();
    void clip_sweep(int plane, int& counter);
    void section_sweep(int& slice, int size, int& counter);
    void pick(int orientation, int x, int y, int z, int r, int g, int b, int cx, int cy, int w, int h);
};
