// What a test process needs of the virtual display that a desktop and a host would give it.
// - A bare X server has no window manager, so the atoms one would define do not exist, and the
//   framework, which only looks them up, asks the server to set window properties named by atom 0.
//   Defining them first, on a connection kept open for the life of the tests (the server forgets
//   atoms when its last client leaves), gives the framework the display a desktop would.
// - The framework installs its X error handler only in applications of its own; a host installs one
//   (X errors are routine when an embedded plug-in window goes away first). Without one, Xlib ends the
//   process at the first error. This one ignores them, as hosts do.
#include <X11/Xlib.h>

#include <cstdlib>

namespace
{
int ignoreXError (Display*, XErrorEvent*) { return 0; }

struct WindowManagerAtoms
{
    WindowManagerAtoms()
    {
        if (std::getenv ("DISPLAY") == nullptr)
            return;
        XSetErrorHandler (ignoreXError);
        display = XOpenDisplay (nullptr);
        if (display == nullptr)
            return;
        const char* names[] { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                              "WM_STATE", "_NET_WM_USER_TIME", "_NET_ACTIVE_WINDOW", "_NET_WM_PID", "_NET_WM_WINDOW_TYPE",
                              "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_COMBO", "_NET_WM_STATE",
                              "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_ABOVE",
                              "_NET_WM_ALLOWED_ACTIONS", "_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_MOVE",
                              "_NET_WM_ACTION_CLOSE", "_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ",
                              "_NET_WM_ACTION_MAXIMIZE_VERT", "_NET_WM_ICON", "_NET_FRAME_EXTENTS", "_MOTIF_WM_HINTS",
                              "XdndAware", "XdndEnter", "XdndLeave", "XdndPosition", "XdndStatus", "XdndDrop",
                              "XdndFinished", "XdndSelection", "XdndTypeList", "XdndActionList", "XdndActionCopy",
                              "XdndActionPrivate", "XdndActionDescription", "XdndActionMove", "XdndActionLink",
                              "XdndActionAsk", "_XEMBED", "_XEMBED_INFO", "CLIPBOARD", "TARGETS", "UTF8_STRING" };
        for (const char* name : names)
            XInternAtom (display, name, False);
        XSync (display, False);
    }

    ~WindowManagerAtoms()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    Display* display = nullptr;
};

const WindowManagerAtoms atoms;
} // namespace
