#pragma once

#include <QWidget>

class QComboBox;

// The "Misc" tab: one whole-volume operation chosen in a combo box.
class QtMiscWidget : public QWidget {
    Q_OBJECT
public:
    int operation = 0;   // 0 RGB invert, 1 HSV invert, 2 convert to intensity
    QComboBox* combo = nullptr;

    explicit QtMiscWidget(QWidget* parent = nullptr, const QString& name = QString());

    void build();
    void apply();
    void reset();

public slots:
    void misc_combobox_event(int index);

signals:
    void rgb_invert_signal();
    void hsv_invert_signal();
    void i_convert_signal();
};
