#pragma once

#include <QLabel>
#include <QPixmap>

#include "SliceImages.h"

// One orthogonal slice view: paints its plane's current slice as large as
// the frame allows in the slice's own aspect (letterboxed), the crosshair where the other two planes cut it, a border in the
// plane's colour and a cross at the last left click. A left click reports
// the voxel and the pixel colour, a right click ends a measured line.
// pixel_signal: slice x, y, z; the colour; the click (px, py) in the shown
// image and that image's size w x h on screen, all in frame pixels.
class QtSliceFrame : public QLabel {
    Q_OBJECT
public:
    int click_shown = 0;       // 1 after a left click here, 0 after one elsewhere
    int crosshair = 1;         // 0 in slices mode "Off"
    int orientation = SLICE_XY;
    int slice_x = 0, slice_y = 0, slice_z = 0;
    int click_x = -1, click_y = -1, click_z = -1;
    int click_point_x = 0, click_point_y = 0;   // image pixels
    const QPixmap* image = nullptr;             // own_image or the central window's pixmap

    explicit QtSliceFrame(QWidget* parent = nullptr, const QString& name = QString());

signals:
    void pixel_signal(int x, int y, int z, int r, int g, int b, int px, int py, int w, int h);
    void selected_signal(int orientation);
    void end_linesegment_signal();

public slots:
    void selected_slot(int);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent*) override {}
    void mouseMoveEvent(QMouseEvent*) override {}
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap own_image;
};
