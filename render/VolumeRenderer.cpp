/*
 * Drives the OpenGL side of the volume view. initializeGL reserves fixed texture names, sets the
 * fixed-function state and loads entry points; when shaders exist, it also installs the shader
 * pair with default uniforms. resizeGL sets an orthographic projection, and paintGL clears the
 * buffers and draws either one scene or a stereo pair. draw_scene first draws the overlays under
 * the arcball transform, scaled to the grid's proportions, then the volume for the current render
 * mode inside the chosen clip set, then the screen overlays. The remaining methods set blend
 * equations, send shader toggles, and replace or compose the arcball rotation.
 */
#include "VolumeRenderer.h"

#include <algorithm>

#include <GL/gl.h>

#include "CoreHooks.h"
#include "Matrix4x4.h"
#include "Platform.h"
#include "Volume.h"

VolumeRenderer::VolumeRenderer()
{
    box_colour = QColor();
}

bool VolumeRenderer::has_volume() const
{
    return volume && volume->has_voxels();
}

bool VolumeRenderer::shaders_wanted() const
{
    // The shader pair is used only in the 3D-texture modes, when the loader found shaders and at
    // least one toggle is 1.
    return render_mode != RENDER_2D_TEXTURES && ext_loader.shaders_available
           && (lighting == 1 || tone == 1 || boundary == 1 || silhouette == 1);
}

void VolumeRenderer::scene_proportions(float out[3]) const
{
    out[0] = out[1] = out[2] = 1.0f;
    if (!has_volume())
        return;
    const int dims[3] = {volume->texwidth, volume->texheight, volume->texdepth};
    // Each axis is divided by the longest one; for example, a 256 x 128 x 64 grid gives 1, 0.5 and
    // 0.25.
    const int longest = std::max(dims[0], std::max(dims[1], dims[2]));
    for (int i = 0; i < 3; ++i)
        out[i] = float(dims[i]) / float(longest);
}

void VolumeRenderer::init()
{
    viewport_width = 512;
    viewport_height = 512;
    // These are the corners of a 256-unit cube centred on the origin, at plus or minus 128 on each
    // axis.
    static const float corners[8][3] = {{-1, 1, 1},  {1, 1, 1},  {-1, -1, 1},  {1, -1, 1},
                                        {-1, 1, -1}, {1, 1, -1}, {-1, -1, -1}, {1, -1, -1}};
    for (int i = 0; i < 8; ++i)
        cube_corners[i] = Vector(128 * corners[i][0], 128 * corners[i][1], 128 * corners[i][2]);
    zoom = 0;
    pan_x = pan_y = 0;
    volume_shown = 1;
    stereo = 0;
    meshes_shown = 1;
    render_mode = RENDER_3D_TEXTURE;
    bounding_box_shown = 0;
    arb2d_drag = 0;
    cursor_shown = 0;
    fps_shown = 0;
    axes_shown = 0;
    camera.set(Vector(0, 0, 400), Vector(0, 0, 0), Vector(0, 1, 0));
    clip_planes.build_planes(256);
    clip_planes_second.build_planes(256);
    arb2d_planes.build_planes(512);
    arb2d_planes.select_plane(0);
    arcball = ArcBall(512, 512);
    cursor_text = QStringLiteral("(0,0,0)");
    fonts.init();
    lines.fontList = &fonts;
    blend_mode = 1;
    frame_clock.start();
    frame_counter = 0;
    fps = 0;
    fps_text = QStringLiteral("?fps");
    bricks_built = 0;
    brick_texture = 0;   // a new context holds no names
    nominal_slice_count = 1;
    depth_power = 1;
}

void VolumeRenderer::load_gl_procs()
{
    tex_image_3d = reinterpret_cast<PFNGLTEXIMAGE3DPROC>(gl_proc_address("glTexImage3D"));
    tex_sub_image_3d = reinterpret_cast<PFNGLTEXSUBIMAGE3DPROC>(gl_proc_address("glTexSubImage3D"));
    blend_color = reinterpret_cast<PFNGLBLENDCOLORPROC>(gl_proc_address("glBlendColor"));
    if (!blend_color)
        blend_color = reinterpret_cast<PFNGLBLENDCOLORPROC>(gl_proc_address("glBlendColorEXT"));
    blend_equation = reinterpret_cast<PFNGLBLENDEQUATIONEXTPROC>(gl_proc_address("glBlendEquationEXT"));
    // If any of the four entry points is missing, the process ends with status 1.
    if (!tex_image_3d || !tex_sub_image_3d || !blend_color || !blend_equation)
        fatal_exit(1);
}

