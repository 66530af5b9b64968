#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <dlfcn.h>

#include "TestEnvironment.h"

// Drives the virtual server's real pointer through the XTest extension, so that moves,
// presses and releases reach JUCE's windows as X events, exactly as a user's would.
class XPointer
{
public:
    XPointer()
    {
        x11 = ::dlopen ("libX11.so.6", RTLD_LAZY);
        xtst = ::dlopen ("libXtst.so.6", RTLD_LAZY);

        if (x11 == nullptr || xtst == nullptr)
            return;

        openDisplay = reinterpret_cast<OpenDisplay> (::dlsym (x11, "XOpenDisplay"));
        closeDisplay = reinterpret_cast<CloseDisplay> (::dlsym (x11, "XCloseDisplay"));
        sync = reinterpret_cast<Sync> (::dlsym (x11, "XSync"));
        fakeMotion = reinterpret_cast<FakeMotion> (::dlsym (xtst, "XTestFakeMotionEvent"));
        fakeButton = reinterpret_cast<FakeButton> (::dlsym (xtst, "XTestFakeButtonEvent"));
        fakeKey = reinterpret_cast<FakeKey> (::dlsym (xtst, "XTestFakeKeyEvent"));
        keysymToKeycode = reinterpret_cast<KeysymToKeycode> (::dlsym (x11, "XKeysymToKeycode"));

        if (openDisplay != nullptr && closeDisplay != nullptr && sync != nullptr
            && fakeMotion != nullptr && fakeButton != nullptr && fakeKey != nullptr && keysymToKeycode != nullptr)
            display = openDisplay (nullptr);
    }

    ~XPointer()
    {
        if (display != nullptr)
            closeDisplay (display);
    }

    bool isAvailable() const noexcept { return display != nullptr; }

    void moveTo (juce::Point<int> screenPosition)
    {
        fakeMotion (display, -1, screenPosition.x, screenPosition.y, 0);
        sync (display, 0);
    }

    void setLeftButton (bool down)
    {
        fakeButton (display, 1, down ? 1 : 0, 0);
        sync (display, 0);
    }

    // Presses and releases the key of an X keysym, with the keys of the modifiers held.
    void typeKey (unsigned long keysym, std::initializer_list<unsigned long> modifierKeysyms = {})
    {
        for (auto modifier : modifierKeysyms)
            fakeKey (display, keysymToKeycode (display, modifier), 1, 0);

        const auto code = keysymToKeycode (display, keysym);
        fakeKey (display, code, 1, 0);
        fakeKey (display, code, 0, 0);

        for (auto modifier : modifierKeysyms)
            fakeKey (display, keysymToKeycode (display, modifier), 0, 0);

        sync (display, 0);
    }

private:
    using OpenDisplay = void* (*) (const char*);
    using CloseDisplay = int (*) (void*);
    using Sync = int (*) (void*, int);
    using FakeMotion = int (*) (void*, int, int, int, unsigned long);
    using FakeButton = int (*) (void*, unsigned int, int, unsigned long);
    using FakeKey = int (*) (void*, unsigned int, int, unsigned long);
    using KeysymToKeycode = unsigned char (*) (void*, unsigned long);

    void* x11 = nullptr;
    void* xtst = nullptr;
    void* display = nullptr;

    OpenDisplay openDisplay = nullptr;
    CloseDisplay closeDisplay = nullptr;
    Sync sync = nullptr;
    FakeMotion fakeMotion = nullptr;
    FakeButton fakeButton = nullptr;
    FakeKey fakeKey = nullptr;
    KeysymToKeycode keysymToKeycode = nullptr;
};

// A borderless window on the virtual desktop that holds the components under test, with
// the pointer that works on it. The shared test main already ignores the X errors that a
// server without a window manager causes, as a host would.
class DesktopWindow
{
public:
    DesktopWindow (int width, int height)
    {
        content.setBounds (100, 100, width, height);
        content.addToDesktop (0);
        content.setVisible (true);
        content.toFront (true);
        TestEnvironment::runMessageLoopUntil ([this] { return content.isShowing() && content.getPeer() != nullptr; });
        TestEnvironment::runMessageLoopFor (200);
    }

    ~DesktopWindow()
    {
        if (pointer.isAvailable())
        {
            pointer.setLeftButton (false);
            pointer.moveTo ({ 5, 5 });
        }

        TestEnvironment::runMessageLoopFor (50);
        content.removeFromDesktop();
    }

    bool isReady() { return pointer.isAvailable() && content.getPeer() != nullptr && content.isShowing(); }

    void add (juce::Component& component)
    {
        content.addAndMakeVisible (component);
    }

    // Moves the pointer to the point; true once JUCE sees it over the component.
    bool moveOver (juce::Component& component, juce::Point<int> localPoint)
    {
        pointer.moveTo (component.localPointToGlobal (localPoint));
        return TestEnvironment::runMessageLoopUntil ([&] { return component.isMouseOver(); });
    }

    // Moves the pointer off the window; true once JUCE sees it away from the component.
    bool moveAway (juce::Component& component)
    {
        pointer.moveTo ({ 5, 5 });
        return TestEnvironment::runMessageLoopUntil ([&] { return ! component.isMouseOverOrDragging(); });
    }

    // Moves with whatever button is held, as a drag does, to a point of the component.
    bool dragTo (juce::Component& component, juce::Point<int> localPoint)
    {
        const auto target = component.localPointToGlobal (localPoint);
        pointer.moveTo (target);
        return TestEnvironment::runMessageLoopUntil ([&]
        {
            return juce::Desktop::getInstance().getMainMouseSource().getScreenPosition().roundToInt() == target
                && component.isMouseOver() == component.getLocalBounds().contains (localPoint);
        });
    }

    // True once JUCE has the button down on the component.
    bool press (juce::Component& component)
    {
        pointer.setLeftButton (true);
        return TestEnvironment::runMessageLoopUntil ([&] { return component.isMouseButtonDown(); });
    }

    // True once JUCE has let go of the button.
    bool release (juce::Component& component)
    {
        pointer.setLeftButton (false);
        return TestEnvironment::runMessageLoopUntil ([&] { return ! component.isMouseButtonDown(); });
    }

    bool click (juce::Component& component, juce::Point<int> localPoint)
    {
        const auto clicked = moveOver (component, localPoint) && press (component) && release (component);
        TestEnvironment::runMessageLoopFor (50);
        return clicked;
    }

    void typeKey (unsigned long keysym, std::initializer_list<unsigned long> modifierKeysyms = {})
    {
        pointer.typeKey (keysym, modifierKeysyms);
    }

    juce::Component& getContent() noexcept { return content; }

private:
    XPointer pointer;
    juce::Component content;
};
