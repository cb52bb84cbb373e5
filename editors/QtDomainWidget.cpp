/*
 * Maintains a list of volume domains, shows each one as a checkable row, and turns the panel's
 * buttons into list edits, property boxes and requests to the view. The domains live in an owned
 * ListDomain, and name_map links each row's text to that domain's position there. Row text, map
 * key and domain name are kept equal, which is why names are made unique on every insert or
 * rename. Operations act on the ticked rows, not on the highlighted one. Loading, saving and
 * display are only signalled, with this panel or the list passed to the receiver.
 */
#include "QtDomainWidget.h"

#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "CaptionedSlider.h"
#include "EditorChoosers.h"
#include "ListDomain.h"
#include "StripGroup.h"
#include "VolDomain.h"

namespace {

// Auto-default is turned off, so inside the modal boxes Enter does not press one of these buttons
// by default.
QPushButton* add_button(QWidget* parent, QLayout* layout, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setAutoDefault(false);
    layout->addWidget(b);
    return b;
}

// Gives the group a vertical layout and appends it to into; callers add widgets to it through
// layout().
QGroupBox* stacked_group(QWidget* parent, QLayout* into)
{
    auto* g = new QGroupBox(parent);
    new QVBoxLayout(g);
    into->addWidget(g);
    return g;
}

// An invalid colour paints black, the same fallback popup_rgb uses, so the swatch shows the colour
// OK would store. The palette shows only because autoFillBackground is set on the label.
void paint_swatch(QLabel* swatch, const QColor& colour)
{
    QPalette palette = swatch->palette();
    palette.setColor(QPalette::Window, colour.isValid() ? colour : QColor(Qt::black));
    swatch->setPalette(palette);
}

QString name_of(const VolDomain* d)
{
    return QString::fromStdString(d->name);
}

} // namespace

QtDomainWidget::QtDomainWidget(QWidget* parent, const QString& object_name)
    : QWidget(parent), domains(std::make_unique<ListDomain>())
{
    setObjectName(object_name);
}

QtDomainWidget::~QtDomainWidget() = default;

// Lays out three sections from top to bottom inside outer: the file row, the list with its buttons
// and operation combo, and the tissue slider.
void QtDomainWidget::build()
{
    auto* outer = new QGroupBox(this);
    auto* stack = new QVBoxLayout(outer);

    // 1. The file row.
    auto* files = new QHBoxLayout;
    stack->addLayout(files);
    QPushButton* load = add_button(outer, files, "Load");
    QPushButton* save = add_button(outer, files, "Save");
    QPushButton* import = add_button(outer, files, "Import");
    connect(load, &QPushButton::clicked, this, &QtDomainWidget::load_event);
    connect(save, &QPushButton::clicked, this, &QtDomainWidget::save_event);
    connect(import, &QPushButton::clicked, this, &QtDomainWidget::add_event);

    // 2. The buttons beside the list, then the operations.
    QGroupBox* middle = stacked_group(outer, stack);
    auto* row = new QHBoxLayout;
    middle->layout()->addItem(row);
    auto* column_frame = new QFrame(middle);
    column_frame->setFrameStyle(QFrame::NoFrame);
    auto* column = new QVBoxLayout(column_frame);
    QPushButton* select_all = add_button(column_frame, column, "Select All");
    QPushButton* unselect_all = add_button(column_frame, column, "Unselect All");
    add_button(column_frame, column, "Group");
    add_button(column_frame, column, "UnGroup");
    add_button(column_frame, column, "Copy");
    deleteButton = add_button(column_frame, column, "Delete");
    connect(select_all, &QPushButton::clicked, this, &QtDomainWidget::selectall_event);
    connect(unselect_all, &QPushButton::clicked, this, &QtDomainWidget::unselectall_event);
    connect(deleteButton, &QPushButton::clicked, this, &QtDomainWidget::del_event);
    row->addWidget(column_frame);
    listView = new QTreeWidget(middle);
    listView->setObjectName("ListView");
    listView->setColumnCount(1);
    listView->setHeaderLabels({"Domains"});
    listView->setRootIsDecorated(false);
    // Selection only highlights a row; the operations read the ticks set by the check boxes.
    listView->setSelectionMode(QAbstractItemView::SingleSelection);
    row->addWidget(listView, 1);
    // Double-clicking a row opens its properties box.
    connect(listView, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item, int) { doubleclicked_event(item); });
    middle->layout()->addWidget(new QLabel("Operations:\t", middle));
    operationsList = new QComboBox(middle);
    operationsList->setObjectName("edComboBox");
    operationsList->setEditable(false);
    // apply() matches operations by these exact texts.
    operationsList->addItems({"Display Domains and Tissue", "Display Domains", "And", "Or", "Xor", "Not"});
    middle->layout()->addWidget(operationsList);

    // 3. The tissue's transparency.
    auto* tissue_frame = new QFrame(outer);
    tissue_frame->setFrameStyle(QFrame::NoFrame);
    auto* tissue = new QVBoxLayout(tissue_frame);
    CaptionedSlider s = add_captioned_slider(tissue_frame, tissue, "Tissue Transparancy :   50%",
                                             "tissueTransparancy_slider", 0, 100, tissue_percent, 25);
    tissueLabel = s.label;
    tissueLabel->setObjectName("tissueTransparancy_lb");
    tissueSlider = s.slider;
    tissueSlider->setPageStep(5);
    tissue->addWidget(new QLabel(tissue_frame));
    // tissue_percent follows this slider and is sent with display_domains_and_tissue_signal.
    connect(tissueSlider, &QSlider::valueChanged, this, &QtDomainWidget::tissueTransparancy_event);
    stack->addWidget(tissue_frame);

    lay_out_panel(this, outer, "vboxlayout", 5, 1, 5);
}

