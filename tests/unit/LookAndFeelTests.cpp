/*
 * Tests TesselLookAndFeel and the product's LookAndFeel derived from it: colour schemes, dark
 * hosts, fonts, metrics and named colours. A table lists each colour a scheme sets, with the
 * numeric id it must have and its dark and light ARGB values. findWrongColours compares a
 * look-and-feel against one column of that table, and hasScheme turns the result into a gtest
 * assertion. SchemeWatcher checks the colours from inside the colourSchemeChanged slot,
 * RecordingLookAndFeel checks that desktop changes reach an overridden setDarkMode, and
 * LookAndFeelInHost builds the look-and-feel as a given host type would.
 */
#include <gtest/gtest.h>

#include "LookAndFeel.h"
#include "LookAndFeel/DarkHost.h"
#include "LookAndFeel/TesselColourIds.h"
#include "LookAndFeel/TesselColours.h"
#include "LookAndFeel/TesselLookAndFeel.h"
#include "Widgets/Label.h"

#include "ImageProbes.h"

namespace
{
// One row of the scheme table: expectedId pins the number behind colourId, so a renumbering in
// JUCE or the framework fails the id test; name labels failures, and dark and light are the ARGB
// values each scheme must give.
struct SchemeEntry
{
    juce::uint32 expectedId;
    int colourId;
    const char* name;
    juce::uint32 dark;
    juce::uint32 light;
};

// Every colour a scheme sets, with the id it must have and its dark and light value.
const std::vector<SchemeEntry> schemeTable
{
    { 0x1000100, juce::TextButton::buttonColourId,                  "TextButton::buttonColourId",                  0xff222222, 0xffd9d9d9 },
    { 0x1000101, juce::TextButton::buttonOnColourId,                "TextButton::buttonOnColourId",                0xff0e0e0e, 0xff9b9b9b },
    { 0x1000102, juce::TextButton::textColourOffId,                 "TextButton::textColourOffId",                 0xffcccccc, 0xff000000 },
    { 0x1000103, juce::TextButton::textColourOnId,                  "TextButton::textColourOnId",                  0xffffffff, 0xff000000 },
    { 0x1000200, juce::TextEditor::backgroundColourId,              "TextEditor::backgroundColourId",              0xff1c1c1c, 0xffffffff },
    { 0x1000201, juce::TextEditor::textColourId,                    "TextEditor::textColourId",                    0xffffffff, 0xff000000 },
    { 0x1000202, juce::TextEditor::highlightColourId,               "TextEditor::highlightColourId",               0xffffca00, 0xffffca00 },
    { 0x1000204, juce::CaretComponent::caretColourId,               "CaretComponent::caretColourId",               0xff0089ff, 0xff000000 },
    { 0x1000205, juce::TextEditor::outlineColourId,                 "TextEditor::outlineColourId",                 0x4c000000, 0x4c000000 },
    { 0x1000206, juce::TextEditor::focusedOutlineColourId,          "TextEditor::focusedOutlineColourId",          0x4ccac5c5, 0x4c000000 },
    { 0x1000281, juce::Label::textColourId,                         "Label::textColourId",                         0xffcccccc, 0xff000000 },
    { 0x1000600, juce::PopupMenu::textColourId,                     "PopupMenu::textColourId",                     0xffdddddd, 0xff000000 },
    { 0x1000601, juce::PopupMenu::headerTextColourId,               "PopupMenu::headerTextColourId",               0xff808080, 0xff808080 },
    { 0x1000700, juce::PopupMenu::backgroundColourId,               "PopupMenu::backgroundColourId",               0xff29292b, 0xfff7f7f7 },
    { 0x1000800, juce::PopupMenu::highlightedTextColourId,          "PopupMenu::highlightedTextColourId",          0xff000000, 0xff000000 },
    { 0x1000900, juce::PopupMenu::highlightedBackgroundColourId,    "PopupMenu::highlightedBackgroundColourId",    0xffffca00, 0xffffca00 },
    { 0x1000a00, juce::ComboBox::textColourId,                      "ComboBox::textColourId",                      0xffcccccc, 0xff000000 },
    { 0x1000b00, juce::ComboBox::backgroundColourId,                "ComboBox::backgroundColourId",                0xff222222, 0xffd9d9d9 },
    { 0x1000c00, juce::ComboBox::outlineColourId,                   "ComboBox::outlineColourId",                   0xff555555, 0xff555555 },
    { 0x1000d00, juce::ComboBox::buttonColourId,                    "ComboBox::buttonColourId",                    0xff000000, 0xff000000 },
    { 0x1000e00, juce::ComboBox::arrowColourId,                     "ComboBox::arrowColourId",                     0xffc8c8c8, 0xff3c3c3c },
    { 0x1001310, juce::Slider::trackColourId,                       "Slider::trackColourId",                       0xff000000, 0xff000000 },
    { 0x1001311, juce::Slider::rotarySliderFillColourId,            "Slider::rotarySliderFillColourId",            0xffffca00, 0xffffca00 },
    { 0x1001312, juce::Slider::rotarySliderOutlineColourId,         "Slider::rotarySliderOutlineColourId",         0xff525252, 0xff333333 },
    { 0x1001400, juce::Slider::textBoxTextColourId,                 "Slider::textBoxTextColourId",                 0xff000000, 0xff000000 },
    { 0x1001500, juce::Slider::textBoxBackgroundColourId,           "Slider::textBoxBackgroundColourId",           0xffe8e8e8, 0xffe8e8e8 },
    { 0x1001600, juce::Slider::textBoxHighlightColourId,            "Slider::textBoxHighlightColourId",            0xffffca00, 0xffffca00 },
    { 0x1001700, juce::Slider::textBoxOutlineColourId,              "Slider::textBoxOutlineColourId",              0xff555555, 0xff555555 },
    { 0x1001800, juce::AlertWindow::backgroundColourId,             "AlertWindow::backgroundColourId",             0xff212121, 0xfffafafa },
    { 0x1001900, juce::ProgressBar::backgroundColourId,             "ProgressBar::backgroundColourId",             0xff1c1c1c, 0xffffffff },
    { 0x1001a00, juce::ProgressBar::foregroundColourId,             "ProgressBar::foregroundColourId",             0xffffca00, 0xffffca00 },
    { 0x1001b00, juce::TooltipWindow::backgroundColourId,           "TooltipWindow::backgroundColourId",           0xff303030, 0xffd6d6d6 },
    { 0x1001c00, juce::TooltipWindow::textColourId,                 "TooltipWindow::textColourId",                 0xffdedede, 0xff060606 },
    { 0x1001c10, juce::TooltipWindow::outlineColourId,              "TooltipWindow::outlineColourId",              0xff404040, 0xffcdcdcd },
    { 0x1001f00, juce::HyperlinkButton::textColourId,               "HyperlinkButton::textColourId",               0xff0089ff, 0xff0000ff },
    { 0x1002800, juce::ListBox::backgroundColourId,                 "ListBox::backgroundColourId",                 0xff1c1c1c, 0xffffffff },
    { 0x1002810, juce::ListBox::outlineColourId,                    "ListBox::outlineColourId",                    0xff555555, 0xff555555 },
    { 0x1002820, juce::ListBox::textColourId,                       "ListBox::textColourId",                       0xffffffff, 0xff000000 },
    { 0x1005400, juce::GroupComponent::outlineColourId,             "GroupComponent::outlineColourId",             0xffa0a0a0, 0xffa0a0a0 },
    { 0x1005700, juce::ResizableWindow::backgroundColourId,         "ResizableWindow::backgroundColourId",         0xff1c1c1e, 0xffe0e0e0 },
    { 0x100f001, juce::SidePanel::backgroundColour,                 "SidePanel::backgroundColour",                 0xff3a3a3a, 0xfffafafa },
    { 0x900e403, TesselColourIds::outlineColourId,                  "TesselColourIds::outlineColourId",            0xff555555, 0xff555555 },
    { 0x900e404, TesselColourIds::accentColourId,                   "TesselColourIds::accentColourId",             0xffffca00, 0xffffca00 },
    { 0x900fb10, TesselColourIds::overlayBackdropColourId,          "TesselColourIds::overlayBackdropColourId",    0x5f000000, 0x5f000000 },
    { 0x900fd00, TesselColourIds::rotaryTrackColourId,              "TesselColourIds::rotaryTrackColourId",        0xff0c0c0c, 0xff332800 },
    { 0x900fd01, TesselColourIds::rotaryPointerColourId,            "TesselColourIds::rotaryPointerColourId",      0xffb2b2b2, 0xffb2b2b2 },
    { 0x900fd02, TesselColourIds::rotaryPointerDisabledColourId,    "TesselColourIds::rotaryPointerDisabledColourId", 0x80b2b2b2, 0xffb2b2b2 },
    { 0xed005420, TesselColourIds::greyColourId,                    "TesselColourIds::greyColourId",               0xffb3b3b3, 0xffb3b3b3 }
};

// Lists every scheme colour that differs from the given scheme's value.
juce::StringArray findWrongColours (const TesselLookAndFeel& lookAndFeel, bool dark)
{
    // Only colours in the table are compared; each mismatch becomes one line naming the colour,
    // its actual value and the expected one. An empty result means the whole scheme matches.
    juce::StringArray wrong;

    for (const auto& entry : schemeTable)
    {
        const auto expected = juce::Colour (dark ? entry.dark : entry.light);
        const auto actual = lookAndFeel.findColour (entry.colourId);

        if (actual != expected)
            wrong.add (juce::String (entry.name) + " is " + ImageProbes::describe (actual)
                       + ", expected " + ImageProbes::describe (expected));
    }

    return wrong;
}

// Returning an AssertionResult lets EXPECT_TRUE print the scheme and every wrong colour, each on
// its own line, rather than a bare false.
testing::AssertionResult hasScheme (const TesselLookAndFeel& lookAndFeel, bool dark)
{
    const auto wrong = findWrongColours (lookAndFeel, dark);

    if (wrong.isEmpty())
        return testing::AssertionSuccess();

    return testing::AssertionFailure() << (dark ? "dark" : "light") << " scheme:\n"
                                       << wrong.joinIntoString ("\n");
}

// Checks the whole scheme from inside the signal's slot, so it sees the state at firing.
struct SchemeWatcher : public Object
{
    SchemeWatcher (TesselLookAndFeel& lookAndFeelToWatch, bool expectDark)
        : lookAndFeel (lookAndFeelToWatch), dark (expectDark)
    {
        // Connected in the constructor, so only firings after the watcher exists are counted.
        lookAndFeel.colourSchemeChanged.connect<&SchemeWatcher::schemeChanged> (this);
    }

