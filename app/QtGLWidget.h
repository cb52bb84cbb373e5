#pragma once

#include <QColor>
#include <QOpenGLWidget>
#include <QString>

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
    // load_textures with the context current (nothing before it exists).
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
    CoreHooks replaced_hooks;
    bool hooks_installed = false;

    void request_draw();
    // Steps 4 to 6 of every edit: textures, slice views, redraw.
    void finish_edit();
    void finish_inversion(bool changed);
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