// ---- The list ----

QString QtDomainWidget::unique_name(const QString& name) const
{
    // Example: with "And" and "And[2]" taken, "And" gives "And[3]". An empty name starts from
    // "default". The loop ends because name_map is finite.
    const QString base = name.isEmpty() ? QStringLiteral("default") : name;
    if (!name_map.contains(base))
        return base;
    for (int k = 2;; ++k) {
        const QString candidate = base + '[' + QString::number(k) + ']';
        if (!name_map.contains(candidate))
            return candidate;
    }
}

QTreeWidgetItem* QtDomainWidget::add_item(const QString& text)
{
    // Rows start unticked and user-checkable, so a new domain takes part in no operation until it
    // is ticked.
    auto* item = new QTreeWidgetItem(listView, QStringList{text});
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, Qt::Unchecked);
    return item;
}

void QtDomainWidget::add_domain_slot(VolDomain* domain)
{
    if (!domain)
        return;
    QString name = name_of(domain);
    // The domain itself is renamed, so its name, the row text and the map key stay equal.
    if (name_map.contains(name)) {
        name = unique_name(name);
        domain->set_name(name.toStdString());
    }
    // The list size before adding is the position the domain holds if add appends it, which is the
    // same index that rebuild_from_list assigns.
    name_map[name] = int(domains->size());
    domains->add(domain);
    add_item(name);
}

void QtDomainWidget::add_domain_with_popup_slot(VolDomain* domain)
{
    if (!domain)
        return;
    add_domain_slot(domain);
    // The newly added row is the last one, because add_item appended a row for the domain just
    // added.
    properties_box(listView->topLevelItem(listView->topLevelItemCount() - 1));
}

std::vector<int> QtDomainWidget::ticked_positions() const
{
    std::vector<int> positions;
    // Positions come out in row order, one for each ticked row.
    for (int i = 0; i < listView->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = listView->topLevelItem(i);
        if (item->checkState(0) == Qt::Checked)
            positions.push_back(name_map.value(item->text(0)));
    }
    return positions;
}

// Needed after a removal because later positions shift. Every row is recreated, so all ticks are
// lost.
void QtDomainWidget::rebuild_from_list()
{
    name_map.clear();
    listView->clear();
    for (std::size_t i = 0; i < domains->size(); ++i) {
        const QString name = name_of(domains->domains[i]);
        name_map[name] = int(i);
        add_item(name);
    }
}

