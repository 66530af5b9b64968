#pragma once

#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

#include "Core/Object.h"

class PopupMenu;

// One entry of the framework's popup menu: a prepared JUCE menu entry that fires its own
// signal and callback when the menu's result is its id.
class PopupMenuItem : public Object
{
public:
    PopupMenuItem() = default;
    explicit PopupMenuItem (const juce::String& text, bool isEnabled = true, bool isTicked = false);
    ~PopupMenuItem() override = default;

    juce::String getClassName() const override { return "PopupMenuItem"; }

    // Takes ids from firstId on and returns how many it took: one for a plain entry.
    virtual int assignIds (int firstId);
    virtual void addTo (juce::PopupMenu& menu);

    int getId() const noexcept { return item.itemID; }

    Nano::Signal<void()> triggered;
    juce::PopupMenu::Item item;
    std::function<void()> onTriggered;
};

// An entry that shows a component of its own.
class PopupMenuCustomItem : public PopupMenuItem
{
public:
    explicit PopupMenuCustomItem (juce::ReferenceCountedObjectPtr<juce::PopupMenu::CustomComponent> componentToShow);

    juce::String getClassName() const override { return "PopupMenuCustomItem"; }
    void addTo (juce::PopupMenu& menu) override;

    juce::ReferenceCountedObjectPtr<juce::PopupMenu::CustomComponent> component;
};

class PopupMenuSectionHeaderItem : public PopupMenuItem
{
public:
    explicit PopupMenuSectionHeaderItem (const juce::String& headerText);

    juce::String getClassName() const override { return "PopupMenuSectionHeaderItem"; }
    void addTo (juce::PopupMenu& menu) override;

    juce::String text;
};

class PopupMenuSeparatorItem : public PopupMenuItem
{
public:
    juce::String getClassName() const override { return "PopupMenuSeparatorItem"; }
    void addTo (juce::PopupMenu& menu) override;
};

// Opens a nested menu. It owns that menu; the nested items take their ids in sequence
// from the sub-menu item's first id, and the item itself takes none.
class PopupMenuSubMenuItem : public PopupMenuItem
{
public:
    PopupMenuSubMenuItem (const juce::String& subMenuText, std::unique_ptr<PopupMenu> nestedMenu);
    ~PopupMenuSubMenuItem() override;

    juce::String getClassName() const override { return "PopupMenuSubMenuItem"; }
    int assignIds (int firstId) override;
    void addTo (juce::PopupMenu& menu) override;

    bool dispatch (int result);

    juce::String text;
    std::unique_ptr<PopupMenu> subMenu;
};

// An application command: the command manager carries it out itself.
class PopupMenuCommandItem : public PopupMenuItem
{
public:
    PopupMenuCommandItem (juce::ApplicationCommandManager& manager, juce::CommandID command);

    juce::String getClassName() const override { return "PopupMenuCommandItem"; }
    void addTo (juce::PopupMenu& menu) override;

    juce::CommandID commandId;
    juce::ApplicationCommandManager* commandManager = nullptr;
};

// A juce::PopupMenu made of item objects; the chosen result reaches the item with that id.
//
// The caller owns the menu (as a member, on the stack or through a shared pointer) and
// may show it again: showAsync hands JUCE a small forwarder of its own to delete, which
// passes the result on only while the menu still exists.
class PopupMenu : public juce::PopupMenu,
                  public juce::ModalComponentManager::Callback,
                  public Object
{
public:
    PopupMenu() = default;
    ~PopupMenu() override = default;

    juce::String getClassName() const override { return "PopupMenu"; }

    // Appends an item and returns it; the menu owns it.
    template <typename ItemType>
    ItemType* addItem (std::unique_ptr<ItemType> newItem)
    {
        auto* added = newItem.get();
        items.add (newItem.release());
        return added;
    }

    // Numbers the items in order from firstId on and returns how many ids they took.
    int assignIds (int firstId);

    void rebuild();

    // Numbers the items from 1, so that ids always follow the menu's current content,
    // rebuilds the JUCE entries and shows them.
    void showAsync (const juce::PopupMenu::Options& options);

    void modalStateFinished (int result) override;

    bool dispatch (int result);

    juce::OwnedArray<PopupMenuItem> items;

private:
    class ResultForwarder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PopupMenu)
};
