/*
 * Checks the about card's layout, labels, links, icon and optional installation-id row against
 * fixed numbers. JUCE's plug-in wrapper type is set for each test through a scoped guard. The id
 * is read from a settings file written into the test sandbox, and its text colour is checked under
 * the project look and feel in both dark and light mode. The constructor's arguments steer the
 * cases: a settings file or none, a flag that gives the card its taller height, and the icon name.
 */
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "About/AboutDialog.h"
#include "LookAndFeel/TesselLookAndFeel.h"
#include "TestEnvironment.h"

namespace
{
// Sets JUCE's current wrapper type for one test and puts the old one back.
struct ScopedWrapperType
{
    // Takes a plain int and casts it, so the format-name table can hold wrapper types as numbers.
    explicit ScopedWrapperType (int type) { juce::PluginHostType::jucePlugInClientCurrentWrapperType = (juce::AudioProcessor::WrapperType) type; }
    ~ScopedWrapperType() { juce::PluginHostType::jucePlugInClientCurrentWrapperType = previous; }

    // This default initialiser runs before the constructor body overwrites the global, so the
    // destructor restores the value seen on entry.
    juce::AudioProcessor::WrapperType previous = juce::PluginHostType::jucePlugInClientCurrentWrapperType;
};

// Writes the id into the sandbox's settings file first, then opens that same file with default
// options, so the card reads back the value just written.
std::unique_ptr<juce::PropertiesFile> settingsWithUuid (const juce::String& uuid)
{
    TestEnvironment::writeSetting ("UUID", uuid);
    juce::PropertiesFile::Options options;
    return std::make_unique<juce::PropertiesFile> (TestEnvironment::getSettingsFile(), options);
}
} // namespace

TEST (AboutCard, TheEditorsCardShowsVersionLinksFormatAndNotice)
{
    ScopedWrapperType vst3 (juce::AudioProcessor::wrapperType_VST3);
    // No settings file and the id flag off: the short 165 px card, with no uuid field.
    AboutDialog card (nullptr, false, "icon.png", false);

    EXPECT_EQ (card.getClassName(), "AboutDialog");
    EXPECT_EQ (card.getWidth(), 300);
    EXPECT_EQ (card.getHeight(), 165);
    EXPECT_EQ (card.uuidField, nullptr);
    EXPECT_FALSE (card.hasAcknowledgements);
    EXPECT_EQ (card.acknowledgementsButton.getParentComponent(), nullptr);
    EXPECT_EQ (card.acknowledgementsText.getParentComponent(), nullptr);

    EXPECT_EQ (card.versionLabel.getText(), "v1.0.0");
    EXPECT_EQ (card.pluginTypeLabel.getText(), "Plugin Type: VST v3");
    EXPECT_TRUE (card.noticeLabel.getText().contains ("Vantorel"));

    EXPECT_EQ (card.websiteLink.getButtonText(), "www.vantorel.example");
    EXPECT_EQ (card.websiteLink.getURL().toString (false), "https://www.vantorel.example");
    EXPECT_EQ (card.mailLink.getButtonText(), "support@vantorel.example");
    EXPECT_EQ (card.mailLink.getURL().toString (false), "mailto:support@vantorel.example");

    EXPECT_EQ (card.icon.getIconName(), "icon.png");
    EXPECT_EQ (card.icon.getStyle(), juce::DrawableButton::ImageFitted);
    ASSERT_NE (card.icon.getNormalImage(), nullptr) << "the product icon, not recoloured";

    // The children in their order, and where the grid puts them.
    const std::vector<std::pair<juce::Component*, juce::Rectangle<int>>> layout
    {
        { &card.icon,            { 5, 5, 290, 40 } },
        { &card.versionLabel,    { 0, 50, 300, 23 } },
        { &card.websiteLink,     { 0, 96, 300, 23 } },
        { &card.mailLink,        { 0, 79, 300, 17 } },
        { &card.pluginTypeLabel, { 0, 125, 300, 17 } },
        { &card.noticeLabel,     { 0, 148, 300, 11 } },
    };

    // Asserted rather than expected, because the loop below indexes the children by the layout's
    // positions.
    ASSERT_EQ (card.getNumChildComponents(), (int) layout.size());

    for (size_t i = 0; i < layout.size(); ++i)
    {
        EXPECT_EQ (card.getChildComponent ((int) i), layout[i].first) << "child " << i;
        EXPECT_EQ (layout[i].first->getBounds(), layout[i].second) << "child " << i;
        EXPECT_TRUE (layout[i].first->isVisible()) << "child " << i;
    }

    for (auto* label : { &card.versionLabel, &card.pluginTypeLabel, &card.noticeLabel })
        EXPECT_EQ (label->getJustificationType(), juce::Justification (juce::Justification::centred));
}

