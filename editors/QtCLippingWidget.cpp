/*
 * Turns presses on the clipping tab's buttons into signals for the view and keeps the six plane
 * toggles mutually exclusive. build() lays out a column of reset and show-all buttons beside the
 * six plane toggles, and wires plane k to the slot that calls plane_button_event(k). Every slot
 * runs on pressed(), so each one reads a toggle's state from before the press and emits the state
 * it will have after the press.
 */
#include "QtCLippingWidget.h"

#include <QGroupBox>
#include <QLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "EditorChoosers.h"
#include "FileNames.h"
#include "StripGroup.h"

QtCLippingWidget::QtCLippingWidget(QWidget* parent, const QString& name) : QWidget(parent)
{
    setObjectName(name);
}

void QtCLippingWidget::build()
{
    QGroupBox* outer = make_strip_group(this, 1, Qt::Horizontal);
    QGroupBox* inner = make_strip_group(outer, 1, Qt::Vertical);
    outer->layout()->addWidget(inner);

    // toggle makes the button checkable, so it flips its own checked state when the click
    // completes.
    auto add = [](QGroupBox* group, const QString& text, bool toggle) {
        auto* b = new QPushButton(text, group);
        b->setCheckable(toggle);
        b->setAutoDefault(false);
        group->layout()->addWidget(b);
        return b;
    };
    resetAllButton = add(inner, "RESET ALL", false);
    connect(resetAllButton, &QPushButton::pressed, this, &QtCLippingWidget::resetall_button_event);
    resetCurrentButton = add(inner, "RESET CURRENT", false);
    connect(resetCurrentButton, &QPushButton::pressed, this, &QtCLippingWidget::resetcurr_button_event);
    showAllButton = add(inner, "SHOW ALL", true);
    connect(showAllButton, &QPushButton::pressed, this, &QtCLippingWidget::showall_button_event);

    // plane_slots[k] is the slot for button k, so button order matches plane index 0..5.
    void (QtCLippingWidget::*const plane_slots[6])() = {
        &QtCLippingWidget::plane1_button_event, &QtCLippingWidget::plane2_button_event,
        &QtCLippingWidget::plane3_button_event, &QtCLippingWidget::plane4_button_event,
        &QtCLippingWidget::plane5_button_event, &QtCLippingWidget::plane6_button_event,
    };
    for (int k = 0; k < 6; ++k) {
        planeButtons[k] = add(outer, QString("Cutting Plane %1").arg(k + 1), true);
        connect(planeButtons[k], &QPushButton::pressed, this, plane_slots[k]);
    }

    auto* layout = new QVBoxLayout(this);
    layout->setObjectName("vboxlayout");
    layout->setContentsMargins(5, 5, 5, 5);
    layout->setSpacing(1);
    layout->addWidget(outer, 5);
}

void QtCLippingWidget::plane_button_event(int index)
{
    // If the button was checked before the press, this press unchecks it and leaves no plane
    // chosen, so -1 is sent.
    if (planeButtons[index]->isChecked()) {
        emit cutplane_select_signal(-1);
        return;
    }
    // Example: plane 3 is checked and plane 5 is pressed. Plane 3 is unchecked here, plane 5
    // checks itself when the click completes, and 4 is emitted.
    for (int k = 0; k < 6; ++k)
        if (k != index)
            planeButtons[k]->setChecked(false);
    emit cutplane_select_signal(index);
}

void QtCLippingWidget::plane1_button_event() { plane_button_event(0); }
void QtCLippingWidget::plane2_button_event() { plane_button_event(1); }
void QtCLippingWidget::plane3_button_event() { plane_button_event(2); }
void QtCLippingWidget::plane4_button_event() { plane_button_event(3); }
void QtCLippingWidget::plane5_button_event() { plane_button_event(4); }
void QtCLippingWidget::plane6_button_event() { plane_button_event(5); }

void QtCLippingWidget::showall_button_event()
{
    // If the button was checked before the press, it is about to turn off, so 0 is sent; otherwise
    // 1 is sent.
    emit cutplane_showall_signal(showAllButton->isChecked() ? 0 : 1);
}

void QtCLippingWidget::resetall_button_event()
{
    // The plane toggles are cleared, but no -1 selection is emitted.
    for (QPushButton* b : planeButtons)
        b->setChecked(false);
    emit cutplane_resetall_signal();
}

void QtCLippingWidget::resetcurr_button_event()
{
    // Emits once, and only when some plane is chosen; with none checked the press does nothing.
    for (QPushButton* b : planeButtons)
        if (b->isChecked()) {
            emit cutplane_resetcurrent_signal();
            return;
        }
}

void QtCLippingWidget::invert_button_event()
{
    const bool was_on = invert_on_;
    invert_on_ = !invert_on_;
    // Sends the new state, which is 1 when it was off.
    emit cutplane_invert_signal(was_on ? 0 : 1);
}

void QtCLippingWidget::cutplane_load_event()
{
    const QString file = choose_file({FileMode::Open, this, "Open clipping planes", "data", "*.slc"});
    // An empty path means the chooser was cancelled.
    if (!file.isEmpty())
        emit cutplane_load_signal(file);
}

void QtCLippingWidget::cutplane_save_event()
{
    const QString file = choose_file({FileMode::Save, this, "Save clipping planes", "data", "*.slc"});
    // Appends ".slc" unless the name already has a four-character extension.
    if (!file.isEmpty())
        emit cutplane_save_signal(with_extension(file, ".slc"));
}