    juce::String getClassName() const override { return "SchemeWatcher"; }

    void schemeChanged()
    {
        ++calls;
        // Because these are taken inside the slot, they show the colours and the scheme value at
        // the moment of firing, not after setDarkMode has returned.
        wrongAtFiring = findWrongColours (lookAndFeel, dark);
        schemeValueAtFiring = lookAndFeel.getSchemeValue();
    }

    TesselLookAndFeel& lookAndFeel;
    bool dark;
    int calls = 0;
    juce::StringArray wrongAtFiring;
    // Starts at -1, which is neither scheme value (0.07 or 0.4), so a slot that never ran also
    // fails the value check.
    float schemeValueAtFiring = -1.0f;
};

// A derived look-and-feel that notes which scheme reached its own setDarkMode.
struct RecordingLookAndFeel : public TesselLookAndFeel
{
    void setDarkMode (bool dark) override
    {
        // Records the request, then calls the base so the scheme is still applied and can be
        // checked.
        requests.push_back (dark);
        TesselLookAndFeel::setDarkMode (dark);
    }

    std::vector<bool> requests;
};

// The look-and-feel as it is built in a host of the given type.
struct LookAndFeelInHost : public TesselLookAndFeel
{
    // The base constructor receives whether isDarkHost counts the given host type as dark, so a
    // test can build the look-and-feel for any host without running inside it.
    explicit LookAndFeelInHost (juce::PluginHostType::HostType hostType)
        : TesselLookAndFeel (isDarkHost (hostType))
    {
    }
};
} // namespace