TEST (AboutCard, FormatNamesFollowTheWrapperType)
{
    // Each row is a wrapper type as a plain int, cast by the guard, and the format name the card
    // should show for it.
    const std::pair<int, const char*> names[]
    {
        { 0, "Undefined" }, { 1, "VST" }, { 2, "VST v3" }, { 3, "AudioUnit" }, { 4, "AudioUnit v3" },
        { 5, "AAX" }, { 6, "Standalone" }, { 7, "Unity" }, { 8, "LV2" },
    };

    for (const auto& [type, name] : names)
    {
        ScopedWrapperType wrapper (type);
        EXPECT_EQ (getPluginTypeName(), name) << type;
    }
}

TEST (AboutCard, TheInstallationIdIsCentredReadOnlyAndInTheLabelColour)
{
    const auto settings = settingsWithUuid ("6c1f0e2a-1234-4abc-9def-0123456789ab");
    // A settings file and the id flag on: the 200 px card, with a uuid field holding the id just
    // written.
    AboutDialog card (settings.get(), true, "icon.png", false);

    EXPECT_EQ (card.getHeight(), 200);
    ASSERT_NE (card.uuidField, nullptr);
    EXPECT_EQ (card.uuidField->getText(), "6c1f0e2a-1234-4abc-9def-0123456789ab");
    EXPECT_TRUE (card.uuidField->isReadOnly());
    EXPECT_EQ (card.uuidField->getJustificationType(), juce::Justification (juce::Justification::centred));
    EXPECT_EQ (card.uuidField->getFont().getHeight(), 12.0f);

    for (const auto colourId : { juce::TextEditor::outlineColourId, juce::TextEditor::focusedOutlineColourId,
                                 juce::TextEditor::backgroundColourId })
        EXPECT_EQ (card.uuidField->findColour (colourId), juce::Colour (0x00000000));

    // Rows: the icon, then six rows of 25 px.
    EXPECT_EQ (card.uuidField->getBounds(), juce::Rectangle<int> (0, 75, 300, 25));

    // The card takes its look and feel through the plain parent component, so the text colour
    // follows dark mode. The card is removed and the look and feel cleared before that look and
    // feel goes out of scope.
    for (const auto dark : { true, false })
    {
        TesselLookAndFeel lookAndFeel;
        lookAndFeel.setDarkMode (dark);
        juce::Component editor;
        editor.setLookAndFeel (&lookAndFeel);
        editor.addChildComponent (card);

        EXPECT_EQ (card.uuidField->findColour (juce::TextEditor::textColourId), dark ? juce::Colour (0xffcccccc) : juce::Colour (0xff000000));

        editor.removeChildComponent (&card);
        editor.setLookAndFeel (nullptr);
    }
}

TEST (AboutCard, AnIdWithoutSettingsFileKeepsTheHeightAndLetsTheRowsShareIt)
{
    // The id flag is on but there is no settings file: the card keeps its 200 px height and makes
    // no field. The rows grow to share the space, so the version row is 30 px tall instead of 23.
    AboutDialog card (nullptr, true, "icon.png", false);

    EXPECT_EQ (card.getHeight(), 200);
    EXPECT_EQ (card.uuidField, nullptr);
    EXPECT_EQ (card.versionLabel.getBounds(), juce::Rectangle<int> (0, 50, 300, 30));
    EXPECT_EQ (card.noticeLabel.getBounds(), juce::Rectangle<int> (0, 176, 300, 18));
}

TEST (AboutCard, AMissingIconLeavesTheButtonEmpty)
{
    // An icon name with no matching image leaves the button without a normal image and does not
    // change the card's height.
    AboutDialog card (nullptr, false, "Missing.png", false);
    EXPECT_EQ (card.icon.getNormalImage(), nullptr);
    EXPECT_EQ (card.getHeight(), 165);
}
