/*
 * Implements the colour schemes, dark-mode tracking and font choices of TesselLookAndFeel. One
 * table pairs each colour id with its dark and light value. setDarkMode writes each entry of that
 * table into the look-and-feel, sets schemeValue for the knob gradient, and then fires
 * colourSchemeChanged. Outside a dark host the object registers with the desktop as a dark-mode
 * listener in its constructor and unregisters in its destructor, so desktop changes reach
 * setDarkMode through darkModeSettingChanged. Labels and popup menus share baseFont, except labels
 * that keep their own through LabelFontChoice.
 */
#include "TesselLookAndFeel.h"

#include "DarkHost.h"
#include "LabelFontChoice.h"
#include "TesselColourIds.h"
#include "TesselColours.h"

namespace
{
// One row of the scheme table: the colour id and the value each scheme gives it.
struct SchemeColour
{
    // An int, so that JUCE's ids and TesselColourIds, including those kept as negative ints, fit
    // the same field.
    int colourId;
    juce::Colour dark;
    juce::Colour light;
};

// Every colour either scheme sets, so that a switch leaves nothing of the other behind.
const std::vector<SchemeColour>& getSchemeColours()
{
    using juce::Colour;
    // These locals are only read while the static table below is built on the first call.
    const auto accent = TesselColours::accent;
    const auto link = TesselColours::link;
    const auto black = TesselColours::black;

    // Function-local static: built once, on the first call, with the language's thread-safe
    // initialisation. It is returned by reference, so each setDarkMode call walks the same vector
    // without copying it.
    static const std::vector<SchemeColour> colours
    {
        { juce::TextButton::buttonColourId,                   Colour (0xff222222), Colour (0xffd9d9d9) },
        { juce::TextButton::buttonOnColourId,                 Colour (0xff0e0e0e), Colour (0xff9b9b9b) },
        { juce::TextButton::textColourOffId,                  Colour (0xffcccccc), black },
        { juce::TextButton::textColourOnId,                   Colour (0xffffffff), black },
        { juce::TextEditor::backgroundColourId,               Colour (0xff1c1c1c), Colour (0xffffffff) },
        { juce::TextEditor::textColourId,                     Colour (0xffffffff), black },
        { juce::TextEditor::highlightColourId,                accent,              accent },
        { juce::CaretComponent::caretColourId,                link,                black },
        { juce::TextEditor::outlineColourId,                  Colour (0x4c000000), Colour (0x4c000000) },
        { juce::TextEditor::focusedOutlineColourId,           Colour (0x4ccac5c5), Colour (0x4c000000) },
        { juce::Label::textColourId,                          Colour (0xffcccccc), black },
        { juce::PopupMenu::textColourId,                      Colour (0xffdddddd), black },
        { juce::PopupMenu::headerTextColourId,                Colour (0xff808080), Colour (0xff808080) },
        { juce::PopupMenu::backgroundColourId,                Colour (0xff29292b), Colour (0xfff7f7f7) },
        { juce::PopupMenu::highlightedTextColourId,           black,               black },
        { juce::PopupMenu::highlightedBackgroundColourId,     accent,              accent },
        { juce::ComboBox::textColourId,                       Colour (0xffcccccc), black },
        { juce::ComboBox::backgroundColourId,                 Colour (0xff222222), Colour (0xffd9d9d9) },
        { juce::ComboBox::outlineColourId,                    Colour (0xff555555), Colour (0xff555555) },
        { juce::ComboBox::buttonColourId,                     black,               black },
        { juce::ComboBox::arrowColourId,                      Colour (0xffc8c8c8), Colour (0xff3c3c3c) },
        { juce::Slider::trackColourId,                        black,               black },
        { juce::Slider::rotarySliderFillColourId,             accent,              accent },
        { juce::Slider::rotarySliderOutlineColourId,          Colour (0xff525252), Colour (0xff333333) },
        { juce::Slider::textBoxTextColourId,                  black,               black },
        { juce::Slider::textBoxBackgroundColourId,            Colour (0xffe8e8e8), Colour (0xffe8e8e8) },
        { juce::Slider::textBoxHighlightColourId,             accent,              accent },
        { juce::Slider::textBoxOutlineColourId,               Colour (0xff555555), Colour (0xff555555) },
        { juce::AlertWindow::backgroundColourId,              Colour (0xff212121), Colour (0xfffafafa) },
        { juce::ProgressBar::backgroundColourId,              Colour (0xff1c1c1c), Colour (0xffffffff) },
        { juce::ProgressBar::foregroundColourId,              accent,              accent },
        { juce::TooltipWindow::backgroundColourId,            Colour (0xff303030), Colour (0xffd6d6d6) },
        { juce::TooltipWindow::textColourId,                  Colour (0xffdedede), Colour (0xff060606) },
        { juce::TooltipWindow::outlineColourId,               Colour (0xff404040), Colour (0xffcdcdcd) },
        { juce::HyperlinkButton::textColourId,                link,                Colour (0xff0000ff) },
        { juce::ListBox::backgroundColourId,                  Colour (0xff1c1c1c), Colour (0xffffffff) },
        { juce::ListBox::outlineColourId,                     Colour (0xff555555), Colour (0xff555555) },
        { juce::ListBox::textColourId,                        Colour (0xffffffff), black },
        { juce::GroupComponent::outlineColourId,              Colour (0xffa0a0a0), Colour (0xffa0a0a0) },
        { juce::ResizableWindow::backgroundColourId,          Colour (0xff1c1c1e), Colour (0xffe0e0e0) },
        { juce::SidePanel::backgroundColour,                  Colour (0xff3a3a3a), Colour (0xfffafafa) },
        { TesselColourIds::outlineColourId,                   Colour (0xff555555), Colour (0xff555555) },
        { TesselColourIds::accentColourId,                    accent,              accent },
        { TesselColourIds::overlayBackdropColourId,           Colour (0x5f000000), Colour (0x5f000000) },
        { TesselColourIds::rotaryTrackColourId,               Colour (0xff0c0c0c), Colour (0xff332800) },
        { TesselColourIds::rotaryPointerColourId,             Colour (0xffb2b2b2), Colour (0xffb2b2b2) },
        { TesselColourIds::rotaryPointerDisabledColourId,     Colour (0x80b2b2b2), Colour (0xffb2b2b2) },
        { TesselColourIds::greyColourId,                      Colour (0xffb3b3b3), Colour (0xffb3b3b3) }
    };

    return colours;
}
} // namespace

