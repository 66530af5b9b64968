#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "Core/Timer.h"

// The plug-in's one control: a rotary slider bound to "grel", with the current stage's
// name over its middle. In the second half of each quarter the name rises and fades while
// the next one comes in from below; the name follows a smoothed copy of the value, so a
// jump animates through the names in between.
class GrelKnob : public juce::Component,
                 public Object
{
public:
    explicit GrelKnob (juce::AudioProcessorValueTreeState& parameters);
    ~GrelKnob() override;

    juce::String getClassName() const override { return "GrelKnob"; }

    void resized() override;
    void paintOverChildren (juce::Graphics& g) override;

    void updateDisplayedValue();

    int getStageIndex() const noexcept;
    float getStageFraction() const noexcept;

    // One stage name as drawn: its text box and opacity.
    struct Caption
    {
        juce::String text;
        juce::Rectangle<float> area;
        juce::uint8 alpha = 0;

        bool operator== (const Caption& other) const
        {
            return text == other.text && area == other.area && alpha == other.alpha;
        }

        bool operator!= (const Caption& other) const { return ! operator== (other); }
    };

    // The names drawn for the current displayed value and size, the current one first.
    std::vector<Caption> getCaptions() const;

    // The pixels that the given names cover, with a margin for their edges.
    juce::Rectangle<int> getCaptionBounds (const std::vector<Caption>& captions) const;
    float getFontHeight() const noexcept;

    static juce::uint8 toAlphaByte (float opacity) noexcept;

    static const juce::StringArray stageNames;

    juce::Slider slider;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
    Timer timer;
    float displayedValue = 0.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GrelKnob)
};
