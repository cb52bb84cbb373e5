/*
 * Keeps a list whose row i stands for the view's line i, and reaches the lines only by signals.
 * Recording starts with linesegment_signal; the view answers start_linesegment_slot (row added or
 * reused) or cancel_linesegment_slot (a warning). end_linesegment_slot closes it and opens the
 * properties box. ask_view asks for one line and reads the reply that linesegment_sendinfo_slot
 * stores. So the reply must come back before the emit returns, as with a direct connection. Loads
 * rebuild the list that way, and deletes go from the last row down so indices keep matching.
 */
#include "QtMeasureWidget.h"

#include <algorithm>
#include <vector>

#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "EditorChoosers.h"
#include "FileNames.h"
#include "StripGroup.h"

namespace {

// A line's colour (0..1 per channel) in 0..255, each channel times 255 plus
// `rounding`, truncated. Clamped first: a channel out of range would make
// an invalid QColor, which reads back as black.
QColor line_colour(const Vector& c, float rounding)
{
    auto channel = [rounding](float v) { return int(std::clamp(v, 0.0f, 1.0f) * 255 + rounding); };
    return QColor(channel(c.x), channel(c.y), channel(c.z));
}

QIcon swatch_icon(const QColor& c)
{
    // A 10 x 10 pixmap filled with the colour, used as a row's swatch.
    QPixmap p(10, 10);
    p.fill(c);
    return QIcon(p);
}

QPushButton* add_button(QGroupBox* group, const QString& text, bool toggle = false)
{
    auto* b = new QPushButton(text, group);
    b->setCheckable(toggle);
    // Not auto-default, so a focused button does not become the properties dialog's default for
    // the Enter key.
    b->setAutoDefault(false);
    group->layout()->addWidget(b);
    return b;
}

QGroupBox* add_row(QGroupBox* outer)
{
    QGroupBox* row = make_strip_group(outer, 1, Qt::Vertical);
    outer->layout()->addWidget(row);
    return row;
}

} // namespace

QtMeasureWidget::QtMeasureWidget(QWidget* parent, const QString& name_) : QWidget(parent)
{
    setObjectName(name_);
}

void QtMeasureWidget::build()
{
    QGroupBox* outer = make_strip_group(this, 1, Qt::Horizontal);

    QGroupBox* files = add_row(outer);
    loadButton = add_button(files, "Load");
    saveButton = add_button(files, "Save");
    connect(loadButton, &QPushButton::clicked, this, &QtMeasureWidget::load_event);
    connect(saveButton, &QPushButton::clicked, this, &QtMeasureWidget::save_event);

    QGroupBox* kinds = add_row(outer);
    lineButton = add_button(kinds, "Line", true);
    lineLoopButton = add_button(kinds, "Line-Loop", true);
    polygonButton = add_button(kinds, "2D Polygon", true);
    connect(lineButton, &QPushButton::clicked, this, &QtMeasureWidget::linesegment_event);

    listBox = new QListWidget(outer);
    listBox->setObjectName("ListBox");
    listBox->setSelectionMode(QAbstractItemView::SingleSelection);
    outer->layout()->addWidget(listBox);
    connect(listBox, &QListWidget::itemDoubleClicked, this, &QtMeasureWidget::doubleclicked_event);

    QGroupBox* edits = add_row(outer);
    selectAllButton = add_button(edits, "Select ALL");
    deleteButton = add_button(edits, "Delete");
    connect(selectAllButton, &QPushButton::clicked, this, &QtMeasureWidget::selectall_event);
    connect(deleteButton, &QPushButton::clicked, this, &QtMeasureWidget::del_event);

    auto* layout = new QVBoxLayout(this);
    layout->setObjectName("vboxlayout");
    layout->setContentsMargins(5, 5, 5, 5);
    layout->setSpacing(1);
    layout->addWidget(outer, 5);
}

void QtMeasureWidget::insert_entry(int index, const QColor& swatch_colour, const QString& text)
{
    auto* item = new QListWidgetItem(swatch_icon(swatch_colour), text);
    listBox->insertItem(index, item);
    // The new row becomes current, so the row just added or recorded is the one highlighted.
    listBox->setCurrentItem(item);
}

void QtMeasureWidget::load_event()
{
    const QString file = choose_file({FileMode::Open, this, "Open line segments", "data", "*.msr"});
    // An empty name means the chooser was left without a file; nothing is loaded.
    if (file.isEmpty())
        return;
    emit load_linesegments_signal(file);
    // The view's lines are read back one by one, so the list matches whatever the load left.
    rebuild_list();
}

