#include <gtest/gtest.h>

#include "QuietProcessor.h"
#include "TestEnvironment.h"
#include "LookAndFeel.h"
#include "editor/GrelKnob.h"

namespace
{
struct Caption
{
    const char* text;
    float y;
    int alpha;
};

struct CaptionCase
{
    float value;
    int size;
    std::vector<Caption> expected;
};

void PrintTo (const CaptionCase& testCase, std::ostream* out)
{
    *out << "value " << testCase.value << " at " << testCase.size << " px";
}
} // namespace

class GrelKnobCaptions : public testing::TestWithParam<CaptionCase> {};

TEST_P (GrelKnobCaptions, NamesSlideAndFadeAcrossTheSecondHalfOfEachQuarter)
{
    const auto& testCase = GetParam();
    QuietProcessor processor;
    GrelKnob knob (processor.parameters);
    knob.setSize (testCase.size, testCase.size);
    knob.displayedValue = testCase.value;

    const auto k = (float) testCase.size / 130.0f;
    const auto captions = knob.getCaptions();
    ASSERT_EQ (captions.size(), testCase.expected.size());
    EXPECT_FLOAT_EQ (knob.getFontHeight(), 14.0f * k);

    for (size_t i = 0; i < captions.size(); ++i)
    {
        EXPECT_EQ (captions[i].text, testCase.expected[i].text);
        EXPECT_NEAR (captions[i].area.getY(), testCase.expected[i].y, 1.0e-4f) << captions[i].text;
        EXPECT_EQ ((int) captions[i].alpha, testCase.expected[i].alpha) << captions[i].text;
        EXPECT_FLOAT_EQ (captions[i].area.getX(), 13.0f * k);
        EXPECT_FLOAT_EQ (captions[i].area.getWidth(), 104.0f * k);
        EXPECT_FLOAT_EQ (captions[i].area.getHeight(), 24.0f * k);
    }
}

INSTANTIATE_TEST_SUITE_P (GrelKnob, GrelKnobCaptions, testing::Values (
    CaptionCase { 0.0f, 130, { { "Overdrive", 53.0f, 255 } } },
    CaptionCase { 0.1f, 130, { { "Overdrive", 53.0f, 255 } } },
    CaptionCase { 0.125f, 130, { { "Overdrive", 53.0f, 255 } } },
    CaptionCase { 0.2f, 130, { { "Overdrive", 45.8f, 102 }, { "Distortion", 57.8f, 153 } } },
    CaptionCase { 0.25f, 130, { { "Distortion", 53.0f, 255 } } },
    CaptionCase { 0.3f, 130, { { "Distortion", 53.0f, 255 } } },
    CaptionCase { 0.49f, 130, { { "Distortion", 41.96f, 20 }, { "Bitcrush", 53.96f, 235 } } },
    CaptionCase { 0.75f, 130, { { "Ring Mod", 53.0f, 255 } } },
    CaptionCase { 0.9f, 130, { { "Ring Mod", 53.0f, 255 } } },
    CaptionCase { 1.0f, 130, { { "Ring Mod", 53.0f, 255 } } },
    CaptionCase { 0.2f, 260, { { "Overdrive", 91.6f, 102 }, { "Distortion", 115.6f, 153 } } }));

TEST (GrelKnob, JustPastTheMiddleOfAQuarterOnlyTheCurrentNameMoves)
{
    QuietProcessor processor;
    GrelKnob knob (processor.parameters);
    knob.setSize (130, 130);

    // A fraction of 0.504: the slide is 0.008, below the threshold for the next name.
    knob.displayedValue = 0.126f;
    const auto captions = knob.getCaptions();
    ASSERT_EQ (captions.size(), 1u);
    EXPECT_EQ (captions[0].text, "Overdrive");
    EXPECT_LT (captions[0].area.getY(), 53.0f);
    EXPECT_LT (captions[0].alpha, 255);
}

TEST (GrelKnob, DisplayedValueFollowsTheParameterSmoothly)
{
    QuietProcessor processor;
    GrelKnob knob (processor.parameters);

    processor.parameters.getParameter ("grel")->setValueNotifyingHost (0.8f);
    TestEnvironment::runMessageLoopUntil ([&] { return knob.slider.getValue() > 0.79; });
    ASSERT_NEAR (knob.slider.getValue(), 0.8, 1.0e-6);

    knob.displayedValue = 0.0f;
    knob.updateDisplayedValue();
    EXPECT_FLOAT_EQ (knob.displayedValue, 0.8f * 0.3f);

    // Ten ticks leave under 3 % of the distance.
    for (int tick = 1; tick < 10; ++tick)
        knob.updateDisplayedValue();

    EXPECT_GT (knob.displayedValue, 0.8f * 0.97f);
    EXPECT_LT (knob.displayedValue, 0.8f);
}

