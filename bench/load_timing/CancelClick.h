#pragma once

// The cancel run, driven sample by sample by what the screen shows: waits
// for the "Please Wait" box to be painted with its first label (the read),
// clicks its "Cancel" a given time later, and times the box's answer: the
// box mapped again, painted, with another label than at the click.

#include <functional>
#include <string>
#include <utility>

#include <QImage>
#include <QPoint>
#include <QRgb>
#include <QtGlobal>

class XScreen;

class CancelClick {
public:
    CancelClick(XScreen& screen, int after_ms, int period_ms, std::function<qint64()> now)
        : screen_(screen), after_ms_(after_ms), period_ms_(period_ms), now_(std::move(now))
    {
    }

    // One sample: `box` is the box's picture (null: none mapped), `box_at`
    // its place on the screen, `panel` the colour of the main window's menu
    // bar, which a painted box has for its background (a box just mapped
    // shows what lies under it).
    void follow(qint64 ms, const QImage& box, QPoint box_at, QRgb panel);

    // Times in ms on the caller's clock, -1: never.
    qint64 read_box = -1;       // the box first painted, with the read's label
    qint64 click = -1;
    qint64 box_unmapped = -1;   // the box first unmapped after the click
    qint64 next_stage = -1;     // the box painted with another label than at the click
    bool read_label_at_click = false;
    double bar_at_click = -1;   // how far the read had come, 0..1
    std::string failure;
    // The box when first painted, at the click (a cross where it went) and
    // at its next stage, to check by eye.
    QImage shot_read, shot_click, shot_next;

private:
    enum class Step { BoxAwaited, ClickAwaited, NextStageAwaited, Done, Failed } step_ = Step::BoxAwaited;
    XScreen& screen_;
    int after_ms_, period_ms_;
    std::function<qint64()> now_;
    QImage first_label_, click_label_, candidate_label_;
    QRgb click_background_ = 0;
    qint64 candidate_ms_ = -1;
    qint64 last_ms_ = -1;   // the sample before, while the click is awaited

    void click_when_due(qint64 ms, const QImage& box, QPoint box_at, const QImage& label);
    void await_next_stage(qint64 ms, const QImage& box, const QImage& label);
};
