/*
 * Items become JUCE entries in two passes driven by showAsync: assignIds numbers every item
 * depth-first, with sub-menus numbering their nested items, then rebuild clears the JUCE entries
 * and has each item add its own. The chosen id comes back through a forwarder to dispatch, which
 * finds the item with that id, descending into sub-menus, and fires its signal and then its
 * callback.
 */
#include "PopupMenu.h"

PopupMenuItem::PopupMenuItem (const juce::String& text, bool isEnabled, bool isTicked)
{
    item.text = text;
    item.isEnabled = isEnabled;
    item.isTicked = isTicked;
}

int PopupMenuItem::assignIds (int firstId)
{
    // Separators, headers, custom and command items keep this and take one id each. Example from
    // 1: an item, a separator, a sub-menu of two and an item get 1, 2, then 3 and 4, then 5, and
    // the menu's call returns 5.
    item.itemID = firstId;
    return 1;
}

void PopupMenuItem::addTo (juce::PopupMenu& menu)
{
    menu.addItem (item);
}

PopupMenuCustomItem::PopupMenuCustomItem (juce::ReferenceCountedObjectPtr<juce::PopupMenu::CustomComponent> componentToShow)
    : component (std::move (componentToShow))
{
}

void PopupMenuCustomItem::addTo (juce::PopupMenu& menu)
{
    juce::PopupMenu::Item entry;
    entry.itemID = getId();
    entry.customComponent = component;
    menu.addItem (std::move (entry));
}

PopupMenuSectionHeaderItem::PopupMenuSectionHeaderItem (const juce::String& headerText)
    : text (headerText)
{
}

void PopupMenuSectionHeaderItem::addTo (juce::PopupMenu& menu)
{
    menu.addSectionHeader (text);
}

void PopupMenuSeparatorItem::addTo (juce::PopupMenu& menu)
{
    menu.addSeparator();
}

PopupMenuSubMenuItem::PopupMenuSubMenuItem (const juce::String& subMenuText, std::unique_ptr<PopupMenu> nestedMenu)
    : text (subMenuText), subMenu (std::move (nestedMenu))
{
}

PopupMenuSubMenuItem::~PopupMenuSubMenuItem() = default;

int PopupMenuSubMenuItem::assignIds (int firstId)
{
    return subMenu->assignIds (firstId);
}

void PopupMenuSubMenuItem::addTo (juce::PopupMenu& menu)
{
    // The nested entries are rebuilt first so that the parent receives them current; their ids
    // were already set by assignIds.
    subMenu->rebuild();
    menu.addSubMenu (text, *subMenu, true);
}

bool PopupMenuSubMenuItem::dispatch (int result)
{
    return subMenu->dispatch (result);
}

PopupMenuCommandItem::PopupMenuCommandItem (juce::ApplicationCommandManager& manager, juce::CommandID command)
    : commandId (command), commandManager (&manager)
{
}

void PopupMenuCommandItem::addTo (juce::PopupMenu& menu)
{
    menu.addCommandItem (commandManager, commandId);
}

// What JUCE owns and deletes once the menu has closed: it hands the result to the menu
// when the menu is still there.
class PopupMenu::ResultForwarder : public juce::ModalComponentManager::Callback
{
public:
    explicit ResultForwarder (PopupMenu& menuToNotify) : menu (&menuToNotify) {}

    void modalStateFinished (int result) override
    {
        if (auto* target = menu.getAs<PopupMenu>())
            target->modalStateFinished (result);
    }

private:
    ObjectPointer menu;
};

int PopupMenu::assignIds (int firstId)
{
    auto count = 0;

    for (auto* item : items)
        count += item->assignIds (firstId + count);

    return count;
}

void PopupMenu::rebuild()
{
    clear();

    for (auto* item : items)
        item->addTo (*this);
}

void PopupMenu::showAsync (const juce::PopupMenu::Options& options)
{
    // Numbering must come before rebuild, because addTo reads the ids; JUCE reports a dismissed
    // menu as 0, and numbering from 1 gives that value to no item.
    assignIds (1);
    rebuild();
    showMenuAsync (options, new ResultForwarder (*this));
}

void PopupMenu::modalStateFinished (int result)
{
    dispatch (result);
}

bool PopupMenu::dispatch (int result)
{
    // Results that are commands are carried out by their command manager.
    for (auto* item : items)
        if (auto* command = dynamic_cast<PopupMenuCommandItem*> (item))
            if (command->commandManager->getCommandForID (result) != nullptr)
                return false;

    // Only this level is checked for command ids above; each sub-menu checks its own when dispatch
    // descends into it.
    PopupMenuItem* chosen = nullptr;

    for (auto* item : items)
    {
        if (auto* subMenuItem = dynamic_cast<PopupMenuSubMenuItem*> (item))
        {
            // A nested match ends the search with true; a nested miss moves on to the next item.
            if (subMenuItem->dispatch (result))
                return true;
        }
        else if (item->getId() == result)
        {
            chosen = item;
            break;
        }
    }

    if (chosen == nullptr)
        return false;

    // A slot may delete the menu, and the item with it.
    const ObjectPointer stillHere (chosen);
    chosen->triggered.fire();

    if (stillHere.get() != nullptr && chosen->onTriggered != nullptr)
        chosen->onTriggered();

    // True tells a parent menu's dispatch that the result was handled here.
    return true;
}