// Delegates with the running host's answer. The protected constructor lets a caller fix that
// answer instead.
TesselLookAndFeel::TesselLookAndFeel()
    : TesselLookAndFeel (isDarkHost())
{
}

// followsDesktop is const and set before the body runs, so the destructor's check always matches
// what the constructor did.
TesselLookAndFeel::TesselLookAndFeel (bool inDarkHost)
    : followsDesktop (! inDarkHost)
{
    auto& desktop = juce::Desktop::getInstance();

    // Only a look-and-feel outside a dark host listens. In a dark host, darkModeSettingChanged is
    // therefore never called by the desktop.
    if (followsDesktop)
        desktop.addDarkModeSettingListener (this);

    // In a dark host the result is always the dark scheme; elsewhere it is the desktop's current
    // setting. As this runs in the constructor, the language calls this class's setDarkMode, not a
    // derived override.
    setDarkMode (! followsDesktop || desktop.isDarkModeActive());
}

TesselLookAndFeel::~TesselLookAndFeel()
{
    // Mirrors the registration in the constructor, so the object is removed only when it was
    // added.
    if (followsDesktop)
        juce::Desktop::getInstance().removeDarkModeSettingListener (this);
}

void TesselLookAndFeel::setDarkMode (bool dark)
{
    // Each entry is set on every switch, so no colour of the previous scheme survives.
    for (const auto& colour : getSchemeColours())
        setColour (colour.colourId, dark ? colour.dark : colour.light);

    // drawRotarySlider brightens the top of the knob body by this amount.
    schemeValue = dark ? 0.07f : 0.4f;

    // Fired only after all colours and schemeValue are set, so handlers read a complete scheme.
    colourSchemeChanged.fire();
}

void TesselLookAndFeel::darkModeSettingChanged()
{
    // Reached only when followsDesktop is true, because only then is the object registered.
    setDarkMode (juce::Desktop::getInstance().isDarkModeActive());
}

juce::Typeface::Ptr TesselLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    // Straight to the platform's default faces, without juce::LookAndFeel's own
    // substitution of a default sans-serif.
    return juce::Font::getDefaultTypefaceForFont (font);
}

juce::Font TesselLookAndFeel::getLabelFont (juce::Label& label)
{
    // Only a label that implements LabelFontChoice and returns false from takesLookAndFeelFont
    // keeps its own font. Every other label gets baseFont, 12 px plain.
    if (auto* fontChoice = dynamic_cast<const LabelFontChoice*> (&label))
        if (! fontChoice->takesLookAndFeelFont())
            return label.getFont();

    return baseFont;
}

juce::Font TesselLookAndFeel::getPopupMenuFont()
{
    // The same 12 px font as labels. drawPopupMenuItem may shrink it to fit the row.
    return baseFont;
}
