/*
 * Runs a list of scripted steps against an open editor, faking pointer and key events on the X
 * display through XTest, and returns one outcome string per step. FakeInput owns its own display
 * connection, looks up the three XTest functions at run time and finds the top-most popup menu
 * window. run splits each step into a command and an argument, turns editor-local points into
 * screen points and leaves snapshots and pauses to the Capture and Wait callbacks the caller
 * supplies. A failing step records why and the remaining steps still run.
 */
#include "ScriptedInput.h"

#include <dlfcn.h>

#include <X11/Xlib.h>

namespace
{
// XTest is opened at run time, as the test suite does: only its library is needed.
class FakeInput
{
public:
    // isAvailable is true only when the display opened and all three XTest functions were found.
    FakeInput()
    {
        display = XOpenDisplay (nullptr);
        library = ::dlopen ("libXtst.so.6", RTLD_LAZY);

        if (library != nullptr)
        {
            fakeMotion = reinterpret_cast<FakeMotion> (::dlsym (library, "XTestFakeMotionEvent"));
            fakeButton = reinterpret_cast<FakeButton> (::dlsym (library, "XTestFakeButtonEvent"));
            fakeKey = reinterpret_cast<FakeKey> (::dlsym (library, "XTestFakeKeyEvent"));
        }
    }

    ~FakeInput()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    bool isAvailable() const { return display != nullptr && fakeMotion != nullptr && fakeButton != nullptr && fakeKey != nullptr; }

    void moveTo (juce::Point<int> screenPosition)
    {
        // Screen -1 tells XTest to use the current screen; a delay of 0 sends the event at once.
        fakeMotion (display, -1, screenPosition.x, screenPosition.y, 0);
        // XSync flushes and waits for the server, so the event is delivered before the caller's
        // next wait begins.
        XSync (display, False);
    }

    void button (unsigned int number, bool down)
    {
        fakeButton (display, number, down ? True : False, 0);
        XSync (display, False);
    }

    bool key (const juce::String& name)
    {
        const auto symbol = XStringToKeysym (name.toRawUTF8());
        // Code 0 stands for both an unknown key name and a keysym no key on this keyboard
        // produces; for example "Return" maps to the keyboard's Return key.
        const auto code = symbol != NoSymbol ? (unsigned int) XKeysymToKeycode (display, symbol) : 0u;

        if (code == 0)
            return false;

        // A press and then a release, as one keystroke.
        fakeKey (display, code, True, 0);
        fakeKey (display, code, False, 0);
        XSync (display, False);
        return true;
    }

    // The top-most mapped override-redirect window other than the editor's: JUCE's popup
    // menus are windows of that kind.
    Window findMenuWindow (Window editorWindow, juce::Rectangle<int>& bounds)
    {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        Window found = 0;

        // XQueryTree lists the root's children from bottom to top of the stacking order, so
        // walking from the end meets the top-most window first.
        if (XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &count) == 0)
            return 0;

        for (auto i = (int) count - 1; i >= 0 && found == 0; --i)
        {
            XWindowAttributes attributes;

            // XGetWindowAttributes returns 0 for a window that has gone since the query; such
            // windows are skipped.
            if (children[i] != editorWindow && XGetWindowAttributes (display, children[i], &attributes) != 0
                && attributes.map_state == IsViewable && attributes.override_redirect)
            {
                found = children[i];
                // These windows are children of the root, so x and y are screen coordinates, which
                // click-menu uses directly.
                bounds = { attributes.x, attributes.y, attributes.width, attributes.height };
            }
        }

        if (children != nullptr)
            XFree (children);

        return found;
    }

private:
    using FakeMotion = int (*) (Display*, int, int, int, unsigned long);
    using FakeButton = int (*) (Display*, unsigned int, Bool, unsigned long);
    using FakeKey = int (*) (Display*, unsigned int, Bool, unsigned long);

    Display* display = nullptr;
    void* library = nullptr;
    FakeMotion fakeMotion = nullptr;
    FakeButton fakeButton = nullptr;
    FakeKey fakeKey = nullptr;
};

// "120, 40" gives (120, 40); text without a comma gives (its number, 0).
juce::Point<int> parsePoint (const juce::String& text)
{
    return { text.upToFirstOccurrenceOf (",", false, false).trim().getIntValue(),
             text.fromFirstOccurrenceOf (",", false, false).trim().getIntValue() };
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    // Deleted first because FileOutputStream would otherwise append to an existing file.
    file.deleteFile();
    juce::FileOutputStream out (file);
    return image.isValid() && out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}
} // namespace

juce::var ScriptedInput::run (juce::Component& editor, const juce::StringArray& steps, const Capture& capture, const Wait& wait)
{
    juce::Array<juce::var> results;
    FakeInput input;
    // The editor's native window, used both to capture it and to keep it out of the menu search.
    const auto editorWindow = (Window) editor.getWindowHandle();

    for (const auto& step : steps)
    {
        // "click 10,20" gives command "click" and argument "10,20"; a step with no space has an
        // empty argument.
        const auto command = step.trim().upToFirstOccurrenceOf (" ", false, false);
        const auto argument = step.trim().fromFirstOccurrenceOf (" ", false, false).trim();
        juce::String outcome = "ok";

        // Moves, pauses 100 ms, then presses and releases with 50 ms pauses after each, all
        // through the caller's wait.
        const auto clickWith = [&] (unsigned int button, juce::Point<int> screenPosition)
        {
            input.moveTo (screenPosition);
            wait (100);
            input.button (button, true);
            wait (50);
            input.button (button, false);
            wait (50);
        };

        // wait and snapshot need no XTest, so they still run without it.
        if (! input.isAvailable() && command != "wait" && command != "snapshot")
        {
            outcome = "no XTest on this display";
        }
        else if (command == "move")
        {
            input.moveTo (editor.localPointToGlobal (parsePoint (argument)));
            wait (100);
        }
        else if (command == "click" || command == "right-click")
        {
            // X numbers the left button 1 and the right button 3.
            clickWith (command == "click" ? 1u : 3u, editor.localPointToGlobal (parsePoint (argument)));
        }
        else if (command == "key")
        {
            if (! input.key (argument))
                outcome = "unknown key " + argument;

            wait (50);
        }
        else if (command == "wait")
        {
            wait (argument.getIntValue());
        }
        else if (command == "snapshot")
        {
            // The file name is taken relative to the current working directory.
            if (! writePng (capture ((unsigned long) editorWindow, editor.getLocalBounds()),
                            juce::File::getCurrentWorkingDirectory().getChildFile (argument)))
                outcome = "cannot capture the editor into " + argument;
        }
        else if (command == "snapshot-menu" || command == "click-menu")
        {
            juce::Rectangle<int> bounds;
            const auto menu = input.findMenuWindow (editorWindow, bounds);

            if (menu == 0)
                outcome = "no menu is open";
            else if (command == "click-menu")
                clickWith (1u, bounds.getCentre());
            else if (! writePng (capture ((unsigned long) menu, bounds.withZeroOrigin()),
                                 juce::File::getCurrentWorkingDirectory().getChildFile (argument)))
                outcome = "cannot capture the menu into " + argument;
        }
        else
        {
            outcome = "unknown step " + step.quoted();
        }

        results.add (outcome);
    }

    return results;
}