TEST (LookAndFeelScheme, IdsAreTheOnesJuceAndTheFrameworkUse)
{
    // The cast compares the id's number; entry.name tells which row failed.
    for (const auto& entry : schemeTable)
        EXPECT_EQ ((juce::uint32) entry.colourId, entry.expectedId) << entry.name;

    // The icon's mouse-over colour is checked here on its own, since no scheme sets it and it has
    // no row in the table.
    EXPECT_EQ ((juce::uint32) TesselColourIds::iconOverColourId, 0xffede001u);
}

TEST (LookAndFeelScheme, EverySwitchSetsEveryColourOfTheScheme)
{
    TesselLookAndFeel lookAndFeel;

    // Back and forth, so that colours one scheme leaves behind would show up.
    for (const auto dark : { true, false, true, false, true })
    {
        // Each pass checks every table colour and the scheme value, 0.07 for dark and 0.4 for
        // light.
        lookAndFeel.setDarkMode (dark);
        EXPECT_TRUE (hasScheme (lookAndFeel, dark));
        EXPECT_FLOAT_EQ (lookAndFeel.getSchemeValue(), dark ? 0.07f : 0.4f);
    }

    // No scheme touches the icon's mouse-over colour; the button that uses it sets it.
    EXPECT_FALSE (lookAndFeel.isColourSpecified (TesselColourIds::iconOverColourId));
}

