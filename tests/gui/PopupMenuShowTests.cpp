/*
 * Shows a menu kept in a shared pointer through real pointer clicks under X. Each round opens the
 * menu, clicks its second row and counts both the item's signal and its callback. The last part
 * drops the menu while it is open and checks that no callback follows.
 */
#include <gtest/gtest.h>

#include "Widgets/PopupMenu.h"

#include "DesktopWindow.h"

namespace
{
juce::Component* waitForOpenMenu()
{
    TestEnvironment::runMessageLoopUntil ([] { return juce::Component::getCurrentlyModalComponent() != nullptr; });

    // JUCE's menu ignores a release that comes right after it opened.
    TestEnvironment::runMessageLoopFor (300);
    // Null if no modal component appeared within the wait.
    return juce::Component::getCurrentlyModalComponent();
}

// A real click of the pointer: JUCE's menu follows the pointer itself rather than
// through its components' mouse state.
void clickAt (juce::Point<int> screenPosition)
{
    XPointer pointer;
    // Starting 2 px below gives the menu a pointer move onto the target before the press.
    pointer.moveTo (screenPosition + juce::Point<int> (0, 2));
    TestEnvironment::runMessageLoopFor (100);
    pointer.moveTo (screenPosition);
    TestEnvironment::runMessageLoopFor (100);
    pointer.setLeftButton (true);
    TestEnvironment::runMessageLoopFor (50);
    pointer.setLeftButton (false);
}

bool waitForMenusClosed()
{
    // False if a menu is still modal when the wait ends.
    return TestEnvironment::runMessageLoopUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; });
}
} // namespace

TEST (PopupMenuShowing, AMenuHeldByASharedPointerIsShownTwiceAndDispatchesEachChoiceOnce)
{
    DesktopWindow window (200, 100);

    if (! window.isReady())
        FAIL() << "the display has no XTest pointer (libxtst6)";

    juce::Component anchor;
    anchor.setBounds (10, 10, 50, 20);
    window.add (anchor);

    auto menu = std::make_shared<PopupMenu>();
    menu->addItem (std::make_unique<PopupMenuItem> ("First"));
    auto* second = menu->addItem (std::make_unique<PopupMenuItem> ("Second"));

    // The signal and the onTriggered callback are counted apart, so a choice that fires either one
    // twice, or only one of them, shows up.
    int signals = 0, callbacks = 0;

    struct Counter : public Object
    {
        juce::String getClassName() const override { return "Counter"; }
        void count() { ++*target; }
        int* target = nullptr;
    } counter;

    counter.target = &signals;
    second->triggered.connect<&Counter::count> (&counter);
    second->onTriggered = [&] { ++callbacks; };

    for (int round = 1; round <= 2; ++round)
    {
        menu->showAsync (juce::PopupMenu::Options().withTargetComponent (&anchor));
        auto* menuWindow = waitForOpenMenu();
        ASSERT_NE (menuWindow, nullptr) << "round " << round;

        // The second item's row: the items are the menu window's children, in order.
        juce::Array<juce::Component*> rows;

        // Invisible and zero-height children are skipped, so rows[1] is the second item.
        for (auto* child : menuWindow->getChildren())
            if (child->isVisible() && child->getHeight() > 0)
                rows.add (child);

        ASSERT_GE (rows.size(), 2) << "round " << round;
        // The row's centre is converted from menu-window coordinates to screen coordinates for the
        // pointer.
        clickAt (menuWindow->localPointToGlobal (rows[1]->getBounds().getCentre()));
        EXPECT_TRUE (waitForMenusClosed());

        EXPECT_TRUE (TestEnvironment::runMessageLoopUntil ([&] { return callbacks == round; })) << "round " << round;
        EXPECT_EQ (signals, round);
        // Once the menu has closed, only this test's pointer still holds it.
        EXPECT_EQ (menu.use_count(), 1) << "JUCE never owned the menu";
    }

    // A menu that goes while it is open is simply not told the result.
    menu->showAsync (juce::PopupMenu::Options().withTargetComponent (&anchor));
    ASSERT_NE (waitForOpenMenu(), nullptr);
    // Drops the last owner while the menu is still open.
    menu.reset();
    juce::PopupMenu::dismissAllActiveMenus();
    EXPECT_TRUE (waitForMenusClosed());
    // Gives any late result a moment to arrive; the callback count must stay at the two from the
    // rounds.
    TestEnvironment::runMessageLoopFor (50);
    EXPECT_EQ (callbacks, 2);
}
