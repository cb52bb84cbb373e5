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
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QMetaObject>
#include <QProgressDialog>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QTimer>
#include <QtTest>
#include <gtest/gtest.h>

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

// Answers each new modal dialog with the next step (progress dialogs are
// left alone). Message boxes are answered with Ok by default and recorded.
class ModalDriver {
public:
    using Step = std::function<void(QWidget*)>;
    std::deque<Step> steps;
    std::vector<QString> boxes;        // caption + ": " + text of every message box
    std::vector<QString> dialogs;      // class or object name of every other modal seen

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

    void poll()
    {
        QWidget* w = QApplication::activeModalWidget();
        if (!w || w == last_ || qobject_cast<QProgressDialog*>(w) || !w->isVisible())
            return;
        last_ = w;
        if (auto* box = qobject_cast<QMessageBox*>(w)) {
            boxes.push_back(box->windowTitle() + ": " + box->text());
            QTimer::singleShot(0, box, [box] { box->accept(); });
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
