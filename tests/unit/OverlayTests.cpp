/*
 * Tests OverlayHost and the dialogs it shows. Each test builds an Editor whose component hosts
 * overlays, shows Content cards through showOverlay, and checks the dialog's bounds, the card's
 * layout, how a card is replaced or closed, and how it is painted. The layout cases come from a
 * table that drives a parameterised suite, with each test named after its case. Content reports
 * its own destruction through an optional flag, so a test can see when the host frees a card.
 */
#include <gtest/gtest.h>

#include "LookAndFeel/TesselLookAndFeel.h"
#include "LookAndFeel/TesselColourIds.h"
#include "Widgets/OverlayModalDialog.h"

namespace
{
// Tells when it is destroyed.
struct Content : public juce::Component
{
    // The flag pointer is optional: when it is null, destruction records nothing.
    Content (int width, int height, bool* destroyedFlag = nullptr) : destroyed (destroyedFlag) { setSize (width, height); }
    ~Content() override { if (destroyed != nullptr) *destroyed = true; }

    bool* destroyed = nullptr;
};

struct Editor
{
    Editor (int width, int height)
    {
        component.setSize (width, height);
        component.setLookAndFeel (&lookAndFeel);
    }

    // The look-and-feel is unset in the destructor body, which runs before the members are
    // destroyed in reverse order (overlays, component, lookAndFeel).
    ~Editor() { component.setLookAndFeel (nullptr); }

    TesselLookAndFeel lookAndFeel;
    juce::Component component;
    // Declared after component, so it is built after the component and destroyed before it. Both
    // arguments are the same component.
    OverlayHost overlays { component, component };
};

// One layout case: the editor's size, the transform scale, the content's size, and the bounds the
// content is expected to get inside the dialog.
struct LayoutCase
{
    const char* name;
    int editorWidth, editorHeight;
    float scale;
    int contentWidth, contentHeight;
    juce::Rectangle<int> expected;
};

// Traced from the expected values: at 292 x 440 the 300 px width is cut to 252 (20 each side)
// while the 200 px height fits, giving y = (440 - 200) / 2 = 120; at 146 x 220 both sides are cut,
// to 112 and 186; at 20 px the margin leaves nothing.
const LayoutCase layoutCases[] = {
    // margin 34 at 146: a 300 px wide content gets 112
    { "smallest_editor",         146, 220, 1.0f, 300, 200, { 17, 17, 112, 186 } },
    { "largest_editor",          292, 440, 1.0f, 300, 200, { 20, 120, 252, 200 } },
    { "content_fits",            400, 300, 1.0f, 300, 200, { 50, 50, 300, 200 } },
    { "margin_of_30",            100, 100, 1.0f, 300, 200, { 15, 15, 70, 70 } },
    // 150 x 0.05 = 7.5 rounds to even 8: margin 36
    { "half_rounds_to_even",     150, 150, 1.0f, 300, 200, { 18, 18, 114, 114 } },
    { "never_below_zero",         20,  20, 1.0f, 300, 200, { 10, 10, 0, 0 } },
    // a scale of 2 lays out in half the parent, from its top-left corner
    { "scale_factor_two",        292, 440, 2.0f, 300, 200, { 17, 17, 112, 186 } },
};

class OverlayLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P (OverlayLayout, CentresTheContentWithinTheMarginOfTheParent)
{
    const auto& c = GetParam();
    Editor editor (c.editorWidth, c.editorHeight);
    // The scale is set before the overlay is shown, so the first layout already sees the
    // transformed parent.
    editor.component.setTransform (juce::AffineTransform::scale (c.scale));

    auto content = std::make_unique<Content> (c.contentWidth, c.contentHeight);
    auto* shown = content.get();
    editor.overlays.showOverlay (std::move (content));