TEST (LookAndFeelScheme, SwitchFiresOnceAfterAllColoursAreSet)
{
    for (const auto dark : { true, false })
    {
        TesselLookAndFeel lookAndFeel;
        // Starting in the other scheme makes the next call a real switch; the watcher is made
        // afterwards, so this first switch's firing is not counted.
        lookAndFeel.setDarkMode (! dark);

        SchemeWatcher watcher (lookAndFeel, dark);
        lookAndFeel.setDarkMode (dark);

        // One firing per switch, with no wrong colour at firing time, shows that the signal comes
        // only after every colour is set.
        EXPECT_EQ (watcher.calls, 1);
        EXPECT_TRUE (watcher.wrongAtFiring.isEmpty()) << watcher.wrongAtFiring.joinIntoString ("\n");
        EXPECT_FLOAT_EQ (watcher.schemeValueAtFiring, dark ? 0.07f : 0.4f);
    }
}

TEST (LookAndFeelScheme, ProductLookAndFeelSwitchesTheSameWay)
{
    // SchemeWatcher takes a TesselLookAndFeel reference, so the product class is checked through
    // the same signal and table.
    LookAndFeel lookAndFeel;
    SchemeWatcher watcher (lookAndFeel, false);

    // One call to setDarkMode must give one firing and the full light scheme.
    lookAndFeel.setDarkMode (false);

    EXPECT_EQ (watcher.calls, 1);
    EXPECT_TRUE (hasScheme (lookAndFeel, false));
}

TEST (LookAndFeelScheme, FollowsTheDesktopOutsideDarkHosts)
{
    // The test runner is no known host, so the scheme comes from the desktop setting.
    ASSERT_FALSE (isDarkHost());
    // Read once; both look-and-feels below are expected to match it, the first one straight from
    // construction.
    const auto desktopDark = juce::Desktop::getInstance().isDarkModeActive();

    TesselLookAndFeel lookAndFeel;
    EXPECT_TRUE (hasScheme (lookAndFeel, desktopDark));

    // A desktop change arrives through the listener callback, which goes through the
    // virtual slot so that a derived class's override is reached.
    RecordingLookAndFeel recording;
    // Forcing the opposite scheme and then clearing the record leaves the request from
    // darkModeSettingChanged as the only one, and that request must carry the desktop's value.
    recording.setDarkMode (! desktopDark);
    recording.requests.clear();

    recording.darkModeSettingChanged();

    EXPECT_EQ (recording.requests, std::vector<bool> { desktopDark });
    EXPECT_TRUE (hasScheme (recording, desktopDark));
}

TEST (LookAndFeelScheme, DarkHostsAreDarkWhateverTheDesktopSays)
{
    // The test display's desktop is light, so only the host can make these dark.
    const auto desktopDark = juce::Desktop::getInstance().isDarkModeActive();

    // dark is the scheme expected for the host: dark for the two dark hosts, and whatever the
    // desktop gives for Reaper and an unknown host.
    struct Case
    {
        juce::PluginHostType::HostType host;
        const char* name;
        bool dark;
    };

    const Case cases[]
    {
        { juce::PluginHostType::SteinbergCubase10_5, "Steinberg Cubase 10.5", true },
        { juce::PluginHostType::StudioOne,           "Studio One",            true },
        { juce::PluginHostType::Reaper,              "Reaper",                desktopDark },
        { juce::PluginHostType::UnknownHost,         "an unknown host",       desktopDark }
    };

    for (const auto& testCase : cases)
    {
        LookAndFeelInHost lookAndFeel (testCase.host);

        EXPECT_TRUE (hasScheme (lookAndFeel, testCase.dark)) << testCase.name;
        // The scheme value follows the same choice, 0.07 for dark and 0.4 for light.
        EXPECT_FLOAT_EQ (lookAndFeel.getSchemeValue(), testCase.dark ? 0.07f : 0.4f) << testCase.name;
    }
}

