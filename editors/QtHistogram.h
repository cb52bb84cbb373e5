#pragma once

#include <QLabel>
#include <QPixmap>

#include "TransferCurve.h"

class QPainter;

// The picture of the "Transfer Function" tab: a square back pixmap with a
// grid, the histogram of the current TransferChannel, its cumulative
// frequency and that channel's transfer curve, which the mouse edits.
// Everything is drawn into `backPixmap` and shown unscaled at the widget's
// corner, so widget pixels are back-pixmap pixels (x right, y down).
// The counts belong to the transfer-function dialog; the renderer reads
// `channel` to know which channel to count.
class QtHistogram : public QLabel {
    Q_OBJECT
public:
    QPainter* painter;          // reused for every drawing on the back pixmap
    int showHistogram = 1;
    int showCumulative = 0;
    int showTransferFunction = 1;   // curves drawn and editable
    int channel = 0;            // TransferChannel 1..6, set by the panel; 0 none yet
    TransferCurve curves[6];    // luminance, intensity, red, green, blue, alpha
    float pixmapSize;           // 1.5 x size (pixels)
    float size;                 // side of the curve box (pixels)
    float margin;               // (pixmapSize - size) / 2 (pixels)
    QPixmap backPixmap;         // trunc(pixmapSize) square
    int* bins = nullptr;        // 256 counts, not owned; null draws nothing
    int maxBin = 0;             // largest of bins[1..255] at the last bar drawing

    QtHistogram(QWidget* parent, const QString& name, float size);
    ~QtHistogram() override;

    void init();
    void reset();
    void set_channel(int channel);
    void redraw();
    void draw_all(QPainter* p);
    void draw_background(QPainter* p);
    void draw_luminance_curve(QPainter* p);
    void draw_intensity_curve(QPainter* p);
    void draw_red_curve(QPainter* p);
    void draw_green_curve(QPainter* p);
    void draw_blue_curve(QPainter* p);
    void draw_alpha_curve(QPainter* p);

    // The curve of `channel`, null outside 1..6.
    TransferCurve* current_curve();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    static void let_go(TransferCurve* c);
    void draw_curve(QPainter* p, const TransferCurve& curve, const QColor& colour);
};
