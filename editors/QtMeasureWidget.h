#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include "Vector.h"

class QDialog;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

// The "Measures" tab: records polylines in the slice views, lists them,
// names and colours them, deletes them, saves and loads ".msr" files. The
// lines live in the view; entry i of the list stands for the view's line i
// and the panel reaches the lines only through signals. Colours arrive
// from the view as 0..1 and go back as 0..255.
class QtMeasureWidget : public QWidget {
    Q_OBJECT
public:
    QLabel* swatch = nullptr;     // the properties box's colour swatch while it is open
    QColor colour;                // the entry being edited; invalid at start
    QString name;
    float length = 0;             // microns
    QPushButton* loadButton = nullptr;
    QPushButton* saveButton = nullptr;
    QPushButton* lineButton = nullptr;       // on while a line is recorded
    QPushButton* lineLoopButton = nullptr;   // not connected
    QPushButton* polygonButton = nullptr;    // not connected
    int itemCount = 0;
    QListWidget* listBox = nullptr;          // "ListBox"
    QPushButton* selectAllButton = nullptr;
    QPushButton* deleteButton = nullptr;
    int dialogResult = 0;                    // 1 after OK, 0 after CANCEL
    QDialog* propertiesBox = nullptr;        // the properties box last built
    QLineEdit* nameEdit = nullptr;           // its name field

    explicit QtMeasureWidget(QWidget* parent = nullptr, const QString& name = QString());

    void build();

public slots:
    void load_event();
    void save_event();
    void linesegment_event();
    void start_linesegment_slot();
    void cancel_linesegment_slot();
    void end_linesegment_slot();
    void doubleclicked_event(QListWidgetItem* item);
    void details_ok();
    void details_cancel();
    void details_col();
    void linesegment_sendinfo_slot(QString name, Vector colour, float length);   // colour 0..1
    void linesegment_add_slot(QString name, Vector colour, float length);
    void del_event();
    void selectall_event();

signals:
    void linesegment_signal();
    void start_linesegment_signal(int index, QString name);
    void del_line_signal(int index);
    void linesegment_getinfo_signal(int index);
    void linesegment_setinfo_signal(int index, QString name, Vector colour);   // colour 0..255
    void load_linesegments_signal(QString file);
    void save_linesegments_signal(QString file);

private:
    // The entry of the line being recorded, from the view's start answer to
    // its end; -1 while none is. A restart while recording reuses it, so
    // entries never outnumber the view's lines.
    int recording_entry_ = -1;
    // Set when the view answers a linesegment_getinfo_signal.
    bool answered_ = false;

    void insert_entry(int index, const QColor& swatch_colour, const QString& text);
    // Entry r's name and colour from the view; false when it holds no line r.
    bool ask_view(int r);
    // The list again from the view's lines, after a load.
    void rebuild_list();
    void properties_box();
};