TEST (DarkHost, ExactlyTheListedHostsAreDark)
{
    // Named by JUCE's host descriptions, which stay put while its numbering moves.
    const juce::StringArray darkHostDescriptions
    {
        "Apple GarageBand", "Apple Logic", "Apple MainStage",
        "Cakewalk Sonar 8", "Cakewalk Sonar", "Cakewalk by Bandlab",
        "Final Cut", "FruityLoops",
        "Steinberg Cubase 4", "Steinberg Cubase 5", "Steinberg Cubase 5 Bridged", "Steinberg Cubase 6",
        "Steinberg Cubase 7", "Steinberg Cubase 8", "Steinberg Cubase 8.5", "Steinberg Cubase 9",
        "Steinberg Cubase 9.5", "Steinberg Cubase 10", "Steinberg Cubase 10.5", "Steinberg Cubase",
        "Studio One"
    };

    juce::PluginHostType host;
    juce::StringArray foundDark;

    // Walks every host type from UnknownHost to WaveBurner by number, setting the type directly on
    // a PluginHostType so that its description can be read.
    for (int type = juce::PluginHostType::UnknownHost; type <= juce::PluginHostType::WaveBurner; ++type)
    {
        host.type = (juce::PluginHostType::HostType) type;
        const juce::String description (host.getHostDescription());

        // Each host must be dark exactly when its description is in the list.
        EXPECT_EQ (isDarkHost (host.type), darkHostDescriptions.contains (description)) << description;

        if (isDarkHost (host.type))
            foundDark.add (description);
    }

    // The per-host check alone would pass a listed description that no host type has; matching the
    // counts catches that case.
    EXPECT_EQ (foundDark.size(), darkHostDescriptions.size()) << foundDark.joinIntoString (", ").toStdString();
    // Reaper and Nuendo are named outright as hosts that must stay light; Nuendo is a Steinberg
    // host that is not in the list.
    EXPECT_FALSE (isDarkHost (juce::PluginHostType::UnknownHost));
    EXPECT_FALSE (isDarkHost (juce::PluginHostType::Reaper));
    EXPECT_FALSE (isDarkHost (juce::PluginHostType::SteinbergNuendoGeneric));
}

TEST (LookAndFeelFonts, LabelFontIsTheBaseFontUnlessTheFrameworkLabelHasItsOwn)
{
    TesselLookAndFeel lookAndFeel;

    juce::Label plainLabel;
    plainLabel.setFont (juce::Font (20.0f));
    // A plain juce::Label's own 20 pixel font is ignored: the look-and-feel gives it the 12 pixel
    // base font.
    EXPECT_FLOAT_EQ (lookAndFeel.getLabelFont (plainLabel).getHeight(), 12.0f);

    Label label ("text");
    // The framework Label starts on the look-and-feel font: 12 pixels, not bold.
    EXPECT_FLOAT_EQ (lookAndFeel.getLabelFont (label).getHeight(), 12.0f);
    EXPECT_FALSE (lookAndFeel.getLabelFont (label).isBold());

    // Setting a font on the framework Label clears usesLookAndFeelFont, after which the
    // look-and-feel hands back that label's own bold 20 pixel font.
    label.setFont (juce::Font (20.0f, juce::Font::bold));
    EXPECT_FALSE (label.usesLookAndFeelFont);
    EXPECT_FLOAT_EQ (lookAndFeel.getLabelFont (label).getHeight(), 20.0f);
    EXPECT_TRUE (lookAndFeel.getLabelFont (label).isBold());

    // Popup menus use the same 12 pixel base font.
    EXPECT_FLOAT_EQ (lookAndFeel.getPopupMenuFont().getHeight(), 12.0f);
}

