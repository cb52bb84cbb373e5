#include "InputShutOut.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include "GLContextKept.h"

namespace {

bool is_user_input(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::DragLeave:
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::NativeGesture:
    case QEvent::ContextMenu:
    case QEvent::Close:
        return true;
    default:
        return false;
    }
}

} // namespace

InputShutOut::InputShutOut()
{
    qApp->installEventFilter(this);
}

InputShutOut::~InputShutOut()
{
    end();
}

void InputShutOut::allow(QWidget* window)
{
    allowed_ = window;
}

void InputShutOut::end()
{
    if (!active_)
        return;
    allowed_ = nullptr;
    {
        // Everything the display has sent by now is taken in (a round trip
        // to it) and delivered to this filter.
        const GLContextKept kept;
        QGuiApplication::sync();
    }
    active_ = false;
    qApp->removeEventFilter(this);
}

// The allowed window's widgets, objects (its Escape shortcut) and its
// window-system window.
bool InputShutOut::meant_for_allowed(QObject* receiver) const
{
    if (!allowed_)
        return false;
    if (auto* window = qobject_cast<QWindow*>(receiver))
        return window == allowed_->windowHandle();
    for (QObject* o = receiver; o; o = o->parent())
        if (o == allowed_)
            return true;
    return false;
}

bool InputShutOut::eventFilter(QObject* receiver, QEvent* event)
{
    if (!active_ || !is_user_input(event->type()) || meant_for_allowed(receiver))
        return false;
    // The program's own closes go on; the window system's (a title-bar
    // close) are refused and leave their window open.
    if (event->type() == QEvent::Close && !event->spontaneous())
        return false;
    event->ignore();
    return true;
}
