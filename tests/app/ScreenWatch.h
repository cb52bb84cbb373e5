#pragma once

// Watches what the X server shows, from a thread of its own with its own
// connection, while the GUI thread is busy: every few milliseconds it
// grabs a screen area (every `step`-th pixel) and lists the top-level
// windows mapped above a given window, with their titles. Header-only, for
// the tests that must see the screen while a load holds the program.

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include <QElapsedTimer>
#include <QRect>
#include <QString>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

class ScreenWatch {
public:
    struct Window {
        QRect rect;      // on the screen, pixels
        QString title;
    };
    struct Sample {
        qint64 ms = 0;                   // since the watch started
        std::vector<std::uint32_t> pixels;   // 0xRRGGBB, row by row, every step-th pixel
        std::vector<Window> above;       // mapped windows stacked over the watched one
    };

    // area: the screen rectangle grabbed; below: the X window whose
    // covering windows are listed (0: every mapped top-level window).
    ScreenWatch(QRect area, unsigned long below, int step = 8) : area_(area), below_(below), step_(step) {}
    ~ScreenWatch() { stop(); }

    bool start()
    {
        display_ = XOpenDisplay(nullptr);
        if (!display_)
            return false;
        clock_.start();
        running_ = true;
        thread_ = std::thread([this] {
            while (running_) {
                samples_.push_back(take());
                std::this_thread::sleep_for(std::chrono::milliseconds(15));
            }
        });
        return true;
    }

    // Stops the watch; then the samples may be read.
    void stop()
    {
        running_ = false;
        if (thread_.joinable())
            thread_.join();
        if (display_) {
            XCloseDisplay(display_);
            display_ = nullptr;
        }
    }

    const std::vector<Sample>& samples() const { return samples_; }
    // Milliseconds since the watch started, on the clock of its samples.
    qint64 elapsed() const { return clock_.elapsed(); }
    int columns() const { return (area_.width() + step_ - 1) / step_; }
    int rows() const { return (area_.height() + step_ - 1) / step_; }

    // One sample now, on a connection of its own (for the GUI thread,
    // outside a watch).
    static Sample grab(QRect area, unsigned long below, int step = 8)
    {
        ScreenWatch once(area, below, step);
        once.display_ = XOpenDisplay(nullptr);
        if (!once.display_)
            return {};
        once.clock_.start();
        Sample s = once.take();
        XCloseDisplay(once.display_);
        once.display_ = nullptr;
        return s;
    }

private:
    QRect area_;
    unsigned long below_;
    int step_;
    Display* display_ = nullptr;
    QElapsedTimer clock_;
    std::atomic<bool> running_{false};
    std::thread thread_;
    std::vector<Sample> samples_;

    QString title_of(::Window w)
    {
        Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
        Atom name = XInternAtom(display_, "_NET_WM_NAME", False);
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        QString title;
        if (XGetWindowProperty(display_, w, name, 0, 1024, False, utf8, &type, &format, &count, &after, &data)
                == Success
            && data) {
            title = QString::fromUtf8(reinterpret_cast<const char*>(data), int(count));
            XFree(data);
        }
        return title;
    }

    Sample take()
    {
        Sample s;
        s.ms = clock_.elapsed();
        const ::Window root = DefaultRootWindow(display_);
        // The grab and the window list in one go, with nothing changing between.
        XGrabServer(display_);
        ::Window r = 0, parent = 0, *children = nullptr;
        unsigned int n = 0;
        if (XQueryTree(display_, root, &r, &parent, &children, &n)) {
            bool over = below_ == 0;   // children come bottom first
            for (unsigned int i = 0; i < n; ++i) {
                if (children[i] == below_) {
                    over = true;
                    continue;
                }
                XWindowAttributes a;
                if (!over || !XGetWindowAttributes(display_, children[i], &a) || a.map_state != IsViewable)
                    continue;
                s.above.push_back({QRect(a.x, a.y, a.width, a.height), title_of(children[i])});
            }
            if (children)
                XFree(children);
        }
        XImage* image = XGetImage(display_, root, area_.x(), area_.y(), unsigned(area_.width()),
                                  unsigned(area_.height()), AllPlanes, ZPixmap);
        XUngrabServer(display_);
        XSync(display_, False);
        if (image) {
            s.pixels.reserve(std::size_t(columns()) * std::size_t(rows()));
            for (int y = 0; y < area_.height(); y += step_)
                for (int x = 0; x < area_.width(); x += step_)
                    s.pixels.push_back(std::uint32_t(XGetPixel(image, x, y) & 0xFFFFFFu));
            XDestroyImage(image);
        }
        return s;
    }
};