TEST (LookAndFeelFonts, TypefacesComeStraightFromThePlatform)
{
    TesselLookAndFeel lookAndFeel;

    // juce::LookAndFeel would hand out this face for the default sans-serif font.
    lookAndFeel.setDefaultSansSerifTypefaceName ("DejaVu Serif");

    const juce::Font font (12.0f);
    const auto typeface = lookAndFeel.getTypefaceForFont (font);

    ASSERT_NE (typeface, nullptr);
    // The name must equal the platform's default face for the same font, which is not the face
    // named above.
    EXPECT_EQ (typeface->getName(), juce::Font::getDefaultTypefaceForFont (font)->getName());
    EXPECT_NE (typeface->getName(), "DejaVu Serif");
}

TEST (LookAndFeelMetrics, ProductKnobHasAThinnerRingAndALongerPointer)
{
    TesselLookAndFeel framework;
    LookAndFeel product;

    struct Metrics { int cornerRadius; float inset, pointerLength, pointerThickness; };

    // Takes the base class by reference, so the product's overrides are what get measured.
    const auto metricsOf = [] (TesselLookAndFeel& lookAndFeel)
    {
        return Metrics { lookAndFeel.getButtonCornerRadius(), lookAndFeel.getRotaryKnobInset(),
                         lookAndFeel.getRotaryPointerLength(), lookAndFeel.getRotaryPointerThickness() };
    };

    const auto frameworkMetrics = metricsOf (framework);
    const auto productMetrics = metricsOf (product);

    // The framework knob has inset 9 and a 5 pixel pointer; the product differs only in inset 12
    // and pointer 7, with the same square corners and 1 pixel pointer.
    EXPECT_EQ (frameworkMetrics.cornerRadius, 0);
    EXPECT_FLOAT_EQ (frameworkMetrics.inset, 9.0f);
    EXPECT_FLOAT_EQ (frameworkMetrics.pointerLength, 5.0f);
    EXPECT_FLOAT_EQ (frameworkMetrics.pointerThickness, 1.0f);

    EXPECT_EQ (productMetrics.cornerRadius, 0);
    EXPECT_FLOAT_EQ (productMetrics.inset, 12.0f);
    EXPECT_FLOAT_EQ (productMetrics.pointerLength, 7.0f);
    EXPECT_FLOAT_EQ (productMetrics.pointerThickness, 1.0f);

    EXPECT_EQ (product.getClassName(), "LookAndFeel");
}

TEST (TesselColours, NamedColoursHaveTheirValues)
{
    EXPECT_EQ (TesselColours::accent.getARGB(), 0xffffca00u);
    // highlight is the accent colour itself, 0xffffca00.
    EXPECT_EQ (TesselColours::highlight, TesselColours::accent);
    EXPECT_EQ (TesselColours::link.getARGB(), 0xff0089ffu);
    EXPECT_EQ (TesselColours::black.getARGB(), 0xff000000u);
    EXPECT_EQ (TesselColours::white.getARGB(), 0xffffffffu);
    EXPECT_EQ (TesselColours::lightGrey.getARGB(), 0xffccccccu);

    // Comparing ARGB numbers makes a failing palette print as plain values in order.
    const auto argbOf = [] (const std::vector<juce::Colour>& colours)
    {
        std::vector<juce::uint32> values;

        for (auto colour : colours)
            values.push_back (colour.getARGB());

        return values;
    };

    // The order of each palette is part of the check, not just which colours it holds.
    EXPECT_EQ (argbOf (TesselColours::palette8),
               (std::vector<juce::uint32> { 0xff00ffff, 0xffbdb76b, 0xff6495ed, 0xffff8c00,
                                            0xffcd5c5c, 0xffa9cd6e, 0xff81cde4, 0xffdf0060 }));
    EXPECT_EQ (argbOf (TesselColours::palette12),
               (std::vector<juce::uint32> { 0xff317579, 0xff267964, 0xff718542, 0xff8cad59,
                                            0xffd1be67, 0xffcea953, 0xffba6451, 0xffb94d55,
                                            0xffba4d7e, 0xff6b4081, 0xff4f4593, 0xff3a4c86 }));
}
