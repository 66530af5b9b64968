#pragma once

#include <deque>

#include <juce_gui_basics/juce_gui_basics.h>

#include "WaveformTripleBuffer.h"

class AudioProcessor;

// The strip above the knob: the input and output of the latest audio block as two traces,
// each with a fading stack of up to 12 earlier frames above it.
class WaveformDisplay : public juce::Component
{
public:
    using Points = std::array<float, WaveformFrame::numPoints>;

    static constexpr size_t maxHistory = 12;
    static constexpr float silenceThreshold = 0.001f;
    static constexpr float levelDecrement = 0.08f;

    explicit WaveformDisplay (AudioProcessor* processorToShow);
    ~WaveformDisplay() override;

    // Both return whether the tick changed what the display shows.
    bool pullFrame();

    // Applies one refresh tick: a frame that came from the audio thread, or none.
    bool applyFrame (const std::optional<WaveformFrame>& frame);

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& event) override;

    void drawTrace (juce::Graphics& g, juce::Colour colour, juce::Rectangle<float> area, bool output) const;

    juce::Rectangle<float> getTraceArea() const;

    std::function<void()> onAboutRequested;

    AudioProcessor* processor = nullptr;
    std::deque<Points> inputHistory;
    std::deque<Points> outputHistory;
    Points currentInput {};
    Points currentOutput {};
    float level = 0.0f;

    // The context menu this display opened, while it is open.
    juce::Component* getOpenMenu() const noexcept { return openMenu.getComponent(); }

private:
    void showAboutFromMenu();
    void dismissOpenMenu();

    juce::Component::SafePointer<juce::Component> openMenu;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveformDisplay)
};