void QtDomainWidget::selectall_event()
{
    for (int i = 0; i < listView->topLevelItemCount(); ++i)
        listView->topLevelItem(i)->setCheckState(0, Qt::Checked);
}

void QtDomainWidget::unselectall_event()
{
    for (int i = 0; i < listView->topLevelItemCount(); ++i)
        listView->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
}

void QtDomainWidget::del_event()
{
    MessageRequest r;
    r.parent = nullptr;
    r.icon = QMessageBox::Information;
    r.caption = "Delete Domains";
    r.text = "Do you really want to delete these domains?\n";
    r.buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    r.default_button = QMessageBox::No;
    r.escape_button = QMessageBox::Cancel;
    // Only Yes deletes; No, Cancel and Escape (which gives Cancel) leave the list unchanged.
    if (ask_user(r) != QMessageBox::Yes)
        return;
    domains->remove(ticked_positions());
    rebuild_from_list();
}

// ---- The boxes ----

QColor QtDomainWidget::popup_rgb() const
{
    return popup_colour.isValid() ? popup_colour : QColor(Qt::black);
}

// Builds a modal box in a dialog owned here, which is destroyed on return along with its children.
// box, nameEdit, swatch and transparencyLabel point into it only while it runs and are set to null
// afterwards, so the slots test them before use. The typed name is returned whether or not the box
// was accepted. Callers read props_ok or new_ok, set by the OK and CANCEL slots, to tell the two
// apart.
QString QtDomainWidget::run_box(const QString& caption, const QString& object_name, const QString& text, int alpha,
                                bool properties)
{
    std::unique_ptr<QDialog> owned(new QDialog(this));
    box = owned.get();
    box->setWindowTitle(caption);
    box->setObjectName(object_name);
    box->setModal(true);

    auto* group = new QGroupBox(box);
    auto* rows = new QVBoxLayout(group);
    rows->addWidget(new QLabel("Name:\t", group));
    nameEdit = new QLineEdit(text, group);
    rows->addWidget(nameEdit);

    rows->addWidget(new QLabel("Colour:", group));
    auto* colour_row = new QHBoxLayout;
    rows->addLayout(colour_row);
    swatch = new QLabel(group);
    swatch->setObjectName("swatch");
    swatch->setFrameStyle(QFrame::Panel | QFrame::Raised);
    swatch->setAutoFillBackground(true);
    paint_swatch(swatch, popup_colour);
    colour_row->addWidget(swatch, 1);
    QPushButton* change = add_button(group, colour_row, "change");
    connect(change, &QPushButton::pressed, this, &QtDomainWidget::details_col);
    CaptionedSlider s = add_captioned_slider(group, rows, "Transparancy:   " + QString::number(alpha),
                                             "transparancy_slider", 0, 255, alpha, 25);
    transparencyLabel = s.label;
    transparencyLabel->setObjectName("transparancy_lb");
    s.slider->setPageStep(5);
    connect(s.slider, &QSlider::valueChanged, this, &QtDomainWidget::transparancy_event);

    auto* answers = new QHBoxLayout;
    rows->addLayout(answers);
    QPushButton* ok = add_button(group, answers, "OK");
    QPushButton* cancel = add_button(group, answers, "CANCEL");
    // properties selects which pair of flag-setting slots the buttons reach.
    if (properties) {
        connect(ok, &QPushButton::pressed, this, &QtDomainWidget::details_ok);
        connect(cancel, &QPushButton::pressed, this, &QtDomainWidget::details_cancel);
    } else {
        connect(ok, &QPushButton::pressed, this, &QtDomainWidget::newDomainDetails_ok);
        connect(cancel, &QPushButton::pressed, this, &QtDomainWidget::newDomainDetails_cancel);
    }

    auto* layout = new QVBoxLayout(box);
    layout->setObjectName("topmost_blayout");
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(group);
    box->adjustSize();

    run_modal(box);
    // The text is read before box is cleared and the dialog is deleted.
    const QString typed = nameEdit->text();
    box = nullptr;
    nameEdit = nullptr;
    swatch = nullptr;
    transparencyLabel = nullptr;
    return typed;
}

