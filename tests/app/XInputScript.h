#pragma once

// Sends input through the X server from a thread with its own connection,
// as a window manager, a person's mouse and keyboard do: close requests
// (WM_DELETE_WINDOW, what a title bar's close button sends), the keyboard
// focus given to a window (XSetInputFocus, as a window manager gives it),
// left clicks (XTest, a real pointer press and release at a screen point)
// and key strokes (XTest, a real key press and release). The GUI
// thread only starts the script, which then keeps its own timing: the
// input arrives while the program is busy, queued as real input queues.
// Header-only, for the tests that give input to work that holds the
// program.

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <QPoint>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

class XInputScript {
public:
    using Clock = std::chrono::steady_clock;

    enum class Kind { Close, Focus, Click, Key };
    struct Step {
        int pause_ms = 0;            // before this step
        Kind kind = Kind::Click;
        unsigned long window = 0;    // Close, Focus: the window
        QPoint at;                   // Click: the screen point
        unsigned long keysym = 0;    // Key: the key (XK_...)
    };
    static Step close_window(unsigned long window, int pause_ms = 0) { return {pause_ms, Kind::Close, window, {}, 0}; }
    static Step focus(unsigned long window, int pause_ms = 0) { return {pause_ms, Kind::Focus, window, {}, 0}; }
    static Step click_at(QPoint at, int pause_ms = 0) { return {pause_ms, Kind::Click, 0, at, 0}; }
    static Step key(unsigned long keysym, int pause_ms = 0) { return {pause_ms, Kind::Key, 0, {}, keysym}; }

    XInputScript() = default;
    ~XInputScript()
    {
        if (thread_.joinable())
            thread_.join();
        if (display_)
            XCloseDisplay(display_);
    }
    XInputScript(const XInputScript&) = delete;
    XInputScript& operator=(const XInputScript&) = delete;

    // The connection, and whether the server fakes input (XTest). The
    // atoms are asked for here: asked for between two steps, their round
    // trip would part input meant to arrive back to back.
    bool open()
    {
        display_ = XOpenDisplay(nullptr);
        int event = 0, error = 0, major = 0, minor = 0;
        if (!display_ || !XTestQueryExtension(display_, &event, &error, &major, &minor))
            return false;
        protocols_ = XInternAtom(display_, "WM_PROTOCOLS", False);
        delete_window_ = XInternAtom(display_, "WM_DELETE_WINDOW", False);
        return true;
    }

    // Runs `steps` on the script's thread; returns at once. Once only.
    void start(std::vector<Step> steps)
    {
        if (thread_.joinable() || !display_)
            return;
        steps_ = std::move(steps);
        started_ = Clock::now();
        thread_ = std::thread([this] { run(); });
    }
    bool started() const { return thread_.joinable(); }
    bool finished() const { return finished_; }
    // When the last step reached the server (valid once finished).
    Clock::time_point finished_at() const { return finished_at_; }
    Clock::time_point started_at() const { return started_; }

private:
    std::vector<Step> steps_;
    Display* display_ = nullptr;
    Atom protocols_ = None, delete_window_ = None;
    std::thread thread_;
    Clock::time_point started_, finished_at_;
    std::atomic<bool> finished_{false};

    void run()
    {
        for (std::size_t i = 0; i < steps_.size(); ++i) {
            const Step& s = steps_[i];
            if (s.pause_ms > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(s.pause_ms));
            switch (s.kind) {
            case Kind::Close: send_close(s.window); break;
            case Kind::Focus: give_focus(s.window); break;
            case Kind::Click: send_click(s.at); break;
            case Kind::Key: send_key(s.keysym); break;
            }
            // Steps without a pause between them reach the server in one
            // go, and so the program, back to back.
            if (i + 1 == steps_.size() || steps_[i + 1].pause_ms > 0)
                XSync(display_, False);
        }
        finished_at_ = Clock::now();
        finished_ = true;
    }

    // The message a window manager sends when the title bar's close button
    // is pressed.
    void send_close(unsigned long window)
    {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = window;
        e.xclient.message_type = protocols_;
        e.xclient.format = 32;
        e.xclient.data.l[0] = long(delete_window_);
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(display_, window, False, NoEventMask, &e);
    }

    void send_click(QPoint at)
    {
        XTestFakeMotionEvent(display_, -1, at.x(), at.y(), CurrentTime);
        XTestFakeButtonEvent(display_, Button1, True, CurrentTime);
        XTestFakeButtonEvent(display_, Button1, False, CurrentTime);
    }

    // Only a window on screen can take the focus (anything else is an X
    // error, which ends the process): one just shown may still be on its
    // way there.
    void give_focus(unsigned long window)
    {
        for (int waited_ms = 0; waited_ms < 2000; waited_ms += 5) {
            XWindowAttributes a{};
            if (XGetWindowAttributes(display_, window, &a) && a.map_state == IsViewable)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        XSetInputFocus(display_, window, RevertToParent, CurrentTime);
    }

    void send_key(unsigned long keysym)
    {
        const KeyCode code = XKeysymToKeycode(display_, keysym);
        XTestFakeKeyEvent(display_, code, True, CurrentTime);
        XTestFakeKeyEvent(display_, code, False, CurrentTime);
    }
};
