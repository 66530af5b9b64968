/*
 * Drives the knob's stage captions. A 33 ms timer eases displayedValue toward the slider's value,
 * and each tick compares the captions before and after the step so that it repaints only where
 * they changed. Captions come from displayedValue and the component's width, scaled against a
 * 130-pixel base. paintOverChildren draws them above the slider in a fixed grey.
 */
#include "GrelKnob.h"

namespace
{
constexpr int refreshMilliseconds = 33;
// Each tick closes 30% of the remaining gap: from 0 toward 1 the displayed value goes 0.3, 0.51,
// 0.657, and so on.
constexpr float smoothing = 0.3f;
constexpr float baseSize = 130.0f;
const juce::uint8 captionGrey = 0x80;
} // namespace

const juce::StringArray GrelKnob::stageNames { "Overdrive", "Distortion", "Bitcrush", "Ring Mod" };

GrelKnob::GrelKnob (juce::AudioProcessorValueTreeState& parameters)
{
    slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    slider.setRange (0.0, 1.0, 0.0);
    addAndMakeVisible (slider);

    attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (parameters, "grel", slider);

    timer.tick.connect<&GrelKnob::updateDisplayedValue> (this);
    timer.startTimer (refreshMilliseconds);
}

GrelKnob::~GrelKnob() = default;

void GrelKnob::resized()
{
    slider.setBounds (getLocalBounds());
}

void GrelKnob::updateDisplayedValue()
{
    const auto before = getCaptions();
    displayedValue += ((float) slider.getValue() - displayedValue) * smoothing;
    const auto after = getCaptions();

    // The slider repaints itself when its value moves; the names need a repaint only when
    // one of them moves, fades or changes, and only where they were and are drawn.
    if (after != before)
        repaint (getCaptionBounds (before).getUnion (getCaptionBounds (after)));
}

int GrelKnob::getStageIndex() const noexcept
{
    // Without the clamp, a value of exactly 1.0 would give index 4, which is past the four names.
    return juce::jmin ((int) (displayedValue * 4.0f), 3);
}

float GrelKnob::getStageFraction() const noexcept
{
    // This is the position within the current quarter, scaled to 0 to 1: 0.6 gives fmod 0.1, so
    // 0.4. At 1.0 it gives 0.
    return std::fmod (displayedValue, 0.25f) * 4.0f;
}

juce::uint8 GrelKnob::toAlphaByte (float opacity) noexcept
{
    if (opacity <= 0.0f)
        return 0;

    if (opacity >= 1.0f)
        return 255;

    // Halves round to even, as the default floating-point rounding does.
    return (juce::uint8) std::nearbyint (opacity * 255.0f);
}

float GrelKnob::getFontHeight() const noexcept
{
    return 14.0f * ((float) getWidth() / baseSize);
}

std::vector<GrelKnob::Caption> GrelKnob::getCaptions() const
{
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();
    const auto k = width / baseSize;

    const auto boxWidth = 0.8f * width;
    const auto boxHeight = 24.0f * k;
    const auto x = (width - boxWidth) * 0.5f;
    const auto y = (height - boxHeight) * 0.5f;

    const auto stage = getStageIndex();
    const auto fraction = getStageFraction();
    const auto half = boxHeight * 0.5f;

    auto slide = 0.0f;

    // Slide runs from 0 to 1 over the second half of a quarter. At fraction 0.75, slide is 0.5:
    // the name rises a quarter of the box height at half opacity. The last stage never slides.
    if (fraction > 0.5f && stage < 3)
        slide = (fraction - 0.5f) * 2.0f;

    const auto shift = half * slide;

    std::vector<Caption> captions;
    captions.push_back ({ stageNames[stage], { x, y - shift, boxWidth, boxHeight }, toAlphaByte (1.0f - slide) });

    // The next name appears only once it has visibly moved in.
    if (stage < 3 && slide > 0.01f)
        captions.push_back ({ stageNames[stage + 1], { x, y + half - shift, boxWidth, boxHeight }, toAlphaByte (slide) });

    return captions;
}

juce::Rectangle<int> GrelKnob::getCaptionBounds (const std::vector<Caption>& captions) const
{
    juce::Rectangle<float> area;

    for (const auto& caption : captions)
        area = area.isEmpty() ? caption.area : area.getUnion (caption.area);

    // The 2-pixel margin covers antialiased glyph edges, and the intersection keeps the repaint
    // inside the component.
    return area.expanded (2.0f).getSmallestIntegerContainer().getIntersection (getLocalBounds());
}

void GrelKnob::paintOverChildren (juce::Graphics& g)
{
    g.setFont (getFontHeight());

    // The captions keep their grey in both colour schemes.
    for (const auto& caption : getCaptions())
    {
        g.setColour (juce::Colour (captionGrey, captionGrey, captionGrey, caption.alpha));
        g.drawText (caption.text, caption.area, juce::Justification::centred, true);
    }
}