TEST (GrelKnob, NamesWiderThanTheBoxAreShortenedWithAnEllipsis)
{
    QuietProcessor processor;
    GrelKnob knob (processor.parameters);
    knob.setSize (130, 130);
    knob.displayedValue = 0.3f;

    // A font stretched five times makes "Distortion" wider than its box.
    const auto wideFont = juce::Font (14.0f).withHorizontalScale (5.0f);
    const auto caption = knob.getCaptions().front();
    ASSERT_GT (wideFont.getStringWidthFloat (caption.text), caption.area.getWidth());

    const auto render = [&] (std::function<void (juce::Graphics&)> draw)
    {
        juce::Image image (juce::Image::ARGB, 130, 130, true);
        juce::Graphics g (image);
        g.setFont (wideFont);
        draw (g);
        return image;
    };

    const auto drawCaption = [&] (bool ellipsis)
    {
        return render ([&] (juce::Graphics& g)
        {
            g.setFont (knob.getFontHeight());
            g.setColour (juce::Colour ((juce::uint8) 0x80, (juce::uint8) 0x80, (juce::uint8) 0x80, caption.alpha));
            g.drawText (caption.text, caption.area, juce::Justification::centred, ellipsis);
        });
    };

    const auto painted = render ([&] (juce::Graphics& g) { knob.paintOverChildren (g); });
    const auto withEllipsis = drawCaption (true);
    const auto cutOff = drawCaption (false);

    const auto sameImage = [] (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;

        return true;
    };

    EXPECT_FALSE (sameImage (withEllipsis, cutOff));
    EXPECT_TRUE (sameImage (painted, withEllipsis));
}

// Every pixel that a tick of the displayed value changes lies inside what that tick asks to
// repaint, over a jump across three stages into the slide of the third, at the base size
// and twice it.
TEST (GrelKnob, ATickRepaintsEveryPixelItChangesAndOnlyTheNames)
{
    QuietProcessor processor;
    LookAndFeel lookAndFeel;

    for (const auto size : { 130, 260 })
    {
        GrelKnob knob (processor.parameters);
        knob.timer.stopTimer();
        knob.setLookAndFeel (&lookAndFeel);
        knob.setSize (size, size);
        knob.slider.setValue (0.74, juce::dontSendNotification);

        auto before = knob.createComponentSnapshot (knob.getLocalBounds());
        int ticksWithChanges = 0;

        for (int tick = 0; tick < 40; ++tick)
        {
            const auto oldCaptions = knob.getCaptions();
            knob.updateDisplayedValue();
            const auto newCaptions = knob.getCaptions();
            const auto repainted = newCaptions == oldCaptions
                                     ? juce::Rectangle<int>()
                                     : knob.getCaptionBounds (oldCaptions).getUnion (knob.getCaptionBounds (newCaptions));
            const auto after = knob.createComponentSnapshot (knob.getLocalBounds());

            for (int y = 0; y < size; ++y)
            {
                for (int x = 0; x < size; ++x)
                {
                    if (before.getPixelAt (x, y) != after.getPixelAt (x, y))
                    {
                        ASSERT_TRUE (repainted.contains (x, y)) << "size " << size << ", tick " << tick << ": " << x << ", " << y;
                    }
                }
            }

            ticksWithChanges += repainted.isEmpty() ? 0 : 1;
            before = after;
        }

        // The names move on most ticks, and the repainted strip is a small part of the knob.
        EXPECT_GT (ticksWithChanges, 20);
        EXPECT_LT (knob.getCaptionBounds (knob.getCaptions()).getHeight(), size / 2);
        knob.setLookAndFeel (nullptr);
    }
}

// On the desktop, a knob whose names stand still asks for no painting at all, and one whose
// names move does. Everything is counted in the knob's own ticks, so a slow machine only
// makes the test take longer.
TEST (GrelKnob, PaintsOnlyWhileItsNamesMove)
{
    struct PaintCounter : public juce::Component
    {
        void paint (juce::Graphics&) override { ++paints; }
        int paints = 0;
    };

    // Runs after the knob's own slot on each tick.
    struct TickWatcher : public Object
    {
        juce::String getClassName() const override { return "TickWatcher"; }

        void tick()
        {
            ++ticks;
            stillForATick = knob->displayedValue == lastValue;
            lastValue = knob->displayedValue;
        }

        GrelKnob* knob = nullptr;
        int ticks = 0;
        float lastValue = -1.0f;
        bool stillForATick = false;
    };

    QuietProcessor processor;
    PaintCounter window;
    GrelKnob knob (processor.parameters);
    TickWatcher watcher;
    watcher.knob = &knob;
    knob.timer.tick.connect<&TickWatcher::tick> (&watcher);

    const auto runTicks = [&] (int count)
    {
        const auto end = watcher.ticks + count;
        return TestEnvironment::runMessageLoopUntil ([&] { return watcher.ticks >= end; });
    };

    // A few ticks after the last change, every repaint it asked for has been painted.
    const auto countPaintsOverTicks = [&] (int count)
    {
        EXPECT_TRUE (runTicks (5));
        window.paints = 0;
        EXPECT_TRUE (runTicks (count));
        return window.paints;
    };

    window.setSize (130, 130);
    knob.setBounds (window.getLocalBounds());
    window.addAndMakeVisible (knob);
    window.addToDesktop (0);
    window.setVisible (true);
    ASSERT_TRUE (TestEnvironment::runMessageLoopUntil ([&] { return window.paints > 0; }));

    // The knob at 0 from the start: nothing moves.
    EXPECT_EQ (countPaintsOverTicks (15), 0);

    // Across a quarter boundary the names slide on every tick.
    processor.parameters.getParameter ("grel")->setValueNotifyingHost (0.22f);
    ASSERT_TRUE (runTicks (3));
    window.paints = 0;
    EXPECT_TRUE (TestEnvironment::runMessageLoopUntil ([&] { return window.paints > 0; }));

    // Once the value has settled (0.7 to the power of 90 ticks is far below a float's
    // resolution), the names stand still again.
    ASSERT_TRUE (TestEnvironment::runMessageLoopUntil ([&] { return knob.displayedValue > 0.2f && watcher.stillForATick; }));
    EXPECT_EQ (countPaintsOverTicks (15), 0);
}
