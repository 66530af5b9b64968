/*
 * Tests PopupMenu and its item kinds. Items are added with addItem and numbered by assignIds;
 * dispatch sends a menu result to the item with that id, which fires its triggered signal and then
 * its onTriggered callback. Journal objects record both events in order. rebuild turns the item
 * tree into juce::PopupMenu entries, which MenuItemIterator reads back. The tests cover nested
 * sub-menus, command items that are left to an ApplicationCommandManager, and a slot that deletes
 * the menu mid-dispatch.
 */
#include <gtest/gtest.h>

#include "Widgets/PopupMenu.h"

namespace
{
// Writes down which items fired, through their signal and their callback.
struct Journal : public Object
{
    juce::String getClassName() const override { return "Journal"; }

    // Hooks up both ways an item reports firing: the signal adds "signal" and the callback adds
    // "<name>:callback", so entries shows their order.
    void watch (PopupMenuItem& item, const juce::String& name)
    {
        names[&item] = name;
        item.triggered.connect<&Journal::nothing> (this);
        // name is captured by value, so the callback does not depend on the caller's string.
        item.onTriggered = [this, name] { entries.add (name + ":callback"); };
    }

    // The signal does not say which item fired: each item is watched by its own journal.
    void nothing() { entries.add ("signal"); }

    std::map<PopupMenuItem*, juce::String> names;
    juce::StringArray entries;
};

// Items are named "Entry 1" to "Entry <count>", and no ids are assigned yet.
std::unique_ptr<PopupMenu> menuOfPlainEntries (int count)
{
    auto menu = std::make_unique<PopupMenu>();

    for (int i = 0; i < count; ++i)
        menu->addItem (std::make_unique<PopupMenuItem> ("Entry " + juce::String (i + 1)));

    return menu;
}

// Offers one command, 500, described as "Render" and ticked. A null next target ends the chain of
// targets.
struct CommandTarget : public juce::ApplicationCommandTarget
{
    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>& commands) override { commands.add (500); }

    void getCommandInfo (juce::CommandID, juce::ApplicationCommandInfo& info) override
    {
        info.setInfo ("Render", "Renders", "General", 0);
        info.setTicked (true);
    }

    bool perform (const InvocationInfo&) override { return true; }
};
} // namespace

TEST (PopupMenus, OnlyTheChosenEntryFiresItsSignalThenItsCallbackOnce)
{
    auto menu = menuOfPlainEntries (3);
    // The return value is the number of ids used: three entries from 1 take 1, 2 and 3.
    EXPECT_EQ (menu->assignIds (1), 3);

    std::vector<std::unique_ptr<Journal>> journals;

    for (auto* item : menu->items)
    {
        journals.push_back (std::make_unique<Journal>());
        journals.back()->watch (*item, item->item.text);
    }

    EXPECT_EQ (menu->items[1]->getId(), 2);
    // Id 2 belongs to the second entry alone, so the other journals stay empty.
    EXPECT_TRUE (menu->dispatch (2));

    EXPECT_TRUE (journals[0]->entries.isEmpty());
    EXPECT_EQ (journals[1]->entries, juce::StringArray ("signal", "Entry 2:callback"));
    EXPECT_TRUE (journals[2]->entries.isEmpty());

    // Dismissed (0) and unknown results reach nobody.
    for (const auto result : { 0, 4, -1 })
        EXPECT_FALSE (menu->dispatch (result)) << result;

    // The failed dispatches added nothing to the entry that fired.
    EXPECT_EQ (journals[1]->entries.size(), 2);
}

