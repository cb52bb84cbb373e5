/*
 * Reads the X server through a display connection of its own: the constructor opens it and looks
 * up XTest and the atoms title_of needs, and the destructor closes it. mapped_windows lists the
 * viewable children of the root with their geometry and UTF-8 titles, grab copies a screen
 * rectangle into an RGB32 image, and click fakes a left press and release. Every other method uses
 * display_ without checking it, so ok() must be true before calling them. hold_server and
 * release_server go around a window list and its grabs.
 */
#include "XScreen.h"

#include <cstring>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

XScreen::XScreen()
{
    display_ = XOpenDisplay(nullptr);
    // Without a display, xtest_ stays false and the atoms stay 0.
    if (!display_)
        return;
    int event = 0, error = 0, major = 0, minor = 0;
    xtest_ = XTestQueryExtension(display_, &event, &error, &major, &minor);
    utf8_ = XInternAtom(display_, "UTF8_STRING", False);
    net_wm_name_ = XInternAtom(display_, "_NET_WM_NAME", False);
}

XScreen::~XScreen()
{
    if (display_)
        XCloseDisplay(display_);
}

void XScreen::hold_server() { XGrabServer(display_); }

void XScreen::release_server()
{
    XUngrabServer(display_);
    // XSync waits until the server has handled the ungrab before the caller goes on.
    XSync(display_, False);
}

QString XScreen::title_of(unsigned long window)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    QString title;
    // Asks for up to 1024 32-bit units of the UTF-8 _NET_WM_NAME; a window without it gets an
    // empty title.
    if (XGetWindowProperty(display_, window, net_wm_name_, 0, 1024, False, utf8_, &type, &format, &count, &after,
                           &data) == Success
        && data) {
        title = QString::fromUtf8(reinterpret_cast<const char*>(data), int(count));
        XFree(data);
    }
    return title;
}

std::vector<XScreen::TopWindow> XScreen::mapped_windows()
{
    std::vector<TopWindow> found;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    // The root's children come in stacking order, bottom first; a failed query gives an empty
    // list.
    if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &n))
        return found;
    for (unsigned int i = 0; i < n; ++i) {
        XWindowAttributes a;
        if (XGetWindowAttributes(display_, children[i], &a) && a.map_state == IsViewable)
            found.push_back({children[i], QRect(a.x, a.y, a.width, a.height), title_of(children[i])});
    }
    if (children)
        XFree(children);
    return found;
}

QImage XScreen::grab(QRect rect)
{
    const Screen* screen = DefaultScreenOfDisplay(display_);
    // A rectangle at (-10, 0, 100, 50) is grabbed as (0, 0, 90, 50); one wholly off screen gives a
    // null image.
    rect = rect.intersected(QRect(0, 0, WidthOfScreen(screen), HeightOfScreen(screen)));
    if (rect.isEmpty())
        return {};
    XImage* image = XGetImage(display_, DefaultRootWindow(display_), rect.x(), rect.y(), unsigned(rect.width()),
                              unsigned(rect.height()), AllPlanes, ZPixmap);
    if (!image)
        return {};
    QImage out(rect.size(), QImage::Format_RGB32);
    // Xvfb's 24-bit screen: 32 bits a pixel, 0x00RRGGBB in host order, the
    // layout of RGB32 but for the top byte that RGB32 wants set.
    const bool direct = image->bits_per_pixel == 32 && image->red_mask == 0xFF0000 && image->green_mask == 0xFF00
                        && image->blue_mask == 0xFF && image->byte_order == LSBFirst;
    for (int y = 0; y < rect.height(); ++y) {
        auto* line = reinterpret_cast<quint32*>(out.scanLine(y));
        if (direct) {
            // Source rows step by bytes_per_line, which can be more than width * 4 when rows are
            // padded.
            std::memcpy(line, image->data + std::size_t(y) * std::size_t(image->bytes_per_line),
                        std::size_t(rect.width()) * 4);
            for (int x = 0; x < rect.width(); ++x)
                line[x] |= 0xFF000000u;
        } else {
            for (int x = 0; x < rect.width(); ++x)
                line[x] = 0xFF000000u | quint32(XGetPixel(image, x, y) & 0xFFFFFF);
        }
    }
    XDestroyImage(image);
    return out;
}

void XScreen::click(QPoint at)
{
    // Screen -1 is the current screen.
    XTestFakeMotionEvent(display_, -1, at.x(), at.y(), CurrentTime);
    XTestFakeButtonEvent(display_, 1, True, CurrentTime);
    XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    XSync(display_, False);
}
