#pragma once

#include <vector>

#include <QWidget>

#include "Vector.h"

class QCheckBox;
class QtHistogram;

// The "Transfer Function" tab: check boxes that choose what the histogram
// view shows and which TransferChannel it works on (1 luminance,
// 2 intensity, 3 red, 4 green, 5 blue, 6 alpha), beside the view itself.
// Apply sends the current channel's 256 curve samples.
class QtTransferFunctionWidget : public QWidget {
    Q_OBJECT
public:
    int channel = 0;   // TransferChannel; 0 until built
    QtHistogram* histogram = nullptr;
    QCheckBox* histogramBox = nullptr;
    QCheckBox* cumFrequencyBox = nullptr;
    QCheckBox* transferFuncBox = nullptr;
    QCheckBox* redBox = nullptr;
    QCheckBox* greenBox = nullptr;
    QCheckBox* blueBox = nullptr;
    QCheckBox* alphaBox = nullptr;
    QCheckBox* luminanceBox = nullptr;
    QCheckBox* intensityBox = nullptr;

    explicit QtTransferFunctionWidget(QWidget* parent = nullptr, const QString& name = QString());

    void build();
    void apply();
    void reset();
    void redraw();

public slots:
    void lumchannel_action();
    void intchannel_action();
    void rchannel_action();
    void gchannel_action();
    void bchannel_action();
    void achannel_action();
    void histoview_action();
    void cumfreview_action();
    void transferfun_action();
    void histogram_slot(int* counts);

signals:
    // Samples in the histogram view's pixels (sample b's y is the output
    // for input b), the view's pixmap size and margin, the channel.
    void transfer_function_signal(std::vector<Vector> samples, float pixmap_size, float margin, int channel);
    void rebuild_histogram_signal();

private:
    void set_channel(int c);
    // Ticks exactly the boxes given among Red, Green, Blue, Alpha,
    // Luminance and Intensity.
    void tick_only(std::initializer_list<QCheckBox*> ticked);
};
