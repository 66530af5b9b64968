#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "Core/Nano.h"

// The framework's look-and-feel: a dark and a light colour scheme picked from the host
// and the desktop's dark mode, the fonts of labels and menus, and the knob's drawing.
class TesselLookAndFeel : public juce::LookAndFeel_V3,
                          public juce::DarkModeSettingListener
{
public:
    TesselLookAndFeel();
    ~TesselLookAndFeel() override;

    virtual int getButtonCornerRadius()          { return 0; }
    virtual float getRotaryKnobInset()           { return 9.0f; }
    virtual float getRotaryPointerLength()       { return 5.0f; }
    virtual float getRotaryPointerThickness()    { return 1.0f; }

    // Sets every colour of the chosen scheme, then fires colourSchemeChanged. Callers may
    // force a scheme with it at any time.
    virtual void setDarkMode (bool dark);

    // How much the top of the knob body is brightened in the current scheme.
    float getSchemeValue() const noexcept { return schemeValue; }

    void darkModeSettingChanged() override;

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;
    juce::Font getLabelFont (juce::Label& label) override;
    juce::Font getPopupMenuFont() override;

    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                           float sliderPos, float rotaryStartAngle, float rotaryEndAngle,
                           juce::Slider& slider) override;

    void drawLinearSliderBackground (juce::Graphics& g, int x, int y, int width, int height,
                                     float sliderPos, float minSliderPos, float maxSliderPos,
                                     juce::Slider::SliderStyle style, juce::Slider& slider) override;

    void drawLinearSliderThumb (juce::Graphics& g, int x, int y, int width, int height,
                                float sliderPos, float minSliderPos, float maxSliderPos,
                                juce::Slider::SliderStyle style, juce::Slider& slider) override;

    // A button's outline: a rectangle inset by half a pixel whose corners are rounded only
    // where neither of their sides is connected to a neighbour.
    juce::Path createButtonShape (int width, int height, int connectedSides, int cornerRadius);

    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    void drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox& box) override;

    void drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                            bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                            const juce::String& text, const juce::String& shortcutKeyText,
                            const juce::Drawable* icon, const juce::Colour* textColour) override;

    void drawTabButton (juce::TabBarButton& button, juce::Graphics& g, bool isMouseOver, bool isMouseDown) override;

    void drawProgressBar (juce::Graphics& g, juce::ProgressBar& bar, int width, int height,
                          double progress, const juce::String& textToShow) override;

    Nano::Signal<void()> colourSchemeChanged;

protected:
    // Builds it as in a dark host (true) or in any other host (false); the public constructor
    // asks the running host, which cannot be chosen from inside the process.
    explicit TesselLookAndFeel (bool inDarkHost);

private:
    juce::Font baseFont { 12.0f, juce::Font::plain };
    float schemeValue = 0.07f;

    // A dark host keeps the dark scheme, so it never listens to the desktop.
    const bool followsDesktop;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TesselLookAndFeel)
};
