/*
 * The Scale tab has two exclusive toggle groups, one for the objective and one for the
 * magnification. Each preset button id indexes a factor table, and that factor is emitted at once.
 * The last id in each group is a Custom button that prompts for a typed factor. The id of the last
 * accepted choice is remembered, so a cancelled or rejected entry puts the earlier check back.
 * scale_slot takes the view's answer and rewrites the info line.
 */
#include "QtScaleWidget.h"

#include <cmath>

#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "EditorChoosers.h"
#include "StripGroup.h"

namespace {

// The table is indexed by button id, so the order must match the button texts: id 1 ("0.63x")
// sends 0.63.
const float kObjectives[] = {0.5f, 0.63f};
const float kMagnifications[] = {0.8f, 1.0f, 1.25f, 1.6f, 2.0f, 2.5f, 3.2f, 4.0f, 5.0f, 6.3f, 8.0f, 10.0f};
// Each Custom id equals the length of its table, so Custom is the button just after the last
// preset.
constexpr int kCustomObjective = 2;
constexpr int kCustomMagnification = 12;

// The toggle buttons of a titled, exclusive group, ids in order.
QButtonGroup* add_toggles(QWidget* owner, QGroupBox* box, const QStringList& texts)
{
    auto* group = new QButtonGroup(owner);
    // The group is exclusive, so checking one toggle unchecks the others in the group.
    group->setExclusive(true);
    for (int id = 0; id < texts.size(); ++id) {
        auto* b = new QPushButton(texts[id], box);
        b->setCheckable(true);
        b->setAutoDefault(false);
        box->layout()->addWidget(b);
        // Ids are given explicitly as list positions, so idClicked reports the index that the
        // handlers use for the tables.
        group->addButton(b, id);
    }
    return group;
}

// Checks button `id` of an exclusive group, or none for -1.
void check_only(QButtonGroup* group, int id)
{
    // An exclusive group does not let its checked button be unchecked, which would make id -1
    // unable to clear every button; exclusivity is therefore suspended while the states are set.
    group->setExclusive(false);
    for (QAbstractButton* b : group->buttons())
        b->setChecked(group->id(b) == id);
    group->setExclusive(true);
}

} // namespace

QtScaleWidget::QtScaleWidget(QWidget* parent, const QString& name) : QWidget(parent)
{
    setObjectName(name);
}

void QtScaleWidget::build()
{
    QGroupBox* outer = make_strip_group(this, 1, Qt::Horizontal);
    infoLabel = new QLabel("Objective: 0, Magnification: 0, Micron/Voxels: 0", outer);
    infoLabel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    outer->layout()->addWidget(infoLabel);

    QGroupBox* objectives = make_strip_group(outer, 1, Qt::Horizontal, "Objectives:");
    outer->layout()->addWidget(objectives);
    objectivesGroup = add_toggles(this, objectives, {"0.5x", "0.63x", "Custom"});

    QGroupBox* magnifications = make_strip_group(outer, 3, Qt::Horizontal, "Magnifications:");
    outer->layout()->addWidget(magnifications);
    magnificationsGroup = add_toggles(this, magnifications,
                                      {"0.8x", "1.0x", "1.25x", "1.6x", "2.0x", "2.5x", "3.2x", "4.0x", "5.0x",
                                       "6.3x", "8.0x", "10.0x", "Custom"});

    auto* layout = new QVBoxLayout(this);
    layout->setObjectName("vboxlayout");
    layout->setContentsMargins(5, 5, 5, 5);
    layout->setSpacing(1);
    layout->addWidget(outer, 5);

    connect(objectivesGroup, &QButtonGroup::idClicked, this, &QtScaleWidget::objectives_event);
    connect(magnificationsGroup, &QButtonGroup::idClicked, this, &QtScaleWidget::magnifications_event);
}

void QtScaleWidget::custom_event(QButtonGroup* group, int id, int& accepted_id, const QString& caption,
                                 void (QtScaleWidget::*signal)(float))
{
    QAbstractButton* custom = group->button(id);
    // The prompt starts from the Custom button's current text, so after an accepted value it
    // offers that value again.
    const std::optional<QString> text = ask_text({this, caption, custom->text()});
    if (!text) {
        // Example: with 0.63x accepted (id 1), a click on Custom followed by cancel unchecks
        // Custom and checks 0.63x again. If nothing was accepted yet (-1), every button ends
        // unchecked.
        check_only(group, accepted_id);
        return;
    }
    bool ok = false;
    // ok stays false for text that is not a number, such as "abc" or an empty string.
    const float value = text->toFloat(&ok);
    // A factor of 0, a negative or an infinite one would make the micron
    // scale meaningless.
    if (!ok || !std::isfinite(value) || value <= 0) {
        MessageRequest r;
        r.parent = this;
        r.icon = QMessageBox::Warning;
        r.caption = caption;
        r.text = "Please enter a number above 0.\n";
        ask_user(r);
        check_only(group, accepted_id);
        return;
    }
    // The button then shows the typed text, for example "1.5", instead of "Custom".
    custom->setText(*text);
    accepted_id = id;
    // The signal is emitted through the member pointer the caller passes in, so one routine serves
    // both groups.
    emit(this->*signal)(value);
}

void QtScaleWidget::objectives_event(int id)
{
    // Preset ids 0..1 send their table factor at once. Ids outside 0..2 do nothing.
    if (id >= 0 && id < kCustomObjective) {
        objective_id_ = id;
        emit objectives_signal(kObjectives[id]);
    } else if (id == kCustomObjective) {
        custom_event(objectivesGroup, id, objective_id_, "Custom Objective: ", &QtScaleWidget::objectives_signal);
    }
}

void QtScaleWidget::magnifications_event(int id)
{
    if (id >= 0 && id < kCustomMagnification) {
        magnification_id_ = id;
        emit magnifications_signal(kMagnifications[id]);
    } else if (id == kCustomMagnification) {
        custom_event(magnificationsGroup, id, magnification_id_, "Custom Magnification: ",
                     &QtScaleWidget::magnifications_signal);
    }
}

void QtScaleWidget::scale_slot(float objective_, float magnification_, float micronsPerVoxel_)
{
    objective = objective_;
    magnification = magnification_;
    micronsPerVoxel = micronsPerVoxel_;
    // The 'g' format with 6 significant digits shows 0.63 as "0.63", not "0.630000".
    infoLabel->setText(QString("Objective: %1 Magnification: %2 Micron/Voxels: %3")
                           .arg(QString::number(objective, 'g', 6), QString::number(magnification, 'g', 6),
                                QString::number(micronsPerVoxel, 'g', 6)));
}