void VolumeRenderer::initializeGL()
{
    // The central window loads its slice images under these fixed names:
    // bind them before anything here generates names, so none hands them out.
    for (GLuint name : {997u, 998u, 999u})
        glBindTexture(GL_TEXTURE_2D, name);
    glBindTexture(GL_TEXTURE_2D, 0);
    // A new context (the view was reparented) holds none of the old names.
    xy_names.clear();
    xz_names.clear();
    yz_names.clear();

    GLint max_3d = 0;
    glGetIntegerv(GL_MAX_3D_TEXTURE_SIZE, &max_3d);
    // The hook returns a captured copy of the limit, so it can answer without querying the context
    // again.
    core_hooks().max_3d_texture_size = [max_3d] { return int(max_3d); };

    // init resets the view state first. load_gl_procs must come before set_blend_mode, because
    // without blend_equation that call only records the mode.
    init();
    load_gl_procs();
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_BLEND);
    set_blend_mode(blend_mode);
    glEnable(GL_LIGHT0);
    glEnable(GL_NORMALIZE);
    glDisable(GL_LIGHTING);
    // Slice planes are drawn in mode 1 from the first frame on.
    slice_plane_mode = 1;
    glLineWidth(2);
    glPointSize(10);
    ext_loader.load_GLextension();
    shader.loader = &ext_loader;
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!ext_loader.shaders_available)
        return;

    std::string vertex, fragment;
    shader.readShaderSource(QStringLiteral("Shaders/volumeall"), vertex, fragment);
    shader.install(vertex.c_str(), fragment.c_str());
    // Every shader toggle starts off, matching the uniforms sent next.
    lighting = tone = boundary = silhouette = 0;
    shader.use();
    shader.sendUniform1i("lighting", lighting);
    shader.sendUniform1i("tone", tone);
    shader.sendUniform1i("boundary", boundary);
    shader.sendUniform1i("silhoutte", silhouette);
    shader.sendUniform1i("toon", 0);
    shader.sendUniform1f("boundCont", 0.5f);
    shader.sendUniform1f("boundExp", 1.5f);
    shader.sendUniform1f("invMaxGrad", 1.0f);
    shader.sendUniform1f("silhCont", 0.25f);
    shader.sendUniform1f("silhExp", 0.005f);
    shader.sendUniform1f("toneCont", 0.5f);
    shader.sendUniform3f("warmCol", 0.3f, 0.3f, 0.0f);
    shader.sendUniform3f("coolCol", 0.0f, 0.0f, 0.8f);
    shader.sendUniform3f("toonCol", 0.8f, 0.3f, 0.3f);
    shader.unuse();
}

void VolumeRenderer::resizeGL(int width, int height)
{
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The box is 2 (256 + zoom) units across the window's shorter side and
    // wider along the longer one, so the picture keeps its proportions.
    if (zoom > -256 && width > 0 && height > 0) {
        const double s = 256.0 + zoom;
        const double sx = width > height ? s * width / height : s;
        const double sy = height > width ? s * height / width : s;
        glOrtho(-sx, sx, -sy, sy, -1024, 1024);
    }
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    arcball.set_bounds(float(width), float(height));
    viewport_width = width;
    viewport_height = height;
}

void VolumeRenderer::paintGL()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    if (stereo)
        draw_anaglyph();
    else
        draw_scene();
}

