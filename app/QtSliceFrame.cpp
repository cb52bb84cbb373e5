#include "QtSliceFrame.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>

namespace {
const QColor plane_z_colour(0, 255, 0);
const QColor plane_y_colour(255, 0, 0);
const QColor plane_x_colour(128, 128, 255);

QPen cosmetic_pen(const QColor& colour, int width)
{
    QPen pen(colour, width);
    pen.setCosmetic(true);   // frame pixels, whatever the image scale
    return pen;
}
} // namespace

QtSliceFrame::QtSliceFrame(QWidget* parent, const QString& name) : QLabel(parent)
{
    setObjectName(name);
    setMouseTracking(true);
    setCursor(Qt::CrossCursor);
    setAttribute(Qt::WA_OpaquePaintEvent);   // the image covers the whole frame
    own_image = QPixmap(100, 100);
    own_image.fill(Qt::black);
    image = &own_image;
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(2);
    setAlignment(Qt::AlignCenter);
    setMargin(0);
    setScaledContents(true);
    setMinimumSize(50, 50);
    resize(500, 500);
}

void QtSliceFrame::paintEvent(QPaintEvent*)
{
    const int iw = image->width(), ih = image->height();
    if (iw <= 0 || ih <= 0)
        return;
    // The image keeps its aspect, letterboxed in black.
    QPainter painter(this);
    const QRect shown = shown_image_rect(width(), height(), iw, ih);
    painter.fillRect(rect(), Qt::black);
    painter.translate(shown.topLeft());
    painter.scale(double(shown.width()) / iw, double(shown.height()) / ih);
    painter.drawPixmap(0, 0, *image);

    // In-plane coordinates (horizontal, vertical), the colours of the lines
    // through them and of the border; each plane keeps its colour everywhere.
    int h = slice_x, v = slice_y, out_of_plane = slice_z, clicked = click_z;
    QColor h_line = plane_y_colour, v_line = plane_x_colour, border = plane_z_colour;
    if (orientation == SLICE_XZ) {
        v = slice_z; out_of_plane = slice_y; clicked = click_y;
        h_line = plane_z_colour; border = plane_y_colour;
    } else if (orientation == SLICE_YZ) {
        h = slice_y; v = slice_z; out_of_plane = slice_x; clicked = click_x;
        h_line = plane_z_colour; v_line = plane_y_colour; border = plane_x_colour;
    }

    // Lines through the middle of the voxel row and column.
    if (crosshair == 1 && (h != 0 || v != 0)) {
        painter.setPen(cosmetic_pen(h_line, 1));
        painter.drawLine(QPointF(0, v + 0.5), QPointF(iw, v + 0.5));
        painter.setPen(cosmetic_pen(v_line, 1));
        painter.drawLine(QPointF(h + 0.5, 0), QPointF(h + 0.5, ih));
    }
    painter.setPen(cosmetic_pen(border, 3));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(0, 0, iw, ih);

    if (click_shown && out_of_plane == clicked) {
        const int cx = click_point_x, cy = click_point_y;
        painter.setPen(cosmetic_pen(QColor(255, 255, 0), 1));
        painter.drawLine(cx - 5, cy, cx + 5, cy);
        painter.drawLine(cx, cy - 5, cx, cy + 5);
    }
}

void QtSliceFrame::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    if (event->button() == Qt::RightButton) {
        emit end_linesegment_signal();
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;

    // Clicks map through the shown image; the letterbox shows no voxel.
    const QImage picture = image->toImage();
    const QRect shown = shown_image_rect(width(), height(), picture.width(), picture.height());
    if (!shown.contains(p))
        return;
    const int sx = p.x() - shown.x(), sy = p.y() - shown.y();
    const QPoint pixel = image_pixel_at(sx, sy, shown.width(), shown.height(), picture.width(), picture.height());
    QRgb rgb = 0;
    if (picture.valid(pixel))
        rgb = picture.pixel(pixel);
    click_x = slice_x;
    click_y = slice_y;
    click_z = slice_z;
    // The position and size are the shown image's: receivers take sx / w and
    // sy / h as fractions of the slice.
    emit pixel_signal(slice_x, slice_y, slice_z, qRed(rgb), qGreen(rgb), qBlue(rgb), sx, sy, shown.width(),
                      shown.height());
    click_shown = 1;
    emit selected_signal(orientation);
    click_point_x = pixel.x();
    click_point_y = pixel.y();
    update();
}

void QtSliceFrame::selected_slot(int)
{
    click_shown = 0;
    click_x = click_y = click_z = -1;
    update();
}
