#pragma once

#include <memory>

#include <juce_gui_extra/juce_gui_extra.h>

#include "Core/Object.h"
#include "Resources/IconCache.h"
#include "Widgets/DrawableButton.h"
#include "Widgets/Label.h"
#include "Widgets/TextButton.h"

// The about card: the product icon, the version, optionally the installation id, links to
// the maker's contact address and web site, the plug-in format the host loaded and the
// maker's notice. When the plug-in carries an acknowledgements text, a button switches the
// card to that text.
class AboutDialog : public juce::Component,
                    public Object
{
public:
    // A link that opens its address through the framework's launcher, which accepts only
    // the given schemes and runs no shell, instead of JUCE's own.
    class Link : public juce::HyperlinkButton
    {
    public:
        Link (const juce::String& linkText, const juce::URL& linkUrl, int allowedSchemes);

    protected:
        void clicked() override;

        // As in juce::Button: a click with modifiers is the same click.
        void clicked (const juce::ModifierKeys&) override { clicked(); }

    private:
        int schemes;
    };

    AboutDialog (juce::PropertiesFile* settings, bool showUuid, const juce::String& iconResourceName, bool recolourIcon);
    ~AboutDialog() override;

    juce::String getClassName() const override { return "AboutDialog"; }

    void parentHierarchyChanged() override;
    void resized() override;

    void showAcknowledgements();

    juce::SharedResourcePointer<IconCache> iconCache;
    DrawableButton icon { {} };
    Label versionLabel { {} };
    std::unique_ptr<juce::TextEditor> uuidField;
    Link websiteLink;
    Link mailLink;
    Label pluginTypeLabel { {} };
    Label noticeLabel { {} };
    TextButton acknowledgementsButton;
    juce::TextEditor acknowledgementsText { {}, 0 };
    bool hasAcknowledgements = false;
    bool showingAcknowledgements = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutDialog)
};

// The format of the plug-in wrapper that loaded this instance, as the card names it.
juce::String getPluginTypeName();
