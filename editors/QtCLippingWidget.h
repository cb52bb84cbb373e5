#pragma once

#include <QString>
#include <QWidget>

class QPushButton;

// The "Clipping" tab: chooses one of the view's six clipping planes, shows
// all their outlines and puts planes back on their cube faces. The slots
// run on pressed(), before a toggle button changes, so they read the state
// from before the press. Nothing flows back from the view.
class QtCLippingWidget : public QWidget {
    Q_OBJECT
public:
    QPushButton* resetAllButton = nullptr;       // "RESET ALL"
    QPushButton* resetCurrentButton = nullptr;   // "RESET CURRENT"
    QPushButton* showAllButton = nullptr;        // "SHOW ALL", toggle
    QPushButton* planeButtons[6] = {};           // "Cutting Plane 1".."6", toggles

    explicit QtCLippingWidget(QWidget* parent = nullptr, const QString& name = QString());

    void build();

public slots:
    void plane1_button_event();
    void plane2_button_event();
    void plane3_button_event();
    void plane4_button_event();
    void plane5_button_event();
    void plane6_button_event();
    void showall_button_event();
    void resetall_button_event();
    void resetcurr_button_event();
    // No control reaches these three; the panel offers no invert, load or
    // save button.
    void invert_button_event();
    void cutplane_load_event();
    void cutplane_save_event();

signals:
    void cutplane_select_signal(int plane);   // 0..5, -1 none
    void cutplane_invert_signal(int on);
    void cutplane_load_signal(QString file);
    void cutplane_save_signal(QString file);
    void cutplane_showall_signal(int on);     // 1 all outlines, 0 the selected plane's
    void cutplane_resetall_signal();
    void cutplane_resetcurrent_signal();

private:
    // There is no invert toggle to read, so the slot keeps the state the
    // toggle would have had.
    bool invert_on_ = false;

    void plane_button_event(int index);   // index 0..5
};
