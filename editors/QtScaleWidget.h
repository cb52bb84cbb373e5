#pragma once

#include <QString>
#include <QWidget>

class QButtonGroup;
class QLabel;
class QPushButton;

// The "Scale" tab of the measure editor: the microscope objective and
// magnification the volume was imaged with. Each choice goes to the view,
// which answers with the micron scale that the info line then shows.
class QtScaleWidget : public QWidget {
    Q_OBJECT
public:
    float magnification = 0;     // as last reported by the view
    float objective = 0;
    float micronsPerVoxel = 0;   // microns per voxel side
    QLabel* infoLabel = nullptr;
    QButtonGroup* objectivesGroup = nullptr;       // ids 0..2: "0.5x", "0.63x", "Custom"
    QButtonGroup* magnificationsGroup = nullptr;   // ids 0..12: "0.8x" .. "10.0x", "Custom"

    explicit QtScaleWidget(QWidget* parent = nullptr, const QString& name = QString());

    void build();

public slots:
    void objectives_event(int id);
    void magnifications_event(int id);
    void scale_slot(float objective, float magnification, float micronsPerVoxel);

signals:
    void objectives_signal(float objective);
    void magnifications_signal(float magnification);

private:
    // The button checked after the last accepted choice (-1 none), so that
    // a refused or cancelled custom value leaves the groups as they were.
    int objective_id_ = -1;
    int magnification_id_ = -1;

    // The custom value typed for `group`'s "Custom" button, sent with
    // `signal`; a refused or cancelled entry sends nothing.
    void custom_event(QButtonGroup* group, int id, int& accepted_id, const QString& caption,
                      void (QtScaleWidget::*signal)(float));
};
