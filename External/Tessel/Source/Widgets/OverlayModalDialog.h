#pragma once

#include <functional>
#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

#include "Core/Object.h"
#include "Core/VirtualKeyboardStateListener.h"

class OverlayModalDialog;

// Room for modal cards over a component: shows at most one card at a time, replaces a
// closable card with a new one, refuses a new one while the current card is not closable.
class OverlayHost
{
public:
    OverlayHost (juce::Component& ownerToFollow, juce::Component& parentToUse);
    ~OverlayHost();

    juce::Component& getOwner() const noexcept  { return owner; }
    juce::Component& getParent() const noexcept { return parent; }
    bool hasOverlay() const noexcept            { return current != nullptr; }
    OverlayModalDialog* getCurrent() const noexcept { return current.get(); }

    // Shows the content, sized by the caller beforehand, on a card over the owner.
    void showOverlay (std::unique_ptr<juce::Component> content);
    void show (std::unique_ptr<OverlayModalDialog> dialog);
    void close();

private:
    juce::Component& owner;
    juce::Component& parent;
    std::unique_ptr<OverlayModalDialog> current;

    JUCE_DECLARE_NON_COPYABLE (OverlayHost)
};

// A card over its host's whole parent: a translucent backdrop with the content centred on
// a rounded, shadowed card, never larger than the content's remembered size and kept a
// margin inside the parent. Escape and clicks outside the content close a closable card.
class OverlayModalDialog : public juce::Component,
                           public juce::ComponentListener,
                           public Object
{
public:
    explicit OverlayModalDialog (std::unique_ptr<juce::Component> contentToShow);
    ~OverlayModalDialog() override;

    juce::String getClassName() const override { return "OverlayModalDialog"; }

    void attachTo (OverlayHost& hostToUse);
    void updateLayout();
    void dismiss();
    bool isClosable() const noexcept { return closable; }

    juce::Component& getContent() const noexcept { return *content; }

    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;
    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;

    std::function<void()> onClose;

    static constexpr int cardBorder = 10;

private:
    friend class OverlayHost;

    std::unique_ptr<juce::Component> content;
    int rememberedWidth = 0, rememberedHeight = 0;
    bool layingOut = false;
    OverlayHost* host = nullptr;

public:
    bool closable = true;
    bool outlined = false;

private:
    VirtualKeyboardStateListener keyboardListener;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OverlayModalDialog)
};
