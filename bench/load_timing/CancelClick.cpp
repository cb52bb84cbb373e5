#include "CancelClick.h"

#include <chrono>
#include <thread>

#include "ProgressBoxImage.h"
#include "XScreen.h"

namespace {

// A red cross where the click went.
QImage marked(QImage image, QPoint at)
{
    for (int d = -6; d <= 6; ++d) {
        if (image.rect().contains(at + QPoint(d, 0)))
            image.setPixel(at + QPoint(d, 0), 0xFFFF0000u);
        if (image.rect().contains(at + QPoint(0, d)))
            image.setPixel(at + QPoint(0, d), 0xFFFF0000u);
    }
    return image;
}

} // namespace

void CancelClick::follow(qint64 ms, const QImage& box, QPoint box_at, QRgb panel)
{
    const QImage label = label_of(box);
    switch (step_) {
    case Step::BoxAwaited:
        if (label.isNull() || background_of(box) != panel)
            break;
        // The first stage painted must be the read, the one stage with
        // "Cancel" offered in a RAW load: else the read was over before.
        shot_read = box;
        if (cancel_enabled_of(box)) {
            read_box = ms;
            first_label_ = label;
            step_ = Step::ClickAwaited;
        } else {
            failure = "read_over_before_box_painted";
            step_ = Step::Failed;
        }
        break;
    case Step::ClickAwaited:
        click_when_due(ms, box, box_at, label);
        break;
    case Step::NextStageAwaited:
        await_next_stage(ms, box, label);
        break;
    case Step::Done:
    case Step::Failed:
        break;
    }
}

void CancelClick::click_when_due(qint64 ms, const QImage& box, QPoint box_at, const QImage& label)
{
    const qint64 due = read_box + after_ms_;
    if (box.isNull()) {
        failure = "box_gone_before_click";
        step_ = Step::Failed;
        return;
    }
    // Due before the next sample can act (a sample takes its grabs' time
    // on top of the pause): wait for the moment itself.
    const qint64 step = last_ms_ >= 0 ? ms - last_ms_ : period_ms_;
    last_ms_ = ms;
    if (ms + step + step / 2 < due)
        return;
    while (now_() < due)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const QRect button_rect = cancel_button_rect_of(box);
    if (!cancel_enabled_of(box)) {
        failure = "cancel_not_offered_when_due";
        step_ = Step::Failed;
        return;
    }
    const QPoint button = button_rect.center();
    click_label_ = label;
    click_background_ = background_of(box);
    read_label_at_click = label == first_label_;
    bar_at_click = bar_fill_of(box);
    screen_.click(box_at + button);
    click = now_();
    shot_click = marked(box, button);
    step_ = Step::NextStageAwaited;
}

void CancelClick::await_next_stage(qint64 ms, const QImage& box, const QImage& label)
{
    if (box.isNull()) {
        if (box_unmapped < 0)
            box_unmapped = ms;
        candidate_ms_ = -1;
        return;
    }
    // Another label, painted (the box's own background) and the same in two
    // samples running: a box just mapped is not drawn yet.
    if (label.isNull() || label == click_label_ || background_of(box) != click_background_) {
        candidate_ms_ = -1;
    } else if (candidate_ms_ >= 0 && label == candidate_label_) {
        next_stage = candidate_ms_;
        step_ = Step::Done;
    } else {
        candidate_ms_ = ms;
        candidate_label_ = label;
        shot_next = box;
    }
}
