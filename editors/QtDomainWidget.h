#pragma once

#include <memory>
#include <vector>

#include <QColor>
#include <QMap>
#include <QString>
#include <QWidget>

#include "Vector.h"

class ListDomain;
class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QTreeWidget;
class QTreeWidgetItem;
class VolDomain;

// The "Domain List" page: owns the program's one list of domains and shows
// it as check-box items, one per domain, labelled with its name. Ticked
// domains are shown in the view alone or over the tissue, or combined into
// a new domain; the page also loads, imports, saves and deletes domains and
// edits a domain's name, colour and transparency. Painting, reading and
// writing happen in the view, reached by signals.
//
// The items, the keys of name_map and the names of the domains are always
// the same set of names, none repeated; name_map gives each name's position
// in the list.
class QtDomainWidget : public QWidget {
    Q_OBJECT
public:
    int props_ok = 0;               // the properties box: 1 after "OK", 0 otherwise
    int new_ok = 0;                 // the new-domain box, the same way
    int popup_transparency = 0;     // alpha chosen in the open box, 0..255
    int tissue_percent = 50;        // opacity of the tissue under the domains, 0..100
    std::unique_ptr<ListDomain> domains;   // owns its domains
    QMap<QString, int> name_map;    // name -> position in domains
    QString popup_name;             // the properties box's domain name
    QColor popup_colour;            // shared by both boxes, kept between them; invalid reads as black

    QLabel* swatch = nullptr;                // the open box's colour swatch
    QLabel* transparencyLabel = nullptr;     // the open box's "transparancy_lb"
    QLabel* tissueLabel = nullptr;           // "tissueTransparancy_lb"
    QComboBox* operationsList = nullptr;     // "edComboBox"
    QTreeWidget* listView = nullptr;         // "ListView"
    QDialog* box = nullptr;                  // the box while it runs
    QLineEdit* nameEdit = nullptr;           // its name field
    QPushButton* deleteButton = nullptr;
    QSlider* tissueSlider = nullptr;         // "tissueTransparancy_slider"

    explicit QtDomainWidget(QWidget* parent = nullptr, const QString& object_name = QString());
    ~QtDomainWidget() override;

    void build();
    void apply();

    void display_domains();
    void display_domains_and_tissue();
    // New domains from the ticked ones, added under `name` (already unique).
    void and_domains(const QString& name, const Vector& colour);
    void or_domains(const QString& name, const Vector& colour);
    void xor_domains(const QString& name, const Vector& colour);
    // The new-domain box proposing `name`; true when answered with "OK" and
    // a name, which then comes back unique in `name` with the chosen colour
    // (0..255, alpha the transparency).
    bool new_domain_popup(QString& name, Vector& colour);
    // `name`, or its first variant name[2], name[3], ... not in use; an
    // empty name is "default".
    QString unique_name(const QString& name) const;
    // Destroys every domain and empties the list view and the name map: the
    // view calls it once a file that replaces the list has been read.
    void clear_domains();

public slots:
    void load_event();
    void add_event();
    void save_event();
    void del_event();
    void selectall_event();
    void unselectall_event();
    void doubleclicked_event(QTreeWidgetItem* item);
    // The domain passes to this panel.
    void add_domain_slot(VolDomain* domain);
    void add_domain_with_popup_slot(VolDomain* domain);
    void details_ok();
    void details_cancel();
    void newDomainDetails_ok();
    void newDomainDetails_cancel();
    void details_col();
    void transparancy_event(int value);
    void tissueTransparancy_event(int value);

signals:
    // The selections sent are only valid during the call and own nothing.
    void display_domains_signal(ListDomain* selection);
    void display_domains_and_tissue_signal(ListDomain* selection, int tissue_percent);
    void load_domains_signal(QString file, QtDomainWidget* panel);
    void add_domains_from_file_signal(QString file, QtDomainWidget* panel);
    void save_domains_signal(QString file, ListDomain* list);
    void add_domain_signal(VolDomain* domain);   // never emitted

private:
    // Positions in domains of the ticked items, from the top down.
    std::vector<int> ticked_positions() const;
    void properties_box(QTreeWidgetItem* item);
    // Builds and runs a modal box: caption, object name, the name field
    // holding `text`, the colour row with a transparency slider at `alpha`,
    // and OK / CANCEL wired to the properties box's slots or the new-domain
    // box's. Returns when it closes; the box is gone then.
    // Gives the name field's text as the box closed.
    QString run_box(const QString& caption, const QString& object_name, const QString& text, int alpha,
                    bool properties);
    void open_for_loading(bool replace);
    void rebuild_from_list();
    QTreeWidgetItem* add_item(const QString& text);
    QColor popup_rgb() const;
};