void QtMeasureWidget::save_event()
{
    const QString file = choose_file({FileMode::Save, this, "Save line segments", "data", "*.msr"});
    if (!file.isEmpty())
        emit save_linesegments_signal(with_extension(file, ".msr"));
}

void QtMeasureWidget::linesegment_event()
{
    // The click has just toggled "Line"; it is switched on only by the
    // view's start answer.
    if (lineButton->isChecked())
        lineButton->setChecked(false);
    emit linesegment_signal();
}

void QtMeasureWidget::start_linesegment_slot()
{
    // A restart during recording re-sends the same row and name, so no second row appears for one
    // line.
    lineButton->setChecked(true);
    if (recording_entry_ >= 0 && recording_entry_ < itemCount) {
        QListWidgetItem* item = listBox->item(recording_entry_);
        listBox->setCurrentItem(item);
        emit start_linesegment_signal(recording_entry_, item->text());
        return;
    }
    // The new row is named by its index: with itemCount 3 it is "line-segment 3" at row 3,
    // recording_entry_ becomes 3 and itemCount 4. The start signal carries 3, sent before the
    // count grows.
    const QString entry = QString("line-segment %1").arg(itemCount);
    insert_entry(itemCount, Qt::red, entry);
    recording_entry_ = itemCount;
    emit start_linesegment_signal(itemCount, entry);
    itemCount += 1;
}

void QtMeasureWidget::cancel_linesegment_slot()
{
    MessageRequest r;
    r.parent = this;
    r.icon = QMessageBox::Warning;
    r.caption = "WARNING";
    r.text = "No volume loaded. \n";
    r.buttons = QMessageBox::Ok;
    r.default_button = QMessageBox::Ok;
    ask_user(r);
}

void QtMeasureWidget::end_linesegment_slot()
{
    // The button goes off before properties_box, which returns at once while it is checked.
    lineButton->setChecked(false);
    // The recorded row is selected so properties_box edits that line.
    if (recording_entry_ >= 0 && recording_entry_ < itemCount)
        listBox->setCurrentRow(recording_entry_);
    recording_entry_ = -1;
    properties_box();
}

void QtMeasureWidget::doubleclicked_event(QListWidgetItem*)
{
    properties_box();
}

bool QtMeasureWidget::ask_view(int r)
{
    answered_ = false;
    emit linesegment_getinfo_signal(r);
    return answered_;
}

void QtMeasureWidget::rebuild_list()
{
    QString recording_name;
    if (recording_entry_ >= 0 && recording_entry_ < itemCount)
        recording_name = listBox->item(recording_entry_)->text();
    // The list is cleared only after the recorded row's name is saved. With a recorded
    // "line-segment 2" and four loaded lines, rows 0..3 come from the view and the recorded line
    // becomes row 4.
    listBox->clear();
    itemCount = 0;
    while (ask_view(itemCount)) {
        insert_entry(itemCount, colour.isValid() ? colour : QColor(Qt::black), name);
        itemCount += 1;
    }
    // A line still being recorded lands after the loaded ones.
    if (!recording_name.isEmpty()) {
        insert_entry(itemCount, Qt::red, recording_name);
        recording_entry_ = itemCount;
        itemCount += 1;
    } else {
        recording_entry_ = -1;
    }
}

