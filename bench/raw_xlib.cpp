// The least a program can do for the trail: a bare Xlib window of Kestrane's
// size that draws a circle with XDrawArc at every motion, no toolkit at all.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

int main()
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return 1;
    const int screen = DefaultScreen(display);
    const Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, 312, 213, 0,
                                              BlackPixel(display, screen), WhitePixel(display, screen));
    XStoreName(display, window, "Raw Xlib");
    Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, window, &deleteWindow, 1);
    XSelectInput(display, window, PointerMotionMask | ExposureMask);
    const GC gc = XCreateGC(display, window, 0, nullptr);
    XSetForeground(display, gc, BlackPixel(display, screen));
    XMapWindow(display, window);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MotionNotify) {
            XDrawArc(display, window, gc, event.xmotion.x - 3, event.xmotion.y - 3, 6, 6, 0, 360 * 64);
            XFlush(display);
        } else if (event.type == ClientMessage && Atom(event.xclient.data.l[0]) == deleteWindow) {
            break;
        }
    }
    XCloseDisplay(display);
    return 0;
}
