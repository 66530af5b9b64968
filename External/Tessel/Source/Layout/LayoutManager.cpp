/*
 * Keeps a list of items, components or spaces, in step with a juce::StretchableLayoutManager whose
 * item indices match the list's, and lays them out along one axis inside the target. Components
 * with a size hint get a HintWatcher in ownedObjects that resizes their item when the hint
 * changes. The manager listens to every added component, so one deleted elsewhere leaves the list
 * and the layout. Removing an item rebuilds the whole stretch layout.
 */
#include "LayoutManager.h"

// Follows one widget's size hint for the manager.
class LayoutManager::HintWatcher : public Object
{
public:
    // Both sides are observers, so the watch ends when either the watcher or the hint's signal
    // goes.
    HintWatcher (LayoutManager& managerToTell, juce::Component& componentToWatch, SizeHint& hintToWatch)
        : manager (managerToTell), component (componentToWatch), hint (hintToWatch)
    {
        hint.sizeHintChanged.connect<&HintWatcher::changed> (this);
    }

    juce::String getClassName() const override { return "LayoutManager::HintWatcher"; }

    bool watches (const juce::Component* other) const noexcept { return &component == other; }

    // The hint is asked for its sizes along the manager's axis, as in addComponent.
    void changed() { manager.hintChanged (component, hint.getSizeHint (manager.orientation == column)); }

private:
    LayoutManager& manager;
    juce::Component& component;
    SizeHint& hint;
};

LayoutManager::LayoutManager (juce::Component& targetComponent, int layoutOrientation, juce::BorderSize<int> layoutMargins)
    : target (&targetComponent), orientation (layoutOrientation), margins (layoutMargins)
{
}

LayoutManager::~LayoutManager()
{
    // Listening stops before owned components are deleted, so their deletion does not call back
    // into a manager being torn down; watchers go before the components whose hints they refer to.
    for (const auto& item : items)
        if (item.component != nullptr)
            item.component->removeComponentListener (this);

    ownedObjects.clear();
    ownedComponents.clear();
    items.clear();
    stretch.clearAllItems();
}

void LayoutManager::addComponent (juce::Component& component, const SizeSpec& sizes)
{
    auto itemSizes = sizes;

    // A hint replaces the sizes passed in.
    if (auto* hint = dynamic_cast<SizeHint*> (&component))
    {
        itemSizes = hint->getSizeHint (orientation == column);
        ownedObjects.add (new HintWatcher (*this, component, *hint));
    }

    component.addComponentListener (this);
    addItem (componentItem, &component, itemSizes);
}

void LayoutManager::addOwnedComponent (std::unique_ptr<juce::Component> component, const SizeSpec& sizes)
{
    auto& added = *ownedComponents.add (component.release());
    addComponent (added, sizes);
}

void LayoutManager::addSpace (const SizeSpec& sizes)
{
    addItem (spaceItem, nullptr, sizes);
}

void LayoutManager::addItem (int kind, juce::Component* component, const SizeSpec& sizes)
{
    // The stretch index is the item count before the add, so the third item added gets index 2 in
    // both lists.
    stretch.setItemLayout (items.size(), sizes.minimum, sizes.maximum, sizes.preferred);
    items.add ({ kind, component });
}

void LayoutManager::hintChanged (juce::Component& component, const SizeSpec& sizes)
{
    // Only the first item holding the component is resized, and the layout is redone once.
    for (int i = 0; i < items.size(); ++i)
    {
        if (items[i].component == &component)
        {
            stretch.setItemLayout (i, sizes.minimum, sizes.maximum, sizes.preferred);
            updateLayout();
            return;
        }
    }
}

void LayoutManager::updateLayout()
{
    const auto isColumn = orientation == column;
    const auto area = margins.subtractedFrom (target->getLocalBounds());

    juce::Array<juce::Component*> components;

    for (const auto& item : items)
        components.add (item.component);

    stretch.layOutComponents (components.getRawDataPointer(), components.size(),
                              area.getX(), area.getY(), area.getWidth(), area.getHeight(), isColumn, true);

    // JUCE lets the last item reach the available length counted from the target's edge,
    // which stops it short by the leading margin: it ends at the far margin instead.
    if (auto* last = components.getLast())
    {
        // jmax keeps a last item that already reaches past the far margin from shrinking.
        if (isColumn)
            last->setBounds (last->getBounds().withBottom (juce::jmax (last->getBottom(), area.getBottom())));
        else
            last->setBounds (last->getBounds().withRight (juce::jmax (last->getRight(), area.getRight())));
    }
}

void LayoutManager::removeItem (int index)
{
    // An out-of-range index changes nothing.
    if (! juce::isPositiveAndBelow (index, items.size()))
        return;

    // The stretch layout cannot drop one index, so every item's sizes are read, the layout cleared
    // and the rest written back one place lower past the removed index: removing index 1 of three
    // moves item 2's sizes to index 1.
    struct Sizes { double minimum, maximum, preferred; };
    juce::Array<Sizes> remaining;

    for (int i = 0; i < items.size(); ++i)
    {
        Sizes sizes { 0.0, -1.0, -1.0 };
        stretch.getItemLayout (i, sizes.minimum, sizes.maximum, sizes.preferred);

        if (i != index)
            remaining.add (sizes);
    }

    stretch.clearAllItems();

    const auto removed = items[index];
    items.remove (index);

    if (removed.component != nullptr)
    {
        // Stop listening first: deleting an owned component would report it again. Its hint
        // watcher goes with the item, so a component removed and added again is followed once.
        removed.component->removeComponentListener (this);

        for (int i = 0; i < ownedObjects.size(); ++i)
        {
            if (auto* watcher = dynamic_cast<HintWatcher*> (ownedObjects.getUnchecked (i)); watcher != nullptr && watcher->watches (removed.component))
            {
                ownedObjects.remove (i);
                break;
            }
        }

        // Only a component the manager owns is deleted here.
        if (ownedComponents.contains (removed.component))
            ownedComponents.removeObject (removed.component, true);
    }

    for (int i = 0; i < remaining.size(); ++i)
        stretch.setItemLayout (i, remaining[i].minimum, remaining[i].maximum, remaining[i].preferred);
}

void LayoutManager::componentBeingDeleted (juce::Component& component)
{
    for (int i = 0; i < items.size(); ++i)
    {
        // Spaces have no component, so only component items are matched.
        if (items[i].kind == componentItem && items[i].component == &component)
        {
            // Only this manager's own list may still hold it: take it out without deleting.
            ownedComponents.removeObject (&component, false);
            // Having left ownedComponents above, the component fails removeItem's ownership check
            // and is not deleted a second time.
            removeItem (i);
            updateLayout();
            return;
        }
    }
}