void QtMeasureWidget::properties_box()
{
    // No editing while a line is recorded.
    if (lineButton->isChecked())
        return;
    int r = 0;
    // The last selected row is edited; with none selected it falls back to row 0.
    for (int i = 0; i < listBox->count(); ++i)
        if (listBox->item(i)->isSelected())
            r = i;
    // An entry that the view holds no line for has no properties to edit.
    if (!ask_view(r))
        return;

    // Only one properties box exists at a time; the previous one is destroyed before a new one is
    // built.
    delete propertiesBox;
    propertiesBox = new QDialog(this);
    propertiesBox->setObjectName("line-segment-properties");
    propertiesBox->setWindowTitle("Line-Segment Properties");
    propertiesBox->setModal(true);

    QGroupBox* group = make_strip_group(propertiesBox, 1, Qt::Horizontal);
    QGroupBox* name_group = make_strip_group(group, 1, Qt::Vertical);
    group->layout()->addWidget(name_group);
    name_group->layout()->addWidget(new QLabel("Name:\t", name_group));
    nameEdit = new QLineEdit(name, name_group);
    name_group->layout()->addWidget(nameEdit);

    QGroupBox* length_group = make_strip_group(group, 1, Qt::Vertical);
    group->layout()->addWidget(length_group);
    length_group->layout()->addWidget(new QLabel("Length:", length_group));
    auto* length_label = new QLabel(QString::number(length, 'g', 6) + " microns", length_group);
    length_label->setObjectName("length");
    length_label->setFrameStyle(QFrame::Panel | QFrame::Raised);
    length_group->layout()->addWidget(length_label);

    QGroupBox* colour_group = make_strip_group(group, 1, Qt::Vertical);
    group->layout()->addWidget(colour_group);
    colour_group->layout()->addWidget(new QLabel("Colour:", colour_group));
    QGroupBox* colour_row = make_strip_group(colour_group, 1, Qt::Vertical);
    colour_group->layout()->addWidget(colour_row);
    swatch = new QLabel(colour_row);
    swatch->setObjectName("swatch");
    swatch->setFrameStyle(QFrame::Panel | QFrame::Raised);
    swatch->setAutoFillBackground(true);
    QPalette palette = swatch->palette();
    palette.setColor(QPalette::Window, colour);
    swatch->setPalette(palette);
    colour_row->layout()->addWidget(swatch);
    QPushButton* change = add_button(colour_row, "change");
    connect(change, &QPushButton::pressed, this, &QtMeasureWidget::details_col);

    QGroupBox* answer_row = make_strip_group(group, 1, Qt::Vertical);
    group->layout()->addWidget(answer_row);
    QPushButton* ok = add_button(answer_row, "OK");
    QPushButton* cancel = add_button(answer_row, "CANCEL");
    connect(ok, &QPushButton::pressed, this, &QtMeasureWidget::details_ok);
    connect(cancel, &QPushButton::pressed, this, &QtMeasureWidget::details_cancel);

    auto* layout = new QVBoxLayout(propertiesBox);
    layout->setObjectName("topmost_blayout");
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(group, 1);
    propertiesBox->adjustSize();

    // Cleared first, so a box closed any way other than OK counts as cancelled.
    dialogResult = 0;
    run_modal(propertiesBox);
    if (dialogResult != 1)
        return;
    // On OK the row takes the edited name and the colour last chosen with "change", and the view
    // gets both, the colour as 0..255 with an invalid one sent as black.
    name = nameEdit->text();
    if (QListWidgetItem* item = listBox->item(r)) {
        item->setIcon(swatch_icon(colour));
        item->setText(name);
    }
    const Vector rgb = colour.isValid() ? Vector(float(colour.red()), float(colour.green()), float(colour.blue()))
                                        : Vector(0, 0, 0);
    emit linesegment_setinfo_signal(r, name, rgb);
}

void QtMeasureWidget::details_ok()
{
    // The result is set before done, so properties_box reads it once run_modal returns.
    dialogResult = 1;
    propertiesBox->done(QDialog::Accepted);
}

void QtMeasureWidget::details_cancel()
{
    dialogResult = 0;
    propertiesBox->done(QDialog::Rejected);
}

void QtMeasureWidget::details_col()
{
    // The swatch follows the pick at once. On CANCEL nothing is sent, and the next ask_view
    // overwrites colour.
    colour = choose_colour(colour, this, "Choose a colour");
    QPalette palette = swatch->palette();
    palette.setColor(QPalette::Window, colour);
    swatch->setPalette(palette);
}

void QtMeasureWidget::linesegment_sendinfo_slot(QString name_, Vector c, float length_)
{
    answered_ = true;
    name = name_;
    // Rounded to nearest: 0.5 becomes int(127.5 + 0.5) = 128, while linesegment_add_slot truncates
    // the same channel to 127.
    colour = line_colour(c, 0.5f);
    length = length_;
}

void QtMeasureWidget::linesegment_add_slot(QString name_, Vector c, float)
{
    insert_entry(itemCount, line_colour(c, 0), name_);
    itemCount += 1;
}

void QtMeasureWidget::del_event()
{
    // Deleting is refused while a line is recorded, since rows and the view's lines must stay in
    // step.
    if (lineButton->isChecked())
        return;
    MessageRequest r;
    r.parent = this;
    r.icon = QMessageBox::Warning;
    r.caption = "Deleting...";
    r.text = "Are you sure you want to delete the selected item? \n";
    r.buttons = QMessageBox::Yes | QMessageBox::No;
    r.escape_button = QMessageBox::No;
    if (ask_user(r) != QMessageBox::Yes)
        return;
    // The rows are read first: removing the current entry moves the
    // selection to its neighbour. From the last, so every index stays that
    // of the view's line.
    std::vector<int> rows;
    for (int i = 0; i < itemCount; ++i)
        if (listBox->item(i)->isSelected())
            rows.push_back(i);
    // Rows 1 and 3 selected go as 3 then 1, each with its own del_line_signal, and itemCount drops
    // by two.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        delete listBox->takeItem(*it);
        emit del_line_signal(*it);
        itemCount -= 1;
    }
}

void QtMeasureWidget::selectall_event() {}
