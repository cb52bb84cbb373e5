#pragma once

#include <functional>
#include <vector>

#include <QImage>
#include <QPixmap>
#include <QWidget>

#include "SliceImages.h"

class QLabel;
class QSlider;
class QtGLWidget;
class QtSliceFrame;

// The central window: the 3D view on the left, the XY, XZ and YZ slice
// views on the right, each with a slider choosing its slice and a label
// showing its number. The chosen slices are also uploaded as the 2D
// textures 997 (XY), 998 (XZ) and 999 (YZ) that the renderer's slice planes
// bind.
class QtGLObjectWindow : public QWidget {
    Q_OBJECT
public:
    QtGLWidget* view = nullptr;
    QLabel* yz_label = nullptr;
    QSlider* yz_slider = nullptr;   // "xsl": chooses x
    QLabel* xz_label = nullptr;
    QSlider* xz_slider = nullptr;   // "ysl": chooses y
    QLabel* xy_label = nullptr;
    QSlider* xy_slider = nullptr;   // "zsl": chooses z
    std::vector<unsigned char> xy_buffer;
    std::vector<unsigned char> xz_buffer;
    std::vector<unsigned char> yz_buffer;
    QtSliceFrame* xy_frame = nullptr;
    QtSliceFrame* xz_frame = nullptr;
    QtSliceFrame* yz_frame = nullptr;
    QPixmap xy_pixmap;
    QPixmap xz_pixmap;
    QPixmap yz_pixmap;
    int histogram_bins[256] = {};
    // Turns a slice's picture into the pixmap its frame shows (a null
    // pixmap on failure); replaceable so that tests can make it fail.
    std::function<QPixmap(const QImage&)> slice_pixmap = [](const QImage& picture) {
        return QPixmap::fromImage(picture);
    };

    explicit QtGLObjectWindow(QWidget* parent = nullptr, const QString& name = QString());

    // Sliders, buffers and slice indices for the working volume; called
    // after every load.
    void init_slices();

signals:
    void histogram_signal(int* bins);

public slots:
    void makeXYPixmapEvent(int z);
    void makeXZPixmapEvent(int y);
    void makeYZPixmapEvent(int x);
    void frames_redraw_slot();
    // Writes the picture of the ImageSource as PNG; false when nothing was written.
    bool saveimageEvent(QString name, int source);

    void levelofdelailEvent(int n);
    void lod_0_event();
    void lod_1_10_event();
    void lod_1_8_event();
    void lod_1_6_event();
    void lod_1_4_event();
    void lod_1_2_event();
    void lod_1_1_event();
    void lod_2_1_event();
    void lod_4_1_event();

private:
    bool has_slices() const;
    void set_slice_index(int orientation, int index);
    void show_slice(int orientation, int index);
    void set_slice_count(int count);
};
