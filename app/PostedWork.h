#pragma once

#include <functional>

class QObject;

// Work asked for from inside an event handler that must not run there (a
// dropped file's load, the start-up load: each shows a modal progress box)
// runs later from the event loop, and only when no other work holds the
// program: no WorkProgress runs, and no modal window or popup is open.
// WorkProgress lets posted events through while it polls, so work merely
// posted would run inside whatever work was then under way (a load
// replacing the volume that a texture build is reading).
//
// Works run one at a time, in the order asked for; a work whose `context`
// is gone by then is dropped.
void post_work(QObject* context, std::function<void()> work);
