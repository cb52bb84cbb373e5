#pragma once

// Drives the main window as a person would: answers its modal dialogs in
// order, records the status-bar messages and the warning boxes, and
// compares the view's three volumes. Header-only, shared by the main-window
// tests.

#include <cstring>

#include <dlfcn.h>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include <QApplication>
#include <QDialog>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMetaObject>
#include <QMimeData>
#include <QProgressDialog>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>
#include <QtTest>
#include <gtest/gtest.h>

#include "WorkProgress.h"
#include "QtGLObjectWindow.h"
#include "QtGLWidget.h"
#include "QtMainWindow.h"

// Mesa unloads its driver when the last window context goes; what the
// driver keeps for the process then shows up as leaks with no module to
// match the sanitizer's suppressions. Keep it loaded for the whole run.
inline const bool mesa_driver_pinned = [] {
    for (const char* name : {"swrast_dri.so", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
        if (dlopen(name, RTLD_NOW | RTLD_NODELETE))
            return true;
    return false;
}();

// Every progress dialog that exists, shown or waiting to show.
inline std::vector<QProgressDialog*> progress_dialogs()
{
    std::vector<QProgressDialog*> found;
    for (QWidget* w : QApplication::allWidgets())
        if (auto* p = qobject_cast<QProgressDialog*>(w))
            found.push_back(p);
    return found;
}

// A progress box (a load's, a rebuild's) shows after `ms` while this lives.
class ProgressBoxDelay {
public:
    explicit ProgressBoxDelay(int ms) { WorkProgress::show_after_ms = ms; }
    ~ProgressBoxDelay() { WorkProgress::show_after_ms = saved_; }
    ProgressBoxDelay(const ProgressBoxDelay&) = delete;
    ProgressBoxDelay& operator=(const ProgressBoxDelay&) = delete;

private:
    int saved_ = WorkProgress::show_after_ms;
};

// Answers each new modal dialog with the next step (progress dialogs are
// left alone). Message boxes are answered with Ok by default and recorded.
class ModalDriver {
public:
    using Step = std::function<void(QWidget*)>;
    std::deque<Step> steps;
    std::vector<QString> boxes;        // caption + ": " + text of every message box
    std::vector<QString> dialogs;      // class or object name of every other modal seen

    // With click_ok, a message box is left up for hold_box_ms and then its
    // Ok button is clicked through the window system, as a person clicks
    // it: a modal window opened over the box blocks that click. A box still
    // up 2 s after its click counts in ok_ignored and is closed, with any
    // progress dialog, so that the test goes on.
    bool click_ok = false;
    int hold_box_ms = 0;
    int ok_ignored = 0;
    // Progress dialogs that existed, shown or waiting to show, while a box was up.
    int progress_with_box = 0;

    ModalDriver()
    {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start();
    }

    void then(Step s) { steps.push_back(std::move(s)); }

    // Steps for the usual dialogs.
    static Step choose_file(const QString& path)
    {
        return [path](QWidget* w) {
            auto* d = qobject_cast<QFileDialog*>(w);
            ASSERT_NE(d, nullptr) << "expected a file dialog, got " << w->metaObject()->className();
            // Typed into the name field and confirmed, as a person does.
            auto* edit = d->findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(edit, nullptr);
            edit->setText(path);
            QTest::keyClick(edit, Qt::Key_Return);
        };
    }
    static Step cancel()
    {
        return [](QWidget* w) { static_cast<QDialog*>(w)->reject(); };
    }
    static Step press(const QString& text)
    {
        return [text](QWidget* w) {
            for (QPushButton* b : w->findChildren<QPushButton*>())
                if (b->text() == text) {
                    b->click();
                    return;
                }
            ADD_FAILURE() << "no button " << text.toStdString() << " in " << w->objectName().toStdString();
            static_cast<QDialog*>(w)->reject();
        };
    }

private:
    QTimer timer_;
    QPointer<QWidget> last_;   // a new dialog may reuse a deleted one's address
    QPointer<QMessageBox> box_;   // the box being held or clicked
    QElapsedTimer box_clock_;
    bool box_clicked_ = false;

    // One poll of the box being held: counts progress dialogs, clicks Ok
    // when the hold is over, and closes everything if the click did nothing.
    void watch_box()
    {
        if (!box_->isVisible()) {
            box_ = nullptr;
            return;
        }
        progress_with_box += int(progress_dialogs().size());
        if (!box_clicked_ && box_clock_.elapsed() >= hold_box_ms) {
            box_clicked_ = true;
            box_clock_.restart();
            QAbstractButton* ok = box_->button(QMessageBox::Ok);
            QTest::mouseClick(box_->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                              ok->mapTo(box_.data(), ok->rect().center()));
        } else if (box_clicked_ && box_clock_.elapsed() > 2000) {
            ++ok_ignored;
            for (QProgressDialog* p : progress_dialogs())
                p->cancel();
            box_->accept();
            box_ = nullptr;
        }
    }

    void poll()
    {
        if (box_) {
            watch_box();
            return;
        }
        QWidget* w = QApplication::activeModalWidget();
        if (!w || w == last_ || qobject_cast<QProgressDialog*>(w) || !w->isVisible())
            return;
        last_ = w;
        if (auto* box = qobject_cast<QMessageBox*>(w)) {
            boxes.push_back(box->windowTitle() + ": " + box->text());
            progress_with_box += int(progress_dialogs().size());
            if (click_ok) {
                box_ = box;
                box_clicked_ = false;
                box_clock_.start();
            } else {
                QTimer::singleShot(0, box, [box] { box->accept(); });
            }
            return;
        }
        dialogs.push_back(w->objectName().isEmpty() ? QString(w->metaObject()->className()) : w->objectName());
        if (steps.empty()) {
            QTimer::singleShot(0, w, [w] { static_cast<QDialog*>(w)->reject(); });
            return;
        }
        Step s = std::move(steps.front());
        steps.pop_front();
        QTimer::singleShot(0, w, [w, s] { s(w); });
    }
};

// Every message the status bar is given, in order.
class StatusLog {
public:
    std::vector<QString> messages;
    ~StatusLog() { QObject::disconnect(connection_); }
    explicit StatusLog(QStatusBar* bar)
    {
        connection_ = QObject::connect(bar, &QStatusBar::messageChanged, bar, [this](const QString& m) {
            if (!m.isEmpty())
                messages.push_back(m);
        });
    }

private:
    QMetaObject::Connection connection_;
};

// The menu's entry of that text (with its '&'); a failure and null when
// there is none.
inline QAction* menu_item(QMenu* menu, const QString& text)
{
    for (QAction* a : menu->actions())
        if (a->text() == text)
            return a;
    ADD_FAILURE() << "no menu entry " << text.toStdString();
    return nullptr;
}

// Processes events until pred() holds or the time runs out. QTest's QTRY
// macros end a failing check by returning from the test body, which
// GoogleTest does not count as a failure: use ASSERT_TRUE(wait_until(...)).
template <class Pred>
bool wait_until(Pred pred, int timeout_ms = 30000)
{
    QElapsedTimer clock;
    clock.start();
    while (!pred()) {
        if (clock.elapsed() > timeout_ms)
            return false;
        QTest::qWait(20);
    }
    return true;
}

inline bool same_voxels(const Volume& a, const Volume& b)
{
    return a.texwidth == b.texwidth && a.texheight == b.texheight && a.texdepth == b.texdepth
           && a.width == b.width && a.height == b.height && a.depth == b.depth
           && a.has_voxels() == b.has_voxels()
           && (!a.has_voxels() || std::memcmp(a.voxels, b.voxels, a.byte_count()) == 0);
}

// Loaded = working = backup, slice count = texture width, sliders at the middle.
inline void expect_settled_load(QtMainWindow* w, int texw, int texh, int texd)
{
    QtGLWidget* v = w->view();
    EXPECT_EQ(v->working.texwidth, texw);
    EXPECT_EQ(v->working.texheight, texh);
    EXPECT_EQ(v->working.texdepth, texd);
    EXPECT_TRUE(same_voxels(v->working, v->loaded));
    EXPECT_TRUE(same_voxels(v->loaded, v->backup));
    EXPECT_EQ(v->renderer.slice_count, texw);
    QtGLObjectWindow* c = w->central;
    EXPECT_EQ(c->xy_slider->maximum(), texd - 1);
    EXPECT_EQ(c->xz_slider->maximum(), texh - 1);
    EXPECT_EQ(c->yz_slider->maximum(), texw - 1);
    EXPECT_EQ(c->xy_slider->value(), texd / 2);
    EXPECT_EQ(c->xz_slider->value(), texh / 2);
    EXPECT_EQ(c->yz_slider->value(), texw / 2);
}

// A new main window, shown and exposed (check with ASSERT_TRUE). `startup`,
// when given, is loaded as if named on the command line.
inline bool open_main_window(QtMainWindow*& window, const QString& startup = QString())
{
    window = new QtMainWindow();
    if (!startup.isEmpty()) {
        window->view()->startup_file = 1;
        window->view()->working.file_name = startup;
        window->view()->working.file_type = VOLUME_RAW;
    }
    window->show();
    return QTest::qWaitForWindowExposed(window, 30000);
}

// Drops `file` on the view as a real drag does; true once the view has
// announced the drop (and so the main window's slot has run).
inline bool drop_on_view(QtGLWidget* v, const QString& file)
{
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(file)});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(v, &enter);
    QSignalSpy dropped(v, &QtGLWidget::dragndrop_signal);
    QDropEvent event(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(v, &event);
    // The view hands the name on from the event loop; the window's slot,
    // connected before the spy, has run once the spy has seen it.
    return wait_until([&] { return dropped.count() == 1; });
}
