/*
 * Builds the central view: a framed 3D volume view beside three slice panes (XY, XZ, YZ), each
 * with a vertical slider and a number label. A slider's value change goes through show_slice,
 * which records the index in the renderer and in every slice frame, extracts the plane into an
 * RGBA buffer, uploads it as a mipmapped GL texture and converts it into that pane's pixmap.
 * init_slices sizes the buffers and sliders from the working volume. The remaining slots redraw
 * all panes, save a picture as PNG and set the renderer's field of view and slice count.
 */
#include "QtGLObjectWindow.h"

#include <utility>

#include <QBoxLayout>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QSlider>

#include <GL/glu.h>

#include "QtGLWidget.h"
#include "QtSliceFrame.h"
#include "SaveFileCommit.h"

namespace {

// Starts with the single value 0; init_slices sets the real maximum, ticks and middle value once a
// volume is present.
QSlider* make_slice_slider(QWidget* parent, const char* name)
{
    auto* slider = new QSlider(Qt::Vertical, parent);
    slider->setObjectName(QString::fromLatin1(name));
    slider->setRange(0, 0);
    slider->setPageStep(1);
    slider->setValue(0);
    slider->setTickPosition(QSlider::TicksLeft);
    slider->setTracking(true);
    return slider;
}

QLabel* make_number_label(QWidget* parent)
{
    auto* label = new QLabel(QStringLiteral("   0"), parent);
    label->setFont(QFont(QStringLiteral("System"), 12, QFont::Normal));
    return label;
}

// Names the layout, gives it no margin and 5 pixels between items, and returns it so it can be
// created and set up in one expression.
template <class Layout>
Layout* spaced(Layout* layout, const char* name)
{
    layout->setObjectName(QString::fromLatin1(name));
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    return layout;
}

// Texture names of the slice planes, by SliceOrientation.
const GLuint slice_texture_names[3] = {997, 998, 999};
const char* const slice_error_texts[3] = {"ERROR: makeXYPixmap()", "ERROR: makeXZPixmap()", "ERROR: makeYZPixmap()"};

} // namespace

QtGLObjectWindow::QtGLObjectWindow(QWidget* parent, const QString& name) : QWidget(parent)
{
    setObjectName(name);

    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("glvoxelframe"));
    frame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    frame->setLineWidth(2);
    auto* flayout1 = new QHBoxLayout(frame);
    flayout1->setObjectName(QStringLiteral("flayout1"));
    flayout1->setContentsMargins(0, 0, 0, 0);
    view = new QtGLWidget(frame, QStringLiteral("glvoxel"));
    flayout1->addWidget(view);

    auto* blayout_main = spaced(new QVBoxLayout, "blayout_main");
    blayout_main->addWidget(frame);

    xy_frame = new QtSliceFrame(this, QStringLiteral("xylb"));
    xy_frame->orientation = SLICE_XY;
    // Slider names give the axis they move along: zsl picks the z index of the XY plane, ysl that
    // of XZ, xsl that of YZ.
    xy_slider = make_slice_slider(this, "zsl");
    xy_label = make_number_label(this);
    xz_frame = new QtSliceFrame(this, QStringLiteral("xzlb"));
    xz_frame->orientation = SLICE_XZ;
    xz_slider = make_slice_slider(this, "ysl");
    xz_label = make_number_label(this);
    yz_frame = new QtSliceFrame(this, QStringLiteral("yzlb"));
    yz_frame->orientation = SLICE_YZ;
    yz_slider = make_slice_slider(this, "xsl");
    yz_label = make_number_label(this);
    // Connected before init_slices runs, so its setValue calls already draw the slices.
    connect(xy_slider, &QSlider::valueChanged, this, &QtGLObjectWindow::makeXYPixmapEvent);
    connect(xz_slider, &QSlider::valueChanged, this, &QtGLObjectWindow::makeXZPixmapEvent);
    connect(yz_slider, &QSlider::valueChanged, this, &QtGLObjectWindow::makeYZPixmapEvent);

    auto* slices_layout = spaced(new QVBoxLayout, "slices_layout");
    const struct {
        QtSliceFrame* frame;
        QSlider* slider;
        QLabel* label;
        const char* slider_layout;
        const char* row_layout;
    } rows[] = {{xy_frame, xy_slider, xy_label, "slider_xy_layout", "slicexy_layout"},
                {xz_frame, xz_slider, xz_label, "slider_xz_layout", "slicexz_layout"},
                {yz_frame, yz_slider, yz_label, "slider_yz_layout", "sliceyz_layout"}};
    for (const auto& row : rows) {
        auto* slider_layout = spaced(new QVBoxLayout, row.slider_layout);
        slider_layout->addWidget(row.slider);
        slider_layout->addWidget(row.label);
        auto* row_layout = spaced(new QHBoxLayout, row.row_layout);
        row_layout->addWidget(row.frame, 1);
        row_layout->addLayout(slider_layout, 1);
        slices_layout->addLayout(row_layout, 1);
    }

    auto* blayout = spaced(new QHBoxLayout(this), "blayout");
    blayout->addLayout(blayout_main, 2);
    blayout->addLayout(slices_layout, 1);

    // Keys typed anywhere in the central window reach the 3D view.
    setFocusProxy(view);

    init_slices();
}

