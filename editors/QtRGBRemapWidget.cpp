/*
 * The RGB remap panel builds the shared remap layout, then adds a colour chooser button and a
 * colour preview beside the ramp. Choosing a colour stores it as 0..255 components, paints the
 * preview and switches the mode to 1. Apply emits the mode, the colour, a hue of 0 and the alpha
 * window. Reset returns the thresholds to 0..255 and the preview and colour to black.
 */
#include "QtRGBRemapWidget.h"

#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QPixmap>
#include <QPushButton>

#include "EditorChoosers.h"

QtRGBRemapWidget::QtRGBRemapWidget(QWidget* parent, const QString& name) : QtRemapWidget(parent, name) {}

QtRGBRemapWidget::~QtRGBRemapWidget()
{
    // Only the colour preview's pixmap is deleted here; the base class destructor deletes the ramp
    // pixmap.
    delete colourPixmap;
}

void QtRGBRemapWidget::build()
{
    QGroupBox* group = build_layout("RGB");
    auto* button = new QPushButton("RGB", group);
    button->setAutoDefault(false);
    connect(button, &QPushButton::pressed, this, &QtRGBRemapWidget::rgb_button_event);
    group->layout()->addWidget(button);
    // The button goes in before the preview, so the group reads ramp, button, colour swatch from
    // left to right.
    colourPreview = add_preview(group, colourPixmap);
    // This first draw of the ramp covers the default window 0..255; after that, the slider slots
    // redraw it.
    draw_ramp();
}

void QtRGBRemapWidget::apply()
{
    // The shared payload has a hue slot, which this panel always fills with 0.
    emit rgb_remap_signal(mode, colour, 0.0f, float(minThreshold), float(maxThreshold));
}

// A cancelled chooser keeps the colour and the mode that were there: it
// must not turn the next Apply into a remap to black.
void QtRGBRemapWidget::rgb_button_event()
{
    const QColor chosen = choose_colour(Qt::black, this, "Choose a colour");
    if (chosen.isValid()) {
        mode = 1;
        colourPixmap->fill(chosen);
        colourPreview->setPixmap(*colourPixmap);
        // The alpha component is always 1; only the three 0..255 colour components come from the
        // chooser.
        colour = Vector(float(chosen.red()), float(chosen.green()), float(chosen.blue()), 1);
    }
    update();
}

void QtRGBRemapWidget::reset()
{
    reset_thresholds();
    show_black(colourPixmap, colourPreview);
    colour = Vector(0, 0, 0, 1);
}
