#include "XErrorHandling.h"

#include <X11/Xlib.h>

#include <atomic>
#include <cstdio>

namespace
{
std::atomic<int> numErrors { 0 };

int ignoreXError (Display*, XErrorEvent*)
{
    return 0;
}

int recordXError (Display* display, XErrorEvent* event)
{
    // JUCE asks for atoms that only a window manager creates, and gets this for each one
    // without one: that is how every run under a bare X server goes.
    if (event->error_code == BadAtom)
        return 0;

    char text[256] {};
    XGetErrorText (display, event->error_code, text, (int) sizeof (text));
    std::fprintf (stderr, "X error: %s, request %d.%d, resource 0x%lx\n",
                  text, (int) event->request_code, (int) event->minor_code, (unsigned long) event->resourceid);
    ++numErrors;
    return 0;
}
} // namespace

void ignoreXErrors()
{
    XSetErrorHandler (ignoreXError);
}

void recordXErrors()
{
    XSetErrorHandler (recordXError);
}

int getNumXErrors()
{
    return numErrors.load();
}