bool QtGLObjectWindow::has_slices() const
{
    const Volume& v = view->working;
    // A volume one voxel thick on any axis has no slices to show, and the slots below then do
    // nothing.
    return v.has_voxels() && v.texwidth != 1 && v.texheight != 1 && v.texdepth != 1;
}

void QtGLObjectWindow::init_slices()
{
    const Volume& v = view->working;
    const int W = v.texwidth, H = v.texheight, D = v.texdepth;
    // Returns with no voxels, or for a single XY plane (width and height set, depth 1); other
    // shapes size their panes.
    if (!v.has_voxels() || (W != 0 && H != 0 && D == 1))
        return;

    // Each value change shows that plane's slice at once.
    const struct {
        int orientation;
        std::vector<unsigned char>* buffer;
        QSlider* slider;
        int count;
    } planes[] = {{SLICE_XY, &xy_buffer, xy_slider, D}, {SLICE_XZ, &xz_buffer, xz_slider, H},
                  {SLICE_YZ, &yz_buffer, yz_slider, W}};
    // Each plane's slider runs over the planes along its own axis (depth for XY, height for XZ,
    // width for YZ); with D 64 that is maximum 63, a tick every 8 and value 32.
    for (const auto& p : planes) {
        const SliceSize size = slice_size(v, p.orientation);
        // Four bytes (R, G, B, A) per pixel: a 64 by 32 slice needs 8192 bytes, zero-filled before
        // any slice is drawn.
        p.buffer->assign(std::size_t(size.width) * std::size_t(size.height) * 4, 0);
        p.slider->setMaximum(p.count - 1);
        // Below 8 planes the interval is 0, which leaves QSlider to space ticks by its own steps.
        p.slider->setTickInterval(p.count / 8);
        p.slider->setValue(p.count / 2);
        p.slider->setTracking(true);
        // setValue emits only when the value changes; this records the middle index even when it
        // does not.
        set_slice_index(p.orientation, p.count / 2);
    }
}

void QtGLObjectWindow::set_slice_index(int orientation, int index)
{
    VolumeRenderer& r = view->renderer;
    // Picks which index field of QtSliceFrame to write, so one loop below stores the index in all
    // three frames.
    int QtSliceFrame::*field = &QtSliceFrame::slice_z;
    if (orientation == SLICE_XY) {
        r.slice_z = index;
    } else if (orientation == SLICE_XZ) {
        r.slice_y = index;
        field = &QtSliceFrame::slice_y;
    } else {
        r.slice_x = index;
        field = &QtSliceFrame::slice_x;
    }
    for (QtSliceFrame* f : {xy_frame, xz_frame, yz_frame})
        f->*field = index;
}

void QtGLObjectWindow::show_slice(int orientation, int index)
{
    const Volume& v = view->working;
    // Out-of-range indices, and volumes without slices, leave pane, label and renderer as they
    // were.
    if (!has_slices() || index < 0 || index >= slice_count(v, orientation))
        return;
    set_slice_index(orientation, index);

    // These arrays are indexed by orientation, so they keep SliceOrientation order: XY, XZ, YZ.
    std::vector<unsigned char>* const buffers[3] = {&xy_buffer, &xz_buffer, &yz_buffer};
    QPixmap* const pixmaps[3] = {&xy_pixmap, &xz_pixmap, &yz_pixmap};
    QtSliceFrame* const frames[3] = {xy_frame, xz_frame, yz_frame};
    QLabel* const labels[3] = {xy_label, xz_label, yz_label};
    std::vector<unsigned char>& buffer = *buffers[orientation];
    const SliceSize size = slice_size(v, orientation);
    // A failed extraction ends here, after the index has already been recorded above.
    if (!extract_slice(v, orientation, index, buffer))
        return;

    // Without a current GL context the texture is left as it was, but the pane's pixmap is still
    // updated.
    if (view->make_gl_current()) {
        glBindTexture(GL_TEXTURE_2D, slice_texture_names[orientation]);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        // Level 0 and every mipmap in one call.
        gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA, size.width, size.height, GL_RGBA, GL_UNSIGNED_BYTE, buffer.data());
        glBindTexture(GL_TEXTURE_2D, 0);
    }

    // The buffer holds R, G, B, A bytes; the picture ignores alpha.
    const QImage picture(buffer.data(), size.width, size.height, size.width * 4, QImage::Format_RGBX8888);
    // The frame may already show the member pixmap: a failed conversion
    // must not blank it, so only a good picture replaces it.
    QPixmap converted = slice_pixmap(picture);
    if (!converted.isNull()) {
        QPixmap& pixmap = *pixmaps[orientation];
        pixmap = std::move(converted);
        // The frame keeps a pointer to this member pixmap, not a copy, so it stays valid while the
        // window lives.
        frames[orientation]->image = &pixmap;
        for (QtSliceFrame* f : frames)
            f->update();
    } else {
        frames[orientation]->setText(QString::fromLatin1(slice_error_texts[orientation]));
    }
    labels[orientation]->setText(slice_number_text(index));
    view->redraw_event();
}