void QtDomainWidget::properties_box(QTreeWidgetItem* item)
{
    if (!item)
        return;
    // A row whose text is not in name_map is ignored.
    const auto found = name_map.constFind(item->text(0));
    if (found == name_map.constEnd())
        return;
    const int position = found.value();
    VolDomain* domain = domains->domains.at(std::size_t(position));
    popup_name = name_of(domain);
    // The domain's colour holds red, green and blue in x, y and z, and the transparency that the
    // box's slider shows in w.
    popup_colour = QColor(int(domain->colour.x), int(domain->colour.y), int(domain->colour.z));
    popup_transparency = int(domain->colour.w);

    // Cleared first, so closing the box without OK counts as cancelled.
    props_ok = 0;
    const QString typed = run_box("Line-Segment Properties", "line-segment-properties", popup_name,
                                  popup_transparency, true);
    if (props_ok != 1 || typed.isEmpty())
        return;

    const QString old = item->text(0);
    // An unchanged name is kept, and any other name is made unique against all current names. For
    // example, typing "And" while another row is "And" gives "And[2]".
    const QString name = typed == old ? typed : unique_name(typed);
    name_map.remove(old);
    name_map[name] = position;
    const QColor rgb = popup_rgb();
    domain->set_colour(Vector(float(rgb.red()), float(rgb.green()), float(rgb.blue()), float(popup_transparency)));
    domain->set_name(name.toStdString());
    item->setText(0, name);
}

void QtDomainWidget::doubleclicked_event(QTreeWidgetItem* item)
{
    properties_box(item);
}

bool QtDomainWidget::new_domain_popup(QString& name, Vector& colour)
{
    // Each new-domain box starts at transparency 150 and with the colour last chosen in any box.
    popup_transparency = 150;
    new_ok = 0;
    const QString typed = run_box("New Domain Properties", "New Domain properties", name, popup_transparency, false);
    if (new_ok != 1 || typed.isEmpty())
        return false;
    // name carries the suggested name in and the unique chosen name out.
    name = unique_name(typed);
    const QColor rgb = popup_rgb();
    colour = Vector(float(rgb.red()), float(rgb.green()), float(rgb.blue()), float(popup_transparency));
    return true;
}

void QtDomainWidget::details_ok()
{
    // The flag is set before done() ends the modal loop, so run_box's caller sees it.
    props_ok = 1;
    if (box)
        box->done(QDialog::Accepted);
}

void QtDomainWidget::details_cancel()
{
    props_ok = 0;
    if (box)
        box->done(QDialog::Rejected);
}

void QtDomainWidget::newDomainDetails_ok()
{
    new_ok = 1;
    if (box)
        box->done(QDialog::Accepted);
}

void QtDomainWidget::newDomainDetails_cancel()
{
    new_ok = 0;
    if (box)
        box->done(QDialog::Rejected);
}

void QtDomainWidget::details_col()
{
    // A cancelled dialog keeps the colour there was.
    const QColor chosen = choose_colour(popup_colour, this, "Choose a colour");
    if (!chosen.isValid())
        return;
    popup_colour = chosen;
    // swatch is null once the box has closed.
    if (swatch)
        paint_swatch(swatch, popup_colour);
}

void QtDomainWidget::transparancy_event(int value)
{
    popup_transparency = value;
    if (transparencyLabel)
        transparencyLabel->setText(caption_text("Transparancy:", value));
}

void QtDomainWidget::tissueTransparancy_event(int value)
{
    tissue_percent = value;
    tissueLabel->setText("Tissue Transparancy :   " + QString::number(value) + "%");
}

// ---- Apply: showing and combining ----

