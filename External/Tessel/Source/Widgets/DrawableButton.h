#pragma once

#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "Core/Object.h"
#include "Resources/IconCache.h"

class PopupMenu;

// The framework's icon button: its images come from embedded icons named by file name,
// optionally redrawn in the button's text colours, and it reports every mouse phase
// through signals. It can draw a drop-down arrow over its icon, ignore a click that ends
// a long drag, and open a menu under itself when clicked.
class DrawableButton : public juce::DrawableButton,
                       public juce::Button::Listener,
                       public Object
{
public:
    // A press dragged further than this (in pixels, rounded) is no click with drag detection on.
    static constexpr int dragThreshold = 20;

    explicit DrawableButton (const juce::String& name);
    ~DrawableButton() override;

    juce::String getClassName() const override { return "DrawableButton"; }

    void setIconName (const juce::String& newIconName);
    void setRecolourIcon (bool shouldRecolour);
    const juce::String& getIconName() const noexcept { return iconName; }

    // The icon shown while toggled on: the toggled icon's name when one is set.
    const juce::String& getCurrentIconName() const noexcept;

    void setToggledIconName (const juce::String& newName);
    void setShowsDropDownArrow (bool shouldShow);
    void setDragDetection (bool shouldDetect) noexcept { dragDetection = shouldDetect; }

    // The button keeps its menu and shows it on every click.
    void setAttachedMenu (std::shared_ptr<PopupMenu> menu);

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void parentHierarchyChanged() override;
    void lookAndFeelChanged() override;
    void paintOverChildren (juce::Graphics& g) override;
    void colourChanged() override;

    void buttonClicked (juce::Button* button) override;

    Nano::Signal<void()> pressed;
    Nano::Signal<void()> released;
    Nano::Signal<void (juce::ModifierKeys)> releasedWithModifiers;
    Nano::Signal<void()> clicked;
    Nano::Signal<void()> releasedWhileDisabled;
    Nano::Signal<void (bool)> toggled;

    bool isDragged() const noexcept { return dragged; }
    std::shared_ptr<juce::Drawable> getArrow() const { return arrow; }

protected:
    void internalClickCallback (const juce::ModifierKeys& modifiers) override;

private:
    // Keeps the drawables that the images are copied from alive while they are made.
    juce::SharedResourcePointer<IconCache> iconCache;

    bool showsDropDownArrow = false;
    std::shared_ptr<juce::Drawable> arrow;
    juce::String iconName;
    juce::String toggledIconName;
    bool recolourIcon = false;
    bool dragDetection = false;
    bool dragged = false;
    std::shared_ptr<PopupMenu> attachedMenu;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DrawableButton)
};
