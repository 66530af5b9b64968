/*
 * Tests LayoutManager, which sets the bounds of the components added to it inside a target
 * component, along a column or a row. Each item gets a SizeSpec at add time, or takes it from a
 * framework widget's size hint. updateLayout places the items in add order, inside any margins,
 * and the last item runs on to the far edge. The tests also check that the manager keeps its item
 * list, owned components and hint connections in step as items are removed, deleted from outside
 * or added again.
 */
#include <gtest/gtest.h>

#include "Layout/LayoutManager.h"
#include "Widgets/Label.h"

// Each item gets the full width of the column; the fixed heights 50 and 150 stack from the top and
// together fill the 200 pixel target exactly.
TEST (LayoutManagers, AColumnStacksItemsOfFixedSizes)
{
    juce::Component target;
    target.setSize (100, 200);
    juce::Component first, second;

    LayoutManager layout (target, LayoutManager::column);
    layout.addComponent (first, SizeSpec().fixed (50.0f));
    layout.addComponent (second, SizeSpec().fixed (150.0f));
    layout.updateLayout();

    EXPECT_EQ (first.getBounds(), juce::Rectangle<int> (0, 0, 100, 50));
    EXPECT_EQ (second.getBounds(), juce::Rectangle<int> (0, 50, 100, 150));
}

TEST (LayoutManagers, ARowSizesWidgetsByTheirHintsAndFollowsHintChanges)
{
    juce::Component target;
    target.setSize (300, 40);

    Label fixed ("fixed"), rest ("rest");
    fixed.setSizeHint (false, SizeSpec().fixed (80.0f));

    // Margins: top 5, left 10, bottom 5, right 20; a 30 px gap between the labels.
    LayoutManager layout (target, LayoutManager::row, { 5, 10, 5, 20 });
    layout.addComponent (fixed);
    layout.addSpace (SizeSpec().fixed (30.0f));
    layout.addComponent (rest);
    layout.updateLayout();

    // After the margins, 300 - 10 - 20 = 270 wide and 40 - 5 - 5 = 30 high are left; fixed takes
    // 80 from x 10 and the space takes 30, so rest starts at 10 + 80 + 30 = 120 and gets 270 - 110
    // = 160.
    EXPECT_EQ (fixed.getBounds(), juce::Rectangle<int> (10, 5, 80, 30));
    EXPECT_EQ (rest.getBounds(), juce::Rectangle<int> (120, 5, 160, 30)) << "the last item ends at the far margin";

    // No updateLayout call follows: changing the hint of a widget the manager holds lays it out
    // again, so rest moves to 10 + 40 + 30 = 80 and widens to 200.
    fixed.setSizeHint (false, SizeSpec().fixed (40.0f));
    EXPECT_EQ (fixed.getBounds(), juce::Rectangle<int> (10, 5, 40, 30));
    EXPECT_EQ (rest.getBounds(), juce::Rectangle<int> (80, 5, 200, 30));
}

TEST (LayoutManagers, RemovingAnItemKeepsTheOthersSizesAndDeletesWhatTheManagerOwns)
{
    juce::Component target;
    target.setSize (100, 200);

    auto owned = std::make_unique<juce::Component>();
    juce::Component::SafePointer<juce::Component> ownedWatch (owned.get());
    juce::Component top, bottom;

    LayoutManager layout (target, LayoutManager::column);
    layout.addComponent (top, SizeSpec().fixed (30.0f));
    layout.addOwnedComponent (std::move (owned), SizeSpec().fixed (40.0f));
    layout.addComponent (bottom, SizeSpec().fixed (50.0f));

    // Index 1 is the owned component, counted in add order; removing it deletes it, which the
    // SafePointer shows by turning null.
    layout.removeItem (1);
    EXPECT_EQ (ownedWatch, nullptr);
    ASSERT_EQ (layout.items.size(), 2);

    layout.updateLayout();
    // bottom's fixed 50 still grows to 200 - 30 = 170, because the last item runs to the far edge.
    EXPECT_EQ (top.getBounds(), juce::Rectangle<int> (0, 0, 100, 30));
    EXPECT_EQ (bottom.getBounds(), juce::Rectangle<int> (0, 30, 100, 170));
}

TEST (LayoutManagers, DeletingALaidOutComponentRemovesItsItemAndLaysOutTheRest)
{
    juce::Component target;
    target.setSize (100, 100);

    auto middle = std::make_unique<juce::Component>();
    juce::Component top, bottom;

    LayoutManager layout (target, LayoutManager::column);
    layout.addComponent (top, SizeSpec().fixed (20.0f));
    layout.addComponent (*middle, SizeSpec().fixed (30.0f));
    layout.addComponent (bottom, SizeSpec().fixed (10.0f));
    layout.updateLayout();
    // 20 + 30 puts bottom at y 50 before the deletion.
    EXPECT_EQ (bottom.getY(), 50);

    // Deleting a component the manager lays out removes its item and lays out the rest without an
    // updateLayout call: bottom moves up to y 20 and, being last, takes 100 - 20 = 80.
    middle.reset();

    ASSERT_EQ (layout.items.size(), 2);
    EXPECT_EQ (layout.items[1].component, &bottom);
    EXPECT_EQ (bottom.getBounds(), juce::Rectangle<int> (0, 20, 100, 80));

    // An owned component that is deleted elsewhere is not deleted twice.
    auto* owned = new juce::Component();
    layout.addOwnedComponent (std::unique_ptr<juce::Component> (owned), SizeSpec().fixed (10.0f));
    // The manager drops both the item and its ownership entry, so it will not delete the component
    // a second time.
    delete owned;
    EXPECT_EQ (layout.items.size(), 2);
    EXPECT_EQ (layout.ownedComponents.size(), 0);
}

TEST (LayoutManagers, AWidgetRemovedAndAddedAgainIsLaidOutOncePerHintChange)
{
    struct CountingLayout : public LayoutManager
    {
        using LayoutManager::LayoutManager;
        // Overrides the virtual updateLayout to count every layout the manager starts, including
        // those started by hint changes.
        void updateLayout() override { ++layouts; LayoutManager::updateLayout(); }
        int layouts = 0;
    };

    juce::Component target;
    target.setSize (100, 200);
    Label label ("label");
    label.setSizeHint (true, SizeSpec().fixed (40.0f));

    CountingLayout layout (target, LayoutManager::column);

    for (int round = 0; round < 3; ++round)
    {
        layout.addComponent (label);
        layout.removeItem (0);
    }

    // A removed widget's hint no longer reaches the manager.
    label.setSizeHint (true, SizeSpec().fixed (50.0f));
    // Three add-and-remove rounds plus a hint change start no counted layout: each removal cut the
    // widget's hint off from the manager.
    EXPECT_EQ (layout.layouts, 0);
    EXPECT_EQ (layout.ownedObjects.size(), 0) << "nothing kept for items that are gone";

    layout.addComponent (label);
    label.setSizeHint (true, SizeSpec().fixed (60.0f));
    // Exactly one layout for one hint change shows that the earlier rounds left no extra
    // connections behind.
    EXPECT_EQ (layout.layouts, 1);
    EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (0, 0, 100, 200)) << "the only item takes the column";
}
