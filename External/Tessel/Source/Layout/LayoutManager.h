#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "Core/Object.h"
#include "Widgets/SizeHint.h"

// Lays components out in a column (top to bottom) or a row (left to right) inside a
// target component, each item sized by a juce::StretchableLayoutManager from its minimum,
// maximum and preferred size.
class LayoutManager : public juce::ComponentListener
{
public:
    static constexpr int column = 1;
    static constexpr int row = 0;

    enum ItemKind
    {
        componentItem = 0, // a laid-out component
        spaceItem = 1      // empty space of its own size
    };

    LayoutManager (juce::Component& targetComponent, int layoutOrientation, juce::BorderSize<int> layoutMargins = {});
    ~LayoutManager() override;

    // A widget with a size hint is sized by its hint for this orientation, and is laid out
    // anew whenever the hint changes; any other component takes the given sizes.
    void addComponent (juce::Component& component, const SizeSpec& sizes = {});

    // The same, and the manager deletes the component when it goes or is removed.
    void addOwnedComponent (std::unique_ptr<juce::Component> component, const SizeSpec& sizes = {});

    void addSpace (const SizeSpec& sizes);

    virtual void updateLayout();
    void removeItem (int index);

    void componentBeingDeleted (juce::Component& component) override;

    struct Item
    {
        int kind = componentItem;
        juce::Component* component = nullptr;
    };

    juce::Component* target = nullptr;
    int orientation = column;
    juce::BorderSize<int> margins;
    juce::StretchableLayoutManager stretch;
    juce::Array<Item> items;
    juce::OwnedArray<juce::Component> ownedComponents;
    juce::OwnedArray<Object> ownedObjects;

private:
    class HintWatcher;

    void addItem (int kind, juce::Component* component, const SizeSpec& sizes);
    void hintChanged (juce::Component& component, const SizeSpec& sizes);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LayoutManager)
};