    ASSERT_TRUE (editor.overlays.hasOverlay());
    auto* dialog = editor.overlays.getCurrent();
    EXPECT_EQ (dialog->getParentComponent(), &editor.component);
    // The dialog covers the editor component's whole local area, whatever the scale.
    EXPECT_EQ (dialog->getBounds(), juce::Rectangle<int> (0, 0, c.editorWidth, c.editorHeight));
    EXPECT_EQ (shown->getBounds(), c.expected);
    // Showing an overlay is expected to set the editor component always-on-top.
    EXPECT_TRUE (editor.component.isAlwaysOnTop());
}

INSTANTIATE_TEST_SUITE_P (Table, OverlayLayout, ::testing::ValuesIn (layoutCases),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

// Content 200 x 100 in 292 x 440 is centred at x = (292 - 200) / 2 = 46 and y = (440 - 100) / 2 =
// 170. Growing it to a height of 150 re-centres it at y = 145.
TEST (Overlay, FollowsTheOwnerAndTheContentsOwnHeightButNotItsWidth)
{
    Editor editor (292, 440);
    auto content = std::make_unique<Content> (200, 100);
    auto* shown = content.get();
    editor.overlays.showOverlay (std::move (content));
    EXPECT_EQ (shown->getBounds(), juce::Rectangle<int> (46, 170, 200, 100));

    shown->setSize (200, 150);
    EXPECT_EQ (shown->getBounds(), juce::Rectangle<int> (46, 145, 200, 150));

    // A new width lasts only until the next layout.
    shown->setSize (240, 150);
    editor.component.setSize (146, 220);
    EXPECT_EQ (editor.overlays.getCurrent()->getBounds(), juce::Rectangle<int> (0, 0, 146, 220));
    // In 146 x 220 the width is cut to 112 at x = 17, and the 150 px height is kept at y = (220 -
    // 150) / 2 = 35.
    EXPECT_EQ (shown->getBounds(), juce::Rectangle<int> (17, 35, 112, 150));

    editor.component.setSize (292, 440);
    // The width goes back to 200, the width the content had when it was shown, and not to the 240
    // set later.
    EXPECT_EQ (shown->getBounds(), juce::Rectangle<int> (46, 145, 200, 150));
}

// One case: whether the card on show may be closed, and whether a second showOverlay is expected
// to replace it.
struct ReplaceCase
{
    const char* name;
    bool currentClosable;
    bool replaced;
};

const ReplaceCase replaceCases[] = {
    { "closable_card_is_replaced",   true,  true },
    { "fixed_card_refuses_new_one",  false, false },
};

class OverlayReplace : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P (OverlayReplace, ShowsOneCardAtATime)
{
    const auto& c = GetParam();
    // The flags outlive the editor: the card still shown is destroyed with it.
    bool firstGone = false, secondGone = false;
    int closeCalls = 0;
    Editor editor (292, 440);

    editor.overlays.showOverlay (std::make_unique<Content> (100, 100, &firstGone));
    auto* first = editor.overlays.getCurrent();
    first->closable = c.currentClosable;
    // The callback checks that the first dialog is still current when it runs, so the close is
    // reported before the new card takes its place.
    first->onClose = [&] { ++closeCalls; EXPECT_EQ (editor.overlays.getCurrent(), first); };

    // A closable card is closed (one onClose call, its content destroyed) and the new card is
    // shown. Otherwise the new content is destroyed at once and the first card stays.
    editor.overlays.showOverlay (std::make_unique<Content> (50, 50, &secondGone));

    EXPECT_EQ (firstGone, c.replaced);
    EXPECT_EQ (secondGone, ! c.replaced);
    EXPECT_EQ (closeCalls, c.replaced ? 1 : 0);
    ASSERT_TRUE (editor.overlays.hasOverlay());
    EXPECT_EQ (editor.overlays.getCurrent()->getContent().getWidth(), c.replaced ? 50 : 100);
    // Either way, the editor holds exactly one dialog.
    EXPECT_EQ (editor.component.getNumChildComponents(), 1);
}

INSTANTIATE_TEST_SUITE_P (Table, OverlayReplace, ::testing::ValuesIn (replaceCases),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

// dismiss runs onClose, destroys the content and removes the dialog. Destroying the editor while a
// card is shown destroys the content without calling onClose, so the count stays at 1.
TEST (Overlay, ClosingRunsTheCallbackButDestroyingTheHostDoesNot)
{
    bool gone = false;
    int closeCalls = 0;

    {
        Editor editor (292, 440);
        editor.overlays.showOverlay (std::make_unique<Content> (100, 100, &gone));
        editor.overlays.getCurrent()->onClose = [&] { ++closeCalls; };

        editor.overlays.getCurrent()->dismiss();
        EXPECT_TRUE (gone);
        EXPECT_EQ (closeCalls, 1);
        EXPECT_FALSE (editor.overlays.hasOverlay());
        EXPECT_EQ (editor.component.getNumChildComponents(), 0);

        // The flag is reset so that only the second card's destruction can set it again.
        gone = false;
        editor.overlays.showOverlay (std::make_unique<Content> (100, 100, &gone));
        editor.overlays.getCurrent()->onClose = [&] { ++closeCalls; };
    }

    EXPECT_TRUE (gone);
    EXPECT_EQ (closeCalls, 1);
}

TEST (Overlay, PaintsTheBackdropAndTheCardInItsColours)
{
    Editor editor (292, 440);
    auto content = std::make_unique<Content> (200, 100);
    // The card colour is read from the content's "cardBackground" property, stored as an int64.
    content->getProperties().set ("cardBackground", (juce::int64) 0xff1e1e1e);
    editor.overlays.showOverlay (std::move (content));

    auto* dialog = editor.overlays.getCurrent();
    dialog->setColour (TesselColourIds::overlayBackdropColourId, juce::Colour (0xff102030));
    // A snapshot at scale 1 makes pixel coordinates equal the dialog's own coordinates.
    const auto image = dialog->createComponentSnapshot (dialog->getLocalBounds(), false, 1.0f);

    // (5, 5) lies outside the card, on the backdrop. The content spans 46 to 246 across and 170 to
    // 270 down, so (146, 220) is its centre.
    EXPECT_EQ (image.getPixelAt (5, 5).getARGB(), 0xff102030u);
    EXPECT_EQ (image.getPixelAt (146, 220).getARGB(), 0xff1e1e1eu);
    // The card's border, 10 px around the content, is card too.
    EXPECT_EQ (image.getPixelAt (40, 220).getARGB(), 0xff1e1e1eu);
}
} // namespace
