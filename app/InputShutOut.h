#pragma once

#include <QObject>
#include <QPointer>

class QEvent;
class QWidget;

// While it lives, no user input reaches any window of the program but one
// (a progress box, and what lies inside it): clicks, moves, keys, the
// wheel, touch and tablet input, context menus, drops, shortcuts and close
// requests meant for any other window are discarded. Work under a progress
// box lets events through to keep the box painted; input acted on then
// would start other work inside it, change what it reads or writes, or
// delete its window.
//
// Discarded means never delivered: before it ends, the shut-out takes in
// and drops everything the window system still holds, so that a click
// made during the work does not act on its result afterwards.
class InputShutOut : public QObject {
public:
    InputShutOut();
    ~InputShutOut() override;   // end()
    InputShutOut(const InputShutOut&) = delete;
    InputShutOut& operator=(const InputShutOut&) = delete;

    // The one window whose input passes (null: none).
    void allow(QWidget* window);

    // Drops what input is pending, then lets input through again. Later
    // calls do nothing.
    void end();

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override;

private:
    QPointer<QWidget> allowed_;
    bool active_ = true;

    bool meant_for_allowed(QObject* receiver) const;
};
