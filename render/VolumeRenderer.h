#pragma once

#include <functional>
#include <vector>

#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QString>

#include "ArcBall.h"
#include "Camera.h"
#include "FontList.h"
#include "GL_Ext_Loader.h"
#include "GL_ShaderObj.h"
#include "LineSegmentObject.h"
#include "Mesh.h"
#include "PlaneWidgetInCube.h"
#include "Vector.h"

class Volume;

enum RenderMode { RENDER_2D_TEXTURES = 1, RENDER_3D_TEXTURE = 2, RENDER_BRICKS = 4 };

// The transfer-function editor's histogram, as the renderer reaches it
// (render/ does not depend on the editors): 256 bins, the editor's
// TransferChannel (1 luminance, 2 intensity, 3 R, 4 G, 5 B, 6 A) and a
// request to redraw. No bins: no owner.
struct HistogramOwner {
    int* bins = nullptr;
    std::function<int()> channel;
    std::function<void()> redraw;
};

// The OpenGL rendering engine. The view forwards its initializeGL, resizeGL
// and paintGL here; its owners read and write the fields directly.
// Everything that touches OpenGL needs the view's context current.
class VolumeRenderer {
public:
    QColor box_colour;   // invalid (black) until the view sets one
    int bricks_built = 0;
    // Bricks drawn per frame, counted in drawing order; every brick of the
    // default 2 x 2 x 2, and every brick again after a build for a new count.
    int brick_draw_limit = 8;
    int bricks_per_axis = 2;
    PlaneWidgetInCube brick_box;
    std::vector<Vector> rotated_brick_centres;
    std::vector<int> brick_order;
    std::vector<int> empty_bricks;
    std::vector<Vector> brick_centres;
    std::vector<std::vector<unsigned char>> brick_voxels;
    int brick_count_per_axis = 0;                  // n of the last build
    int brick_size[3] = {0, 0, 0};                 // voxels along x, y, z of the last build
    float brick_world_size[3] = {0, 0, 0};         // world units along x, y, z (256 / n)
    GLuint brick_texture = 0;                      // the one 3D texture every brick is uploaded into
    HistogramOwner histogram_owner;
    int blend_mode = 1;
    QElapsedTimer frame_clock;
    int frame_counter = 0;
    QString fps_text = QStringLiteral("?fps");
    float fps = 0.0f;
    GL_Ext_Loader ext_loader;
    GL_ShaderObj shader;
    ArcBall arcball;
    QString cursor_text;
    Vector cursor_position = Vector(-128, -128, -128);
    Vector picked_voxel = Vector(0, 0, 0);
    FontList fonts;
    Volume* volume = nullptr;   // the working volume, not owned
    std::vector<Mesh> meshes;
    int viewport_width = 512;
    int viewport_height = 512;
    Vector cube_corners[8];
    std::vector<GLuint> xy_names;   // 2D stacks; 0 marks a slice without image
    std::vector<GLuint> xz_names;
    std::vector<GLuint> yz_names;
    float half_extents[6] = {0, 0, 0, 0, 0, 0};
    int depth_power = 1;
    float view_direction[3] = {0, 0, -1};
    int slice_count = 1;
    int nominal_slice_count = 1;
    // The 2D stacks draw every stack_stride-th slice (2 while the view is
    // dragged with reduced detail, else 1).
    int stack_stride = 1;
    Camera camera;
    float zoom = 0.0f;
    float pan_x = 0.0f;
    float pan_y = 0.0f;
    int slice_x = 0, slice_y = 0, slice_z = 0;
    int lighting = 0, tone = 0, boundary = 0, silhouette = 0;
    PlaneWidgetInCube clip_planes;
    PlaneWidgetInCube clip_planes_second;
    PlaneWidgetInCube arb2d_planes;
    LineSegmentObject lines;
    int volume_shown = 1;
    int stereo = 0;
    int render_mode = RENDER_3D_TEXTURE;
    int meshes_shown = 1;
    int bounding_box_shown = 0;
    int cursor_shown = 0;
    int fps_shown = 0;
    int axes_shown = 0;
    int arb2d_drag = 0;
    int slice_plane_mode = 0;

