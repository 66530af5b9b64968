/*
 * Opens a connection of its own to the X server, names the default screen's XSETTINGS selection
 * and the settings property, and polls them through the message loop until the selection's owner
 * holds that property. The connection is closed whichever way the wait ends.
 */
#include "XSettingsManager.h"

#include <juce_events/juce_events.h>

#include "TestEnvironment.h"

#include <X11/Xlib.h>

namespace
{
// True only when some window owns the selection and its settings property, read with the settings
// atom as the required type, has at least one item.
bool hasPublishedSettings (Display* display, Atom selection, Atom settings)
{
    const auto owner = XGetSelectionOwner (display, selection);

    if (owner == None)
        return false;

    Atom type = None;
    int format = 0;
    unsigned long numItems = 0, bytesAfter = 0;
    unsigned char* data = nullptr;

    // The owner may go between the two calls; the test main ignores the X error that causes.
    if (XGetWindowProperty (display, owner, settings, 0, 1, False, settings, &type, &format, &numItems, &bytesAfter, &data) != Success)
        return false;

    if (data != nullptr)
        XFree (data);

    return type == settings && numItems > 0;
}
} // namespace

namespace XSettingsManager
{
bool waitUntilPublished()
{
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
        return false;

    const auto selectionName = "_XSETTINGS_S" + juce::String (DefaultScreen (display));
    const auto selection = XInternAtom (display, selectionName.toRawUTF8(), False);
    const auto settings = XInternAtom (display, "_XSETTINGS_SETTINGS", False);

    const auto published = TestEnvironment::runMessageLoopUntil ([&] { return hasPublishedSettings (display, selection, settings); });
    XCloseDisplay (display);
    return published;
}
} // namespace XSettingsManager
