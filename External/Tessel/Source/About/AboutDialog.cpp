/*
 * Builds the about card and switches it between its normal view and an acknowledgements view. The
 * constructor fills each widget from build constants, the settings file and the embedded
 * resources, and sizes the card for the rows it will show. resized then stacks those rows in a
 * one-column grid. showAcknowledgements is reached through the button's clicked signal; it hides
 * the contact rows, fills the text editor and sets showingAcknowledgements before resizing, so the
 * next layout holds only the icon and the text.
 */
#include "AboutDialog.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include "Platform/Desktop/UrlLauncher.h"
#include "Resources/ResourceData.h"

// The maker's identity, handed over by the build from the plug-in's own values.
#ifndef TESSEL_PRODUCT_VERSION
 #error "TESSEL_PRODUCT_VERSION must be defined by the build"
#endif

namespace
{
const juce::String productVersion (TESSEL_PRODUCT_VERSION);
const juce::String makerWebsite (TESSEL_MAKER_WEBSITE);
const juce::String makerEmail (TESSEL_MAKER_EMAIL);
// Built through CharPointer_UTF8 so the escaped bytes are decoded as UTF-8 rather than taken one
// by one.
const juce::String makerNotice (juce::CharPointer_UTF8 ("\xc2\xa9 " TESSEL_MAKER_NAME ". All rights reserved."));

constexpr auto acknowledgementsResource = "Acknowledgements.txt";
} // namespace

AboutDialog::Link::Link (const juce::String& linkText, const juce::URL& linkUrl, int allowedSchemes)
    : juce::HyperlinkButton (linkText, linkUrl), schemes (allowedSchemes)
{
}

void AboutDialog::Link::clicked()
{
    // The address goes out without GET parameters, checked against the schemes this link was built
    // with.
    UrlLauncher::open (getURL().toString (false), schemes);
}

// The website link shows only the domain of the maker's address, and the mail link accepts only
// the mailto scheme.
AboutDialog::AboutDialog (juce::PropertiesFile* settings, bool showUuid, const juce::String& iconResourceName, bool recolourIcon)
    : websiteLink (juce::URL (makerWebsite).getDomain(), juce::URL (makerWebsite), UrlLauncher::webSchemes),
      mailLink (makerEmail, juce::URL ("mailto:" + makerEmail), UrlLauncher::mailto)
{
    icon.setButtonStyle (juce::DrawableButton::ImageFitted);
    icon.setIconName (iconResourceName);
    icon.setRecolourIcon (recolourIcon);

    versionLabel.setText ("v" + productVersion, juce::dontSendNotification);

    const auto linkFont = versionLabel.getFont().withHeight (12.0f);

    if (showUuid && settings != nullptr)
    {
        uuidField = std::make_unique<juce::TextEditor> (juce::String(), (juce::juce_wchar) 0);
        uuidField->setFont (linkFont);
        uuidField->setText (settings->getValue ("UUID", {}), true);
        uuidField->setReadOnly (true);
        uuidField->setJustification (juce::Justification::centred);

        // Transparent outline, focus outline and background make the editable field look like the
        // labels around it.
        for (const auto colourId : { juce::TextEditor::outlineColourId, juce::TextEditor::focusedOutlineColourId,
                                     juce::TextEditor::backgroundColourId })
            uuidField->setColour (colourId, juce::Colour (0x00000000));

        addAndMakeVisible (*uuidField);
    }

    pluginTypeLabel.setText ("Plugin Type: " + getPluginTypeName(), juce::dontSendNotification);
    noticeLabel.setText (makerNotice, juce::dontSendNotification);

    for (auto* label : { &versionLabel, &pluginTypeLabel, &noticeLabel })
        label->setJustificationType (juce::Justification::centred);

    for (auto* link : { &websiteLink, &mailLink })
        link->setFont (linkFont, false, juce::Justification::horizontallyCentred);

    // An empty or absent resource means no button, no grid row for it and no extra height.
    hasAcknowledgements = getResourceData (acknowledgementsResource).getSize() != 0;

    if (hasAcknowledgements)
    {
        acknowledgementsButton.setButtonText (juce::translate ("Acknowledgements..."));
        // AboutDialog is an Object, so this connection ends when either the card or the button's
        // signal goes.
        acknowledgementsButton.clicked.connect<&AboutDialog::showAcknowledgements> (this);
    }

    for (juce::Component* child : std::initializer_list<juce::Component*> { &icon, &versionLabel, &websiteLink, &mailLink,
                                                                           &pluginTypeLabel, &noticeLabel })
        addAndMakeVisible (child);

    if (hasAcknowledgements)
        addAndMakeVisible (acknowledgementsButton);

    // Each optional row adds its height: with an id and acknowledgements the card is 165 + 35 + 20
    // = 220 pixels tall, with neither it is 165. The 20 matches the fixed row the button gets in
    // resized.
    setSize (300, 165 + (showUuid ? 35 : 0) + (hasAcknowledgements ? 20 : 0));
}