    // Scenes drawn so far (a stereo frame draws two).
    int frames_drawn = 0;
    // Internal format of the last 3D texture build: GL_RGBA8, or the
    // compressed format when the volume did not fit uncompressed; 0 before.
    int texture_3d_format = 0;

    // Entry points fetched by load_gl_procs.
    PFNGLTEXIMAGE3DPROC tex_image_3d = nullptr;
    PFNGLTEXSUBIMAGE3DPROC tex_sub_image_3d = nullptr;
    PFNGLBLENDCOLORPROC blend_color = nullptr;
    PFNGLBLENDEQUATIONEXTPROC blend_equation = nullptr;

    VolumeRenderer();
    ~VolumeRenderer() = default;
    VolumeRenderer(const VolumeRenderer&) = delete;
    VolumeRenderer& operator=(const VolumeRenderer&) = delete;

    void init();
    void initializeGL();
    void load_gl_procs();
    void resizeGL(int width, int height);
    void paintGL();
    void draw_scene();
    void set_blend_mode(int mode);
    void send_shader_toggles();
    void set_view_angles(float a, float b, float c);
    void rotate_view(float a, float b, float c);
    // Scale of each axis of the 256-unit cube on screen: the texture grid's
    // side over its longest side (1, 1, 1 without a volume), so that voxels
    // are cubes.
    void scene_proportions(float out[3]) const;

    // Textures and histogram. A call made while a build runs (from the
    // events its progress dialogs let through) only asks for another build
    // once the running one is done: the passes share their scratch memory.
    void load_textures();
    // Frees every texture the renderer uploaded; the context must be
    // current. For a view about to go: the 3D texture's image lives in the
    // default texture object, which Mesa kept past the view's context
    // (LeakSanitizer reported it at exit).
    void release_textures();
    void compute_histogram();
    static int next_power_of_two(int n);

    // Volume slicing.
    void draw_3d_texture();
    void draw_2d_textures();
    void draw_xy_stack(float dz);
    void draw_xz_stack(float dy);
    void draw_yz_stack(float dx);

    // Bricks (render mode 4).
    void init_3dTexture_bricks();
    void sort_bricks();
    void upload_brick(int b);
    void draw_bricks();

    // Overlays, stereo and frame grabbing.
    void draw_fps();
    void draw_cursor();
    void draw_axes();
    void draw_slice_planes(int mode);
    void draw_bounding_box();
    void draw_meshes();
    void draw_scale_bar();
    void draw_anaglyph();
    QImage grab_frame();

private:
    bool has_volume() const;
    bool shaders_wanted() const;
    void build_3d_texture();
    // Clamped, linearly filtered, rows packed: the 3D texture and every brick.
    static void set_3d_texture_parameters();
    // The state of a 3D-texture volume pass (lighting, texture, blending,
    // the blend mode and the shader pair when wanted); begin returns
    // whether the program was activated. End leaves the texture matrix
    // identity and the modelview current.
    bool begin_volume_pass();
    void end_volume_pass(bool shaded);
    void build_2d_stacks();
    static void delete_texture_names(const std::vector<GLuint>& names);
    static std::vector<GLuint> stack_names(std::vector<GLuint> old, int count, int width, int height);
    // Fills level 0 of slices k0..k1-1 of a stack, one after another, into
    // `scratch` (or finds them elsewhere) and returns where they start.
    using SliceFill = std::function<const unsigned char*(int k0, int k1, unsigned char* scratch)>;
    std::vector<GLuint> upload_stack(const QString& label, std::vector<GLuint> old_names, int count, int width,
                                     int height, const SliceFill& fill);
    std::vector<unsigned char> stack_scratch;   // runs of slices and their mipmaps, kept between builds
    bool building = false;
    bool build_again = false;
};

// The voxel's value under a TransferChannel selector, or -1 when the
// selector counts nothing.
int histogram_value(const unsigned char* rgba, int channel);

// Frames per second for `frames` frames in `ms` milliseconds; an interval
// of 0 ms counts as 1 ms.
float frame_rate(int frames, qint64 ms);

// "7.5fps" below 10 frames per second, "42fps" from 10 up.
QString frame_rate_text(float rate);
