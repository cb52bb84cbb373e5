#include "PostedWork.h"

#include <deque>
#include <utility>

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "WorkProgress.h"

namespace {

struct Posted {
    QPointer<QObject> context;
    std::function<void()> work;
};

std::deque<Posted> queue;
bool draining = false;

// While other work holds the program, a look every 50 ms: soon enough
// after it ends, and nothing to the work itself.
constexpr int retry_ms = 50;

void drain();

// Whether work now would run inside other work.
bool work_is_running()
{
    return draining || WorkProgress::running() || QApplication::activeModalWidget()
           || QApplication::activePopupWidget();
}

QTimer& drain_timer()
{
    static QTimer* timer = [] {
        auto* t = new QTimer(qApp);   // goes with the application
        t->setSingleShot(true);
        QObject::connect(t, &QTimer::timeout, drain);
        return t;
    }();
    return *timer;
}

void drain()
{
    if (queue.empty())
        return;
    if (work_is_running()) {
        drain_timer().start(retry_ms);
        return;
    }
    Posted next = std::move(queue.front());
    queue.pop_front();
    if (!queue.empty())
        drain_timer().start(0);
    if (!next.context)
        return;
    draining = true;
    struct Done {
        ~Done() { draining = false; }
    } done;
    next.work();
}

} // namespace

void post_work(QObject* context, std::function<void()> work)
{
    queue.push_back({context, std::move(work)});
    if (!drain_timer().isActive())
        drain_timer().start(0);
}
