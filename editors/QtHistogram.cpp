/*
 * Draws the "Transfer Function" picture and lets the mouse edit the current channel's curve. Each
 * drawing goes into backPixmap through the one reused painter: redraw clears it, draws the grid,
 * the bars of bins, an optional cumulative line and the curves, then shows it. paintEvent only
 * copies that pixmap to the widget's corner. Mouse positions are passed as they come to the
 * TransferCurve picked by channel, so curve points and widget pixels share one frame. Nothing is
 * drawn until bins is set.
 */
#include "QtHistogram.h"

#include <algorithm>

#include <QMouseEvent>
#include <QPainter>

namespace {

void set_pen_and_brush(QPainter* p, const QColor& colour)
{
    p->setPen(colour);
    p->setBrush(colour);
}

// A w x h block of pixels at (x, y), outline included.
void fill_block(QPainter* p, int x, int y, int w, int h)
{
    p->drawRect(QRect(x, y, w - 1, h - 1));
}

// Pixel position of a float coordinate: truncated toward zero.
QPoint pixel(float x, float y)
{
    return QPoint(int(x), int(y));
}

QPoint event_pixel(const QMouseEvent* event)
{
    return pixel(float(event->position().x()), float(event->position().y()));
}

} // namespace

// The margin is a quarter of size: with size 200, pixmapSize is 300, margin is 50, and the curve
// box spans pixels 50..250 of a 300 x 300 back pixmap.
QtHistogram::QtHistogram(QWidget* parent, const QString& name, float size_)
    : QLabel(parent), painter(new QPainter), pixmapSize(1.5f * size_), size(size_),
      margin((1.5f * size_ - size_) / 2)
{
    setObjectName(name);
    // Moves arrive even with no button held, which lets mouseMoveEvent notice a lost release.
    setMouseTracking(true);
    setScaledContents(true);
    setCursor(Qt::CrossCursor);
    QPalette pal = palette();
    pal.setColor(backgroundRole(), Qt::black);
    setPalette(pal);
    // paintEvent covers every pixel it shows: no background erase.
    setAttribute(Qt::WA_OpaquePaintEvent);
    const int side = int(pixmapSize);
    backPixmap = QPixmap(side, side);
    backPixmap.fill(Qt::black);
    init();
}

QtHistogram::~QtHistogram()
{
    delete painter;
}

void QtHistogram::init()
{
    setFrameStyle(QFrame::Panel);
    setLineWidth(2);
    setAlignment(Qt::AlignCenter);
    setMargin(0);
    setScaledContents(true);
    for (TransferCurve& c : curves)
        c.init(size, int(margin), 10);
}

void QtHistogram::reset()
{
    // Only flags and curves go back to their start; nothing is redrawn until redraw is called.
    showHistogram = 1;
    showTransferFunction = 1;
    showCumulative = 0;
    maxBin = 0;
    for (TransferCurve& c : curves)
        c.reset();
}

void QtHistogram::set_channel(int channel_)
{
    channel = channel_;
}

TransferCurve* QtHistogram::current_curve()
{
    // Channel k maps to curves[k - 1]: channel 3 gives curves[2], the red one.
    return (channel >= 1 && channel <= 6) ? &curves[channel - 1] : nullptr;
}

void QtHistogram::redraw()
{
    if (!bins)
        return;
    backPixmap.fill(Qt::black);
    painter->begin(&backPixmap);
    draw_all(painter);
    painter->end();
    setPixmap(backPixmap);
    update();
}

void QtHistogram::draw_all(QPainter* p)
{
    draw_background(p);
    if (!showTransferFunction)
        return;
    // For channels 3..6 the other colour curves are drawn first and the channel's own curve last,
    // so it lies on top.
    switch (channel) {
    case 1:
        draw_luminance_curve(p);
        break;
    case 2:
        draw_intensity_curve(p);
        break;
    case 3:
        draw_green_curve(p);
        draw_blue_curve(p);
        draw_alpha_curve(p);
        draw_red_curve(p);
        break;
    case 4:
        draw_red_curve(p);
        draw_blue_curve(p);
        draw_alpha_curve(p);
        draw_green_curve(p);
        break;
    case 5:
        draw_red_curve(p);
        draw_green_curve(p);
        draw_alpha_curve(p);
        draw_blue_curve(p);
        break;
    case 6:
        draw_red_curve(p);
        draw_green_curve(p);
        draw_blue_curve(p);
        draw_alpha_curve(p);
        break;
    default:
        break;
    }
}