AboutDialog::~AboutDialog() = default;

void AboutDialog::parentHierarchyChanged()
{
    // findColour needs the parent chain to reach the scheme in use, and without an id field there
    // is nothing to colour.
    if (getParentComponent() == nullptr || uuidField == nullptr)
        return;

    // The id takes the label colour of the scheme it is shown in.
    const auto colour = findColour (juce::Label::textColourId);
    // textColourId alone affects only text added later, so the id already in the field is
    // recoloured as well.
    uuidField->setColour (juce::TextEditor::textColourId, colour);
    uuidField->applyColourToAllText (colour, true);
}

void AboutDialog::resized()
{
    using Track = juce::Grid::TrackInfo;
    using Margin = juce::GridItem::Margin;

    juce::Grid grid;
    grid.justifyItems = juce::Grid::JustifyItems::stretch;
    grid.alignItems = juce::Grid::AlignItems::stretch;
    grid.justifyContent = juce::Grid::JustifyContent::stretch;
    grid.alignContent = juce::Grid::AlignContent::stretch;
    grid.autoFlow = juce::Grid::AutoFlow::row;
    grid.templateColumns = { Track (juce::Grid::Fr (1)) };

    // Each call adds a row track and its item together, so with row auto-flow the n-th item lands
    // in the n-th row.
    const auto addRow = [&grid] (Track track, juce::Component& component, Margin margin)
    {
        grid.templateRows.add (track);
        grid.items.add (juce::GridItem (component).withMargin (margin));
    };

    const Track fraction (juce::Grid::Fr (1));
    // Example: at 300 by 165 with no id and no button, the five fraction rows share the 115 pixels
    // left after the icon, 23 each, and the margins then shrink items inside their rows.
    addRow (Track (juce::Grid::Px (50)), icon, Margin (5.0f));

    if (showingAcknowledgements)
    {
        addRow (fraction, acknowledgementsText, {});
    }
    else
    {
        addRow (fraction, versionLabel, {});

        if (uuidField != nullptr)
            addRow (fraction, *uuidField, {});

        addRow (fraction, mailLink, Margin (6.0f, 0.0f, 0.0f, 0.0f));
        addRow (fraction, websiteLink, {});
        addRow (fraction, pluginTypeLabel, Margin (6.0f, 0.0f, 0.0f, 0.0f));
        addRow (fraction, noticeLabel, Margin (6.0f, 0.0f, 6.0f, 0.0f));

        if (hasAcknowledgements)
            addRow (Track (juce::Grid::Px (20)), acknowledgementsButton, {});
    }

    grid.performLayout (getLocalBounds());
}

void AboutDialog::showAcknowledgements()
{
    for (juce::Component* child : std::initializer_list<juce::Component*> { &mailLink, &websiteLink, &pluginTypeLabel,
                                                                           &noticeLabel, &acknowledgementsButton })
        child->setVisible (false);

    addAndMakeVisible (acknowledgementsText);
    acknowledgementsText.setMultiLine (true);
    acknowledgementsText.setReadOnly (true);
    acknowledgementsText.setText (getResourceData (acknowledgementsResource).toString(), true);

    // Set before setSize, because the resize it causes runs resized, which must already pick the
    // acknowledgements layout.
    showingAcknowledgements = true;
    setSize (500, 300);
}

juce::String getPluginTypeName()
{
    // The wrapper type is compared as a plain number; any value outside the listed cases gives
    // "Unknown".
    switch ((int) juce::PluginHostType::jucePlugInClientCurrentWrapperType)
    {
        case 0:  return "Undefined";
        case 1:  return "VST";
        case 2:  return "VST v3";
        case 3:  return "AudioUnit";
        case 4:  return "AudioUnit v3";
        case 5:  return "AAX";
        case 6:  return "Standalone";
        case 7:  return "Unity";
        case 8:  return "LV2";
        default: return "Unknown";
    }
}