void QtGLObjectWindow::makeXYPixmapEvent(int z) { show_slice(SLICE_XY, z); }
void QtGLObjectWindow::makeXZPixmapEvent(int y) { show_slice(SLICE_XZ, y); }
void QtGLObjectWindow::makeYZPixmapEvent(int x) { show_slice(SLICE_YZ, x); }

void QtGLObjectWindow::frames_redraw_slot()
{
    if (!has_slices())
        return;
    const VolumeRenderer& r = view->renderer;
    // Redraws all three panes at the renderer's current indices, then recounts the alpha histogram
    // into histogram_bins and sends it.
    makeXZPixmapEvent(r.slice_y);
    makeXYPixmapEvent(r.slice_z);
    makeYZPixmapEvent(r.slice_x);
    alpha_histogram(view->working, histogram_bins);
    emit histogram_signal(histogram_bins);
}

bool QtGLObjectWindow::saveimageEvent(QString name, int source)
{
    if (!has_slices())
        return false;
    // Adds ".png" unless the fourth-last character is a dot: "shot" becomes "shot.png", "a.jpg"
    // stays, "a.tiff" becomes "a.tiff.png"; the data are PNG whatever the extension.
    if (name.size() < 4 || name.at(name.size() - 4) != QLatin1Char('.'))
        name += QStringLiteral(".png");
    QImage picture;
    // Source 1 is the 3D view, 2 to 4 the XY, XZ and YZ panes; any other value saves nothing.
    switch (source) {
    case 1:
        // Whatever the last frame left in the buffer; nothing is drawn first.
        if (view->make_gl_current())
            picture = view->renderer.grab_frame();
        break;
    case 2: picture = xy_pixmap.toImage(); break;
    case 3: picture = xz_pixmap.toImage(); break;
    case 4: picture = yz_pixmap.toImage(); break;
    default: return false;
    }
    // Whole or not at all: a full disk never leaves a cut file in place of
    // an older one.
    return save_image_whole(picture, name, "PNG");
}

void QtGLObjectWindow::levelofdelailEvent(int n)
{
    if (!has_slices())
        return;
    // n is a percentage of 90 degrees: 50 gives a 45-degree field of view.
    view->renderer.camera.fov = float(n * 0.01 * 90);
    view->resize_projection();
    view->redraw_event();
}

void QtGLObjectWindow::set_slice_count(int count)
{
    if (!has_slices())
        return;
    VolumeRenderer& r = view->renderer;
    // Sets both the slice count and its nominal value, and derives the field of view from the
    // count as levelofdelailEvent does from n.
    r.slice_count = count;
    r.nominal_slice_count = count;
    r.camera.fov = float(count * 0.01 * 90);
    view->resize_projection();
    view->redraw_event();
    view->redraw_event();
}

void QtGLObjectWindow::lod_0_event() { set_slice_count(0); }
// Counts follow the working volume's width: with texwidth 256, 1/10 gives 25, 1/4 gives 64 and 4/1
// gives 1024.
void QtGLObjectWindow::lod_1_10_event() { set_slice_count(view->working.texwidth / 10); }
void QtGLObjectWindow::lod_1_8_event() { set_slice_count(view->working.texwidth / 8); }
void QtGLObjectWindow::lod_1_6_event() { set_slice_count(view->working.texwidth / 6); }
void QtGLObjectWindow::lod_1_4_event() { set_slice_count(view->working.texwidth / 4); }
void QtGLObjectWindow::lod_1_2_event() { set_slice_count(view->working.texwidth / 2); }
void QtGLObjectWindow::lod_1_1_event() { set_slice_count(view->working.texwidth); }
void QtGLObjectWindow::lod_2_1_event() { set_slice_count(2 * view->working.texwidth); }
void QtGLObjectWindow::lod_4_1_event() { set_slice_count(4 * view->working.texwidth); }