void QtHistogram::draw_background(QPainter* p)
{
    const float s = size;
    const float m = margin;

    set_pen_and_brush(p, Qt::lightGray);
    // A light grey block reaching half a margin past the curve box on every side; with margin 50
    // it covers 25..275.
    fill_block(p, int(m / 2), int(m / 2), int(s + m), int(s + m));

    set_pen_and_brush(p, Qt::darkGray);
    float f = 0;
    // Eleven lines each way, one tenth of the box apart; with size 200 they fall at 50, 70, ...
    // 250.
    for (int k = 0; k <= 10; ++k, f += 0.1f * s) {
        p->drawLine(pixel(f + m, m), pixel(f + m, s + m));
        p->drawLine(pixel(m, f + m), pixel(s + m, f + m));
    }

    if (showHistogram == 1) {
        maxBin = 0;
        // Bin 0 is left out of the scale, so a large count there cannot flatten the other bars.
        for (int i = 1; i < 256; ++i)
            maxBin = std::max(maxBin, bins[i]);
        QColor colour = Qt::black;
        if (channel == 3)
            colour = QColor(100, 0, 0);
        else if (channel == 4)
            colour = QColor(0, 100, 0);
        else if (channel == 5)
            colour = QColor(0, 0, 100);
        set_pen_and_brush(p, colour);
        for (float x = 1; x < s; ++x) {
            // Each pixel column reads the bin under it: with size 200, column 100 reads bin
            // int(100 / 200 * 256) = 128.
            const int b = bins[int(x / s * 256)];
            // A bar equal to maxBin reaches the box top at margin; with maxBin 0 or 1 every bar
            // stays flat on the baseline.
            const float top = maxBin > 1 ? (s + m) - s * b / maxBin : s + m;
            p->drawLine(pixel(x + m, s + m), pixel(x + m, top));
        }
    }

    if (showCumulative == 1) {
        double total = 0;
        for (float x = 1; x < s; ++x)
            total += bins[int(x / s * 256)];
        // With nothing counted there is no line to scale, so drawing ends here.
        if (total == 0)
            return;
        set_pen_and_brush(p, Qt::red);
        QPoint from = pixel(m, s + m);
        double acc = 0;
        for (float x = 1; x < s; ++x) {
            acc += bins[int(x / s * 256)];
            // The line climbs from the baseline and reaches the box top, margin, once acc has
            // summed the whole total at the last column.
            const QPoint to = pixel(x + m, (s + m) - s * float(acc) / float(total));
            p->drawLine(from, to);
            from = to;
        }
    }
}

void QtHistogram::draw_curve(QPainter* p, const TransferCurve& curve, const QColor& colour)
{
    const std::vector<Vector>& points = curve.spline.points;
    const std::vector<Vector>& samples = curve.spline.samples;
    if (points.empty())
        return;
    // Control points are joined in dark grey and each is marked by a 5 x 5 block centred on it,
    // red when selected. A pending point is yellow, and the sampled curve goes over them in the
    // channel's colour.
    QPoint from = pixel(points[0].x, points[0].y);
    for (int j = 0; j < int(points.size()); ++j) {
        set_pen_and_brush(p, Qt::darkGray);
        const QPoint to = pixel(points[j].x, points[j].y);
        p->drawLine(from, to);
        from = to;
        set_pen_and_brush(p, j == curve.selected ? Qt::red : Qt::darkGray);
        fill_block(p, int(points[j].x - 2.5f), int(points[j].y - 2.5f), 5, 5);
    }
    if (curve.hasPending) {
        set_pen_and_brush(p, Qt::yellow);
        fill_block(p, int(curve.pending.x - 2.5f), int(curve.pending.y - 2.5f), 5, 5);
    }
    if (samples.empty())
        return;
    set_pen_and_brush(p, colour);
    from = pixel(samples[0].x, samples[0].y);
    for (const Vector& s : samples) {
        const QPoint to = pixel(s.x, s.y);
        p->drawLine(from, to);
        from = to;
    }
}

void QtHistogram::draw_luminance_curve(QPainter* p) { draw_curve(p, curves[0], Qt::black); }
void QtHistogram::draw_intensity_curve(QPainter* p) { draw_curve(p, curves[1], Qt::yellow); }
void QtHistogram::draw_red_curve(QPainter* p) { draw_curve(p, curves[2], Qt::red); }
void QtHistogram::draw_green_curve(QPainter* p) { draw_curve(p, curves[3], Qt::green); }
void QtHistogram::draw_blue_curve(QPainter* p) { draw_curve(p, curves[4], Qt::blue); }
void QtHistogram::draw_alpha_curve(QPainter* p) { draw_curve(p, curves[5], Qt::white); }

void QtHistogram::paintEvent(QPaintEvent*)
{
    painter->begin(this);
    painter->drawPixmap(0, 0, backPixmap);
    painter->end();
}

void QtHistogram::resizeEvent(QResizeEvent*) {}

void QtHistogram::mousePressEvent(QMouseEvent* event)
{
    TransferCurve* c = current_curve();
    if (!showTransferFunction || !c)
        return;
    const QPoint at = event_pixel(event);
    if (event->button() == Qt::LeftButton) {
        // Redrawn only when pick_point reports a hit; a right click always adds a point and
        // redraws.
        if (c->pick_point(at.x(), at.y()))
            redraw();
    } else if (event->button() == Qt::RightButton) {
        c->add_point(at.x(), at.y());
        redraw();
    }
}

void QtHistogram::mouseMoveEvent(QMouseEvent* event)
{
    TransferCurve* c = current_curve();
    if (!showTransferFunction || !c)
        return;
    if (c->selected != -1 || c->hasPending) {
        if (event->buttons() & (Qt::LeftButton | Qt::RightButton)) {
            const QPoint at = event_pixel(event);
            c->move_point(at.x(), at.y());
        } else {
            // The release went elsewhere (the grab was lost, or the channel
            // changed while the button was held): let go as it would have.
            let_go(c);
        }
    }
    // Runs on every move that gets this far, held or not, so the picture follows each drag step.
    redraw();
}

void QtHistogram::mouseReleaseEvent(QMouseEvent* event)
{
    TransferCurve* c = current_curve();
    if (!showTransferFunction || !c)
        return;
    // Only a left or right release lets go, matching the buttons that start an edit.
    if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton)
        return;
    let_go(c);
    redraw();
}

// Drops the selection, and a pending point for good.
void QtHistogram::let_go(TransferCurve* c)
{
    c->selected = -1;
    c->hasPending = 0;
}