void VolumeRenderer::draw_scene()
{
    ++frames_drawn;
    const int clip_set = clip_planes.clip_set;
    // Clip set 0 picks the first plane set, 1 picks the second, and any other value picks none.
    const PlaneWidgetInCube* clipping = clip_set == 0 ? &clip_planes : clip_set == 1 ? &clip_planes_second : nullptr;

    float proportions[3];
    scene_proportions(proportions);
    glPushMatrix();
    glMultMatrixf(arcball.transform);
    // The 256-unit cube shown in the proportions of the texture grid: planes,
    // lines, cursor and meshes keep their cube coordinates.
    glScalef(proportions[0], proportions[1], proportions[2]);
    clip_planes.draw_outlines();
    // The planes are set while the arcball and proportion matrix is current, then disabled, so the
    // slice planes, lines, cursor and meshes below are drawn whole.
    if (clipping) {
        clipping->apply_clip_planes();
        clipping->disable_clip_planes();
    }
    if (slice_plane_mode != 0)
        draw_slice_planes(slice_plane_mode);
    if (bounding_box_shown)
        draw_bounding_box();
    // The bounding box and the cursor leave lighting on; lines keep their colours.
    glDisable(GL_LIGHTING);
    lines.draw();
    if (cursor_shown)
        draw_cursor();
    if (meshes_shown)
        draw_meshes();
    glPopMatrix();

    // Brick mode draws without the clip planes; the other modes enable the set that was applied
    // above, and only around the volume.
    const bool clip_volume = render_mode != RENDER_BRICKS && clipping;
    if (clip_volume)
        clipping->enable_clip_planes();
    glPushMatrix();
    if (volume_shown) {
        if (render_mode == RENDER_2D_TEXTURES)
            draw_2d_textures();
        else if (render_mode == 2 || render_mode == 3)
            draw_3d_texture();
        else if (render_mode == RENDER_BRICKS)
            draw_bricks();
    }
    glPopMatrix();
    if (clip_volume)
        clipping->disable_clip_planes();

    if (fps_shown)
        draw_fps();
    if (axes_shown)
        draw_axes();
}

void VolumeRenderer::set_blend_mode(int mode)
{
    blend_mode = mode;
    // The mode is recorded even before the entry points load; initializeGL sets it again once they
    // have.
    if (!blend_equation)
        return;
    switch (mode) {
    // Mode 1 blends with alpha. Modes 2 and 3 keep the per-channel maximum or minimum, and GL_MAX
    // and GL_MIN ignore the blend factors.
    case 1:
        blend_equation(GL_FUNC_ADD);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        break;
    case 2:
        blend_equation(GL_MAX);
        glBlendFunc(GL_SRC_COLOR, GL_DST_COLOR);
        break;
    case 3:
        blend_equation(GL_MIN);
        glBlendFunc(GL_SRC_COLOR, GL_DST_COLOR);
        break;
    // Any other mode leaves the blend state as it was.
    default:
        break;
    }
}

void VolumeRenderer::send_shader_toggles()
{
    // Nothing is sent when shaders are missing or in 2D-texture mode, where shaders_wanted never
    // activates the program.
    if (!ext_loader.shaders_available || render_mode == RENDER_2D_TEXTURES)
        return;
    shader.use();
    shader.sendUniform1i("lighting", lighting);
    shader.sendUniform1i("tone", tone);
    shader.sendUniform1i("boundary", boundary);
    shader.sendUniform1i("silhoutte", silhouette);
    shader.unuse();
}

void VolumeRenderer::set_view_angles(float a, float b, float c)
{
    Matrix4x4 r;
    r.set_rotation_euler(a, b, c);
    // This overwrites the whole arcball transform, then copies its 3 x 3 part, column-major, into
    // current_rotation so that the two agree.
    for (int i = 0; i < 16; ++i)
        arcball.transform[i] = r.m[i];
    for (int col = 0; col < 3; ++col)
        for (int row = 0; row < 3; ++row)
            arcball.current_rotation[3 * col + row] = r.m[4 * col + row];
}

void VolumeRenderer::rotate_view(float a, float b, float c)
{
    Matrix4x4 m;
    m.set_rotation_euler(a, b, c);
    float r[9];
    for (int col = 0; col < 3; ++col)
        for (int row = 0; row < 3; ++row)
            r[3 * col + row] = m.m[4 * col + row];
    // r is combined with current_rotation by matrix3_multiply, and the result is written into the
    // rotation part of the transform.
    matrix3_multiply(r, arcball.current_rotation);
    matrix4_set_rotation_keep_scale(arcball.transform, r);
}