TEST (PopupMenus, SubMenuEntriesAreNumberedOnAndReachedThroughTheirSubMenuItem)
{
    PopupMenu menu;
    auto* first = menu.addItem (std::make_unique<PopupMenuItem> ("First"));
    auto* subMenuItem = menu.addItem (std::make_unique<PopupMenuSubMenuItem> ("More", menuOfPlainEntries (2)));
    auto* separator = menu.addItem (std::make_unique<PopupMenuSeparatorItem>());
    auto* last = menu.addItem (std::make_unique<PopupMenuItem> ("Last"));

    // Numbering the sub-menu item from 2 gives its two entries 2 and 3 and returns 2, so the item
    // itself uses no id.
    EXPECT_EQ (subMenuItem->assignIds (2), 2);
    EXPECT_EQ (subMenuItem->subMenu->items[0]->getId(), 2);
    EXPECT_EQ (subMenuItem->subMenu->items[1]->getId(), 3);

    // From 1: First takes 1, the nested entries 2 and 3, the separator 4 and Last 5.
    EXPECT_EQ (menu.assignIds (1), 5);
    EXPECT_EQ (first->getId(), 1);
    EXPECT_EQ (separator->getId(), 4) << "every kind that does not number others takes one id";
    EXPECT_EQ (last->getId(), 5);

    Journal nested, outer;
    nested.watch (*subMenuItem->subMenu->items[1], "nested");
    outer.watch (*last, "last");

    // Id 3 reaches the nested entry through the sub-menu item.
    EXPECT_TRUE (menu.dispatch (3));
    EXPECT_EQ (nested.entries, juce::StringArray ("signal", "nested:callback"));
    EXPECT_TRUE (menu.dispatch (5));
    EXPECT_EQ (outer.entries, juce::StringArray ("signal", "last:callback"));

    // The JUCE entries: a plain one, the sub-menu with both nested entries, a separator.
    menu.rebuild();
    // true makes the iterator step into sub-menus. The sub-menu's own entry has id 0.
    juce::PopupMenu::MenuItemIterator iterator (menu, true);
    juce::StringArray shown;

    while (iterator.next())
        shown.add (iterator.getItem().isSeparator ? "-" : iterator.getItem().text + "#" + juce::String (iterator.getItem().itemID));

    EXPECT_EQ (shown, juce::StringArray ({ "First#1", "More#0", "Entry 1#2", "Entry 2#3", "-", "Last#5" }));
}

TEST (PopupMenus, ResultsThatAreCommandsAreLeftToTheCommandManager)
{
    juce::ApplicationCommandManager commands;
    CommandTarget target;
    commands.registerAllCommandsForTarget (&target);
    // The target is registered and made first, so the manager can fill in the command's info.
    commands.setFirstCommandTarget (&target);

    PopupMenu menu;
    menu.addItem (std::make_unique<PopupMenuCommandItem> (commands, 500));
    auto* plain = menu.addItem (std::make_unique<PopupMenuItem> ("Plain"));
    // From 499, the command item takes 499 and the plain entry 500, the same as the command's id.
    menu.assignIds (499);
    ASSERT_EQ (plain->getId(), 500) << "a plain entry whose id is also a command's";

    Journal journal;
    journal.watch (*plain, "plain");

    // Because 500 is a registered command, dispatch returns false and the plain entry does not
    // fire.
    EXPECT_FALSE (menu.dispatch (500));
    EXPECT_TRUE (journal.entries.isEmpty());

    // The command's entry carries the command's name, id and state.
    menu.rebuild();
    // Without the flag, the iterator stays on the top level, whose first entry is the command's.
    juce::PopupMenu::MenuItemIterator iterator (menu);
    ASSERT_TRUE (iterator.next());
    EXPECT_EQ (iterator.getItem().text, "Render");
    EXPECT_EQ (iterator.getItem().itemID, 500);
    EXPECT_EQ (iterator.getItem().commandManager, &commands);
    EXPECT_TRUE (iterator.getItem().isTicked);
    EXPECT_TRUE (iterator.getItem().isEnabled);

    // The manager is left without a target before target, declared after it, is destroyed.
    commands.setFirstCommandTarget (nullptr);
}

// Once a slot destroys the menu, dispatch still returns true, but the item's callback never runs.
TEST (PopupMenus, ASlotThatDeletesTheMenuEndsTheDispatch)
{
    auto menu = menuOfPlainEntries (1);
    menu->assignIds (1);

    auto* item = menu->items[0];
    bool callbackRan = false;
    item->onTriggered = [&] { callbackRan = true; };

    struct Deleter : public Object
    {
        juce::String getClassName() const override { return "Deleter"; }
        void deleteMenu() { menu.reset(); }
        std::unique_ptr<PopupMenu> menu;
    } deleter;

    item->triggered.connect<&Deleter::deleteMenu> (&deleter);
    auto* raw = menu.get();
    // Ownership moves to the deleter so its slot can destroy the menu; raw stays behind to call
    // dispatch.
    deleter.menu = std::move (menu);

    EXPECT_TRUE (raw->dispatch (1));
    EXPECT_EQ (deleter.menu, nullptr);
    EXPECT_FALSE (callbackRan);
}