void QtDomainWidget::apply()
{
    const QString operation = operationsList->currentText();
    QString name;
    Vector colour;
    // The display operations act at once. And, Or and Xor first ask for the new domain's name and
    // colour, suggesting "And", "Or" or "xor", and do nothing when that box is cancelled.
    if (operation == "Display Domains and Tissue") {
        display_domains_and_tissue();
    } else if (operation == "Display Domains") {
        display_domains();
    } else if (operation == "And") {
        name = "And";
        if (new_domain_popup(name, colour))
            and_domains(name, colour);
    } else if (operation == "Or") {
        name = "Or";
        if (new_domain_popup(name, colour))
            or_domains(name, colour);
    } else if (operation == "Xor") {
        name = "xor";
        if (new_domain_popup(name, colour))
            xor_domains(name, colour);
    }
    // The combo returns to its first entry after every apply.
    operationsList->setCurrentIndex(0);
}

void QtDomainWidget::display_domains()
{
    // The selection holds the list's own domains and owns none.
    ListDomain selection = domains->select(ticked_positions());
    // selection is local, so receivers must use the pointer during the emit and must not keep it.
    emit display_domains_signal(&selection);
}

void QtDomainWidget::display_domains_and_tissue()
{
    ListDomain selection = domains->select(ticked_positions());
    emit display_domains_and_tissue_signal(&selection, tissue_percent);
}

void QtDomainWidget::and_domains(const QString& name, const Vector& colour)
{
    const std::vector<int> ticked = ticked_positions();
    // With nothing ticked, no domain is made. Otherwise the result leaves its unique_ptr and goes
    // through add_domain_slot, which records it under its name.
    if (!ticked.empty())
        add_domain_slot(domains->select(ticked).intersection(name.toStdString(), colour).release());
}

void QtDomainWidget::or_domains(const QString& name, const Vector& colour)
{
    const std::vector<int> ticked = ticked_positions();
    if (!ticked.empty())
        add_domain_slot(domains->select(ticked).union_all(name.toStdString(), colour).release());
}

void QtDomainWidget::xor_domains(const QString& name, const Vector& colour)
{
    const std::vector<int> ticked = ticked_positions();
    if (!ticked.empty())
        add_domain_slot(domains->select(ticked).exclusive(name.toStdString(), colour).release());
}

// ---- Files ----

void QtDomainWidget::load_event()
{
    open_for_loading(true);
}

void QtDomainWidget::add_event()
{
    open_for_loading(false);
}

void QtDomainWidget::open_for_loading(bool replace)
{
    // A cancelled chooser yields an empty path, which also reaches this warning.
    const QString file = choose_file({FileMode::Open, this, "LOAD Domains", ".", "*.lgd"});
    if (file.isEmpty() || !QFile::exists(file)) {
        MessageRequest r;
        r.parent = this;
        r.icon = QMessageBox::Warning;
        r.caption = "Loading Domains";
        r.text = file + "\n" + "This file does NOT exists. No domains have been loaded!";
        r.buttons = QMessageBox::Ok;
        r.default_button = QMessageBox::Ok;
        ask_user(r);
        return;
    }
    // The view empties the list only once the file has been read.
    if (replace)
        emit load_domains_signal(file, this);
    else
        emit add_domains_from_file_signal(file, this);
}

// Empties the list, the rows and name_map together, so that none of them refers to a removed
// domain.
void QtDomainWidget::clear_domains()
{
    domains->clear();
    listView->clear();
    name_map.clear();
}

void QtDomainWidget::save_event()
{
    QString file = choose_file({FileMode::Save, this, "SAVE Domains", ".", "*.lgd"});
    if (file.isEmpty())
        return;
    // The check ignores case: "set" becomes "set.lgd", while "set.LGD" is kept.
    if (file.right(4).toLower() != ".lgd")
        file += ".lgd";
    // The overwrite question comes after the extension is added, so it concerns the file that will
    // actually be written.
    if (QFile::exists(file)) {
        MessageRequest r;
        r.parent = this;
        r.icon = QMessageBox::Warning;
        r.caption = "Saving Domains";
        r.text = file + "\nThis file already exists. \nReplace existing file?\n";
        r.buttons = QMessageBox::Yes | QMessageBox::No;
        r.default_button = QMessageBox::No;
        r.escape_button = QMessageBox::No;
        if (ask_user(r) != QMessageBox::Yes)
            return;
    }
    // Only the request is sent; the receiver writes the file.
    emit save_domains_signal(file, domains.get());
}
