/*
 * Picks one of three whole-volume operations from a combo box and emits the matching signal when
 * apply is called. The choice is only stored until then; reset returns it to RGB Invert.
 */
#include "QtMiscWidget.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLayout>
#include <QVBoxLayout>

#include "StripGroup.h"

QtMiscWidget::QtMiscWidget(QWidget* parent, const QString& name) : QWidget(parent)
{
    setObjectName(name);
}

void QtMiscWidget::build()
{
    QGroupBox* group = make_strip_group(this, 1, Qt::Horizontal);
    combo = new QComboBox(group);
    combo->setObjectName("misc_combobox");
    combo->addItems({"RGB Invert", "HSV Invert", "Convert to Intensity"});
    // activated fires only for a user's choice, not for setCurrentIndex, so reset must set
    // operation itself.
    connect(combo, qOverload<int>(&QComboBox::activated), this, &QtMiscWidget::misc_combobox_event);
    group->layout()->addWidget(combo);
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName("topmost_blayout");
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(1);
    layout->addWidget(group, 10);
}

void QtMiscWidget::apply()
{
    switch (operation) {
    // The order of cases follows the order of the combo's items.
    case 0: emit rgb_invert_signal(); break;
    case 1: emit hsv_invert_signal(); break;
    case 2: emit i_convert_signal(); break;
    default: break;
    }
}

void QtMiscWidget::reset()
{
    operation = 0;
    combo->setCurrentIndex(0);
}

void QtMiscWidget::misc_combobox_event(int index)
{
    operation = index;
}
