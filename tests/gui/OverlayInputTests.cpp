/*
 * Drives the overlay host with real X key presses and pointer clicks on a desktop window.
 * ShownCard shows a 100 x 60 button as overlay content under the Tessel look-and-feel, counts
 * onClose calls, and waits for keyboard focus. The tables then check which keys and click
 * positions close the card, and that each close is reported exactly once.
 */
#include <gtest/gtest.h>

#include "LookAndFeel/TesselLookAndFeel.h"
#include "Widgets/OverlayModalDialog.h"
#include "Widgets/TextButton.h"

#include "DesktopWindow.h"

namespace
{
constexpr unsigned long escapeKeysym = 0xff1b, returnKeysym = 0xff0d, shiftKeysym = 0xffe1, controlKeysym = 0xffe3;

struct ShownCard
{
    explicit ShownCard (DesktopWindow& windowToUse) : window (windowToUse)
    {
        window.getContent().setLookAndFeel (&lookAndFeel);
        auto content = std::make_unique<TextButton>();
        content->setSize (100, 60);
        button = content.get();
        overlays.showOverlay (std::move (content));
        overlays.getCurrent()->onClose = [this] { ++closeCalls; };
        // Keys typed later must reach the overlay. The wait's result is not checked here, so each
        // test asserts the focus itself.
        TestEnvironment::runMessageLoopUntil ([this] { return overlays.getCurrent()->hasKeyboardFocus (true); });
    }

    // The destructor body runs before the members are destroyed, so the content drops its pointer
    // before lookAndFeel is destroyed.
    ~ShownCard() { window.getContent().setLookAndFeel (nullptr); }

    DesktopWindow& window;
    TesselLookAndFeel lookAndFeel;
    // window is declared first, so the reference is already bound when this initialiser reads the
    // content.
    OverlayHost overlays { window.getContent(), window.getContent() };
    TextButton* button = nullptr;
    int closeCalls = 0;
};

struct KeyCase
{
    const char* name;
    unsigned long keysym;
    // Keysyms held down while the main key is typed.
    std::initializer_list<unsigned long> modifiers;
    bool closes;
};

const KeyCase keyCases[] = {
    { "escape",          escapeKeysym, {},                 true },
    { "shift_escape",    escapeKeysym, { shiftKeysym },    true },
    { "control_escape",  escapeKeysym, { controlKeysym },  true },
    { "return",          returnKeysym, {},                 false },
};

class OverlayKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P (OverlayKeys, EscapeClosesTheCardWhateverTheModifiers)
{
    const auto& c = GetParam();
    DesktopWindow window (292, 440);
    ASSERT_TRUE (window.isReady()) << "the display has no XTest pointer (libxtst6)";

    ShownCard card (window);
    ASSERT_TRUE (card.overlays.getCurrent()->hasKeyboardFocus (true));

    window.typeKey (c.keysym, c.modifiers);
    // Closing cases wait up to the generous timeout. Cases that must not close wait 300 ms and
    // then check that the card is still shown.
    TestEnvironment::runMessageLoopUntil ([&] { return ! card.overlays.hasOverlay(); },
                                          c.closes ? TestEnvironment::generousTimeoutMilliseconds : 300);

    EXPECT_EQ (card.overlays.hasOverlay(), ! c.closes);
    EXPECT_EQ (card.closeCalls, c.closes ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P (Table, OverlayKeys, ::testing::ValuesIn (keyCases),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

struct ClickCase
{
    const char* name;
    // The content is centred in the 292 x 440 window: (292 - 100) / 2 = 96 and (440 - 60) / 2 =
    // 190. So (146, 220) is its centre, and (90, 220) lies 6 px to its left.
    juce::Point<int> point;   // in the editor; the content is at (96, 190, 100, 60)
    bool closes;
};

const ClickCase clickCases[] = {
    { "backdrop",        { 20, 20 },    true },
    { "card_border",     { 90, 220 },   true },
    { "content",         { 146, 220 },  false },
};

class OverlayClicks : public ::testing::TestWithParam<ClickCase> {};

TEST_P (OverlayClicks, AClickOutsideTheContentClosesTheCard)
{
    const auto& c = GetParam();
    DesktopWindow window (292, 440);
    ASSERT_TRUE (window.isReady()) << "the display has no XTest pointer (libxtst6)";

    ShownCard card (window);
    int buttonClicks = 0;
    card.button->onClick = [&] { ++buttonClicks; };
    ASSERT_EQ (card.button->getBounds(), juce::Rectangle<int> (96, 190, 100, 60));

    // The click goes to whatever is on top there: the dialog itself or the content.
    auto* target = window.getContent().getComponentAt (c.point);
    ASSERT_NE (target, nullptr);
    // window.click takes a component and a point in its own coordinates, so the editor point is
    // converted first.
    window.click (*target, target->getLocalPoint (&window.getContent(), c.point));
    TestEnvironment::runMessageLoopUntil ([&] { return ! card.overlays.hasOverlay(); },
                                          c.closes ? TestEnvironment::generousTimeoutMilliseconds : 300);

    EXPECT_EQ (card.overlays.hasOverlay(), ! c.closes);
    EXPECT_EQ (card.closeCalls, c.closes ? 1 : 0);
    // A click on the content goes to the button once and leaves the card open.
    EXPECT_EQ (buttonClicks, c.closes ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P (Table, OverlayClicks, ::testing::ValuesIn (clickCases),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });
} // namespace
