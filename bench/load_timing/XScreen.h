#pragma once

// What the X server shows, read from a connection of our own: the mapped
// top-level windows with their titles, and pixels of the screen. Also
// clicks, through the XTest extension, as a user's mouse would.

#include <vector>

#include <QImage>
#include <QRect>
#include <QString>

struct _XDisplay;

class XScreen {
public:
    struct TopWindow {
        unsigned long id = 0;
        QRect rect;   // on the screen
        QString title;
    };

    XScreen();
    ~XScreen();
    XScreen(const XScreen&) = delete;
    XScreen& operator=(const XScreen&) = delete;

    bool ok() const { return display_ != nullptr; }
    bool can_click() const { return xtest_; }

    // Holds every other client's requests, so that a window list and the
    // grabs that follow it describe one moment.
    void hold_server();
    void release_server();

    // The top-level windows that are mapped, bottom first.
    std::vector<TopWindow> mapped_windows();
    // The screen's pixels in `rect` (windows stacked over others included),
    // as RGB32; a null image when the rectangle leaves the screen.
    QImage grab(QRect rect);
    // A left click at a screen position; returns once the server has it.
    void click(QPoint at);

private:
    _XDisplay* display_ = nullptr;
    bool xtest_ = false;
    unsigned long utf8_ = 0, net_wm_name_ = 0;

    QString title_of(unsigned long window);
};
