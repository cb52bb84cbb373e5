#pragma once

// What the tests that give input to work under a progress box share: the
// windows the input aims at, and a watch on the box. Header-only.

#include <chrono>
#include <functional>
#include <vector>

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QProgressDialog>
#include <QString>
#include <QTimer>
#include <QtTest>
#include <gtest/gtest.h>

#include "MainWindowDriver.h"
#include "QtTransferFunctionEditorDialogue.h"

inline long long ms_since(std::chrono::steady_clock::time_point start, std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(t - start).count();
}

// The main window at the screen's corner with `volume` loaded (as named on
// the command line), and the transfer editor open beside it, where a box
// (centred on the main window) leaves its buttons uncovered. Check
// HasFatalFailure() after it.
inline void open_beside_transfer_editor(QPointer<QtMainWindow>& window, const QString& volume)
{
    auto* w = new QtMainWindow();
    window = w;
    w->view()->startup_file = 1;
    w->view()->working.file_name = volume;
    w->view()->working.file_type = VOLUME_RAW;
    w->move(0, 0);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w, 30000));
    ASSERT_TRUE(wait_until([&] { return w->view()->backup.has_voxels(); }));
    QtTransferFunctionEditorDialogue* editor = w->transfer_editor;
    w->transfer_editor_event();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor, 30000));
    editor->move(w->frameGeometry().right() + 20, 0);
    ASSERT_TRUE(wait_until([&] { return editor->geometry().left() > w->frameGeometry().right(); }));
    QTest::qWait(100);
}

// A progress box as the program handles it, watched while work holds the
// program: every label it shows while the work lets events through, and
// every time it is shown or hidden. A box's destruction hides it too (QDialog's destructor), but by then it
// is no longer a QProgressDialog: only the hides of a living box count.
class BoxWatch : public QObject {
public:
    using Clock = std::chrono::steady_clock;
    struct Label {
        long long ms;
        QString text;
        bool visible;
    };
    std::vector<Label> labels;
    std::vector<Label> hides;   // each hide of a shown box
    bool shown = false;

    // Calls `at_stage(box)` once, the first time the shown box says `stage`.
    BoxWatch(Clock::time_point start, QString stage, std::function<void(QProgressDialog*)> at_stage)
        : start_(start), stage_(std::move(stage)), at_stage_(std::move(at_stage))
    {
        qApp->installEventFilter(this);
        // Interval 0: runs whenever the work processes events.
        QObject::connect(&timer_, &QTimer::timeout, [this] { look(); });
        timer_.start(0);
    }
    ~BoxWatch() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() != QEvent::Show && e->type() != QEvent::Hide)
            return false;
        auto* box = qobject_cast<QProgressDialog*>(o);
        if (!box)
            return false;
        if (e->type() == QEvent::Show)
            shown = true;
        else if (shown)
            hides.push_back({ms_since(start_, Clock::now()), box->labelText(), false});
        return false;
    }

    // The labels seen, and the hides, on one line.
    void print() const
    {
        for (const Label& l : labels)
            std::printf(" [%lld ms %s%s]", l.ms, qPrintable(l.text), l.visible ? "" : " (hidden)");
        for (const Label& l : hides)
            std::printf(" [%lld ms hidden in %s]", l.ms, qPrintable(l.text));
        std::printf("\n");
        std::fflush(stdout);
    }

private:
    Clock::time_point start_;
    QString stage_;
    std::function<void(QProgressDialog*)> at_stage_;
    QTimer timer_;

    void look()
    {
        const std::vector<QProgressDialog*> boxes = progress_dialogs();
        if (boxes.empty())
            return;
        QProgressDialog* box = boxes.front();
        const Label now{ms_since(start_, Clock::now()), box->labelText(), box->isVisible()};
        if (labels.empty() || labels.back().text != now.text || labels.back().visible != now.visible)
            labels.push_back(now);
        if (at_stage_ && now.visible && now.text == stage_) {
            at_stage_(box);
            at_stage_ = nullptr;
        }
    }
};
