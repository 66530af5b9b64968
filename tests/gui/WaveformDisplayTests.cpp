/*
 * Tests the waveform display's frame logic and painting by reading its members directly.
 * applyFrame takes an optional frame: a loud one sets the current traces, pushes onto the input
 * and output histories and raises the level. A missing or quiet frame flattens the traces and
 * fades the level until the histories are emptied. applyFrame also reports whether the display
 * changed. pullFrame feeds applyFrame from the processor's published buffer. The painting tests
 * check pixel positions, and compare paint against a reference painter across several clip
 * regions.
 */
#include <gtest/gtest.h>

#include "QuietProcessor.h"
#include "TestEnvironment.h"
#include "editor/WaveformDisplay.h"

namespace
{
// Every point of each trace gets the same value; only peak decides whether the frame counts as
// loud.
WaveformFrame makeFrame (float peak, float inputLevel, float outputLevel)
{
    WaveformFrame frame;
    frame.peak = peak;
    frame.input.fill (inputLevel);
    frame.output.fill (outputLevel);
    return frame;
}

// paint is called directly on a transparent image the size of the display, so pixels outside what
// it draws stay empty.
juce::Image paintDisplay (WaveformDisplay& display)
{
    juce::Image image (juce::Image::ARGB, display.getWidth(), display.getHeight(), true);
    juce::Graphics g (image);
    display.paint (g);
    return image;
}

bool isBackground (juce::Colour colour)
{
    return colour == juce::Colour (0xff3b3b3b);
}
} // namespace

class WaveformDisplayTest : public testing::Test
{
protected:
    QuietProcessor processor;
    WaveformDisplay display { &processor };
};

TEST_F (WaveformDisplayTest, ALoudFrameBecomesTheCurrentTracesAndTheNewestHistory)
{
    // The pairs straddle the loudness threshold: 0.0009 is quiet and 0.001 already counts as loud.
    const std::pair<float, bool> peaks[] { { 0.0009f, false }, { 0.001f, true }, { 0.5f, true } };

    for (const auto& [peak, loud] : peaks)
    {
        WaveformDisplay fresh (&processor);
        fresh.applyFrame (makeFrame (peak, 0.25f, -0.5f));

        // A loud frame sets the level to exactly 1, and a quiet first frame leaves everything at
        // zero.
        EXPECT_EQ (fresh.level, loud ? 1.0f : 0.0f) << "peak " << peak;
        EXPECT_EQ (fresh.inputHistory.size(), loud ? 1u : 0u) << "peak " << peak;
        EXPECT_EQ (fresh.currentInput[64], loud ? 0.25f : 0.0f) << "peak " << peak;
        EXPECT_EQ (fresh.currentOutput[0], loud ? -0.5f : 0.0f) << "peak " << peak;
    }
}

// NaN and infinity are replaced by 0 in both the current traces and the history. Neighbouring
// points keep their values, as point 8 shows.
TEST_F (WaveformDisplayTest, NonFinitePointsAreShownFlat)
{
    auto frame = makeFrame (0.5f, 0.25f, 0.25f);
    frame.input[3] = std::numeric_limits<float>::quiet_NaN();
    frame.output[7] = std::numeric_limits<float>::infinity();
    display.applyFrame (frame);

    EXPECT_EQ (display.currentInput[3], 0.0f);
    EXPECT_EQ (display.outputHistory.front()[7], 0.0f);
    EXPECT_EQ (display.currentOutput[8], 0.25f);
}

TEST_F (WaveformDisplayTest, HistoryKeepsTheTwelveNewestFrames)
{
    for (int i = 0; i < 15; ++i)
        display.applyFrame (makeFrame (0.5f, (float) i / 100.0f, (float) i / 10.0f));

    ASSERT_EQ (display.inputHistory.size(), 12u);
    ASSERT_EQ (display.outputHistory.size(), 12u);
    // front() is the newest frame. Of the 15 frames (i = 0 to 14), the newest gives 0.14; frames 0
    // to 2 were dropped, so the oldest kept gives 0.03.
    EXPECT_FLOAT_EQ (display.inputHistory.front()[0], 0.14f);
    EXPECT_FLOAT_EQ (display.inputHistory.back()[0], 0.03f);
    EXPECT_FLOAT_EQ (display.outputHistory.front()[0], 1.4f);
}

TEST_F (WaveformDisplayTest, SilenceFadesTheStackAndEmptiesItOnTheThirteenthQuietTick)
{
    display.applyFrame (makeFrame (0.5f, 0.2f, 0.3f));

    for (int tick = 1; tick <= 12; ++tick)
    {
        // Alternate between a missing frame and a silent one: both count as quiet.
        display.applyFrame (tick % 2 == 0 ? std::optional<WaveformFrame> {} : makeFrame (0.0f, 0.0f, 0.0f));
        // Quiet ticks flatten the current traces at once but leave the single history frame in
        // place while it fades.
        EXPECT_EQ (display.inputHistory.size(), 1u) << "tick " << tick;
        EXPECT_EQ (display.currentInput[10], 0.0f);
        EXPECT_EQ (display.currentOutput[10], 0.0f);
    }

    // The level falls by 0.08 per quiet tick, giving 1 − 12 × 0.08 = 0.04. The pullFrame test
    // below matches this, with 1 − 0.08 = 0.92.
    EXPECT_NEAR (display.level, 0.04f, 1.0e-5f);

    display.applyFrame ({});
    // A thirteenth drop would take the level below zero, so it stops at 0 and both histories are
    // cleared.
    EXPECT_EQ (display.level, 0.0f);
    EXPECT_TRUE (display.inputHistory.empty());
    EXPECT_TRUE (display.outputHistory.empty());
}

// The editor repaints the display only on ticks that change it: once the stack has faded
// and the traces lie flat, quiet ticks change nothing.
TEST_F (WaveformDisplayTest, OnlyTicksThatChangeTheDisplayReportAChange)
{
    // A fresh display is already flat, so neither kind of quiet tick changes it.
    EXPECT_FALSE (display.applyFrame ({}));
    EXPECT_FALSE (display.applyFrame (makeFrame (0.0f, 0.0f, 0.0f)));
    EXPECT_TRUE (display.applyFrame (makeFrame (0.5f, 0.2f, 0.3f)));

    // Every one of the 13 fading ticks changes the level, and the last one also clears the stack.
    for (int tick = 1; tick <= 13; ++tick)
        EXPECT_TRUE (display.applyFrame ({})) << "tick " << tick;

    EXPECT_FALSE (display.applyFrame ({}));
    EXPECT_FALSE (display.applyFrame (makeFrame (0.0f, 0.0f, 0.0f)));
    EXPECT_TRUE (display.applyFrame (makeFrame (0.5f, 0.2f, 0.3f)));
}

TEST_F (WaveformDisplayTest, PullFrameTakesTheProcessorsNewestFrame)
{
    // The frame is written into the buffer's writer slot and becomes visible to pullFrame only
    // after publish().
    auto& writer = processor.waveformBuffer.getWriterFrame();
    writer = makeFrame (0.7f, 0.1f, 0.2f);
    processor.waveformBuffer.publish();

    display.pullFrame();
    EXPECT_EQ (display.level, 1.0f);
    EXPECT_FLOAT_EQ (display.currentOutput[5], 0.2f);

    // No new block since: a quiet tick.
    display.pullFrame();
    // The second pull finds nothing newly published and is treated as a quiet tick.
    EXPECT_FLOAT_EQ (display.level, 0.92f);
    EXPECT_EQ (display.currentOutput[5], 0.0f);
}

TEST_F (WaveformDisplayTest, PaintsTheOutputInTheAccentOverTheInputOnTheBaseline)
{
    // Trace area (8, 12, 114, 46): baseline 44.2, amplitude 18.4. The output is put where
    // its line runs through the middle of pixel row 35, the input lies flat on the
    // baseline, and the stacked copies sit 8 pixels higher each.
    display.setSize (130, 70);
    // The trace area is 46 px high from y = 12, so the baseline is 12 + 0.7 × 46 = 44.2 and the
    // amplitude is 0.4 × 46 = 18.4. y = 44.2 − 18.4 × v lands on 35.5 for this output value.
    display.applyFrame (makeFrame (0.5f, 0.0f, (44.2f - 35.5f) / 18.4f));

    const auto image = paintDisplay (display);

    // The 1.5 px stroke centred on row 35.5 covers that whole row, so the pixel is the exact
    // accent colour.
    EXPECT_EQ (image.getPixelAt (60, 35), juce::Colour (0xffffca00));
    // Row 40 lies between the output line and the input on the baseline at 44.2.
    EXPECT_TRUE (isBackground (image.getPixelAt (60, 40)));
    EXPECT_FALSE (isBackground (image.getPixelAt (60, 44)));
    // Row 27 is 8 px above row 35, where the newest history copy of the output sits.
    EXPECT_FALSE (isBackground (image.getPixelAt (60, 27))) << "the newest history frame is drawn above";
    EXPECT_TRUE (isBackground (image.getPixelAt (3, 35))) << "nothing outside the trace area";
}

TEST_F (WaveformDisplayTest, ADisplayTooSmallForTracesShowsOnlyItsBackground)
{
    // A display this small has an empty trace area, so paint stops after the background.
    display.setSize (15, 23);
    display.applyFrame (makeFrame (0.5f, 0.5f, 0.5f));
    const auto image = paintDisplay (display);

    // The scan stays 2 px inside the edges so the rounded corners do not count.
    for (int y = 2; y < 21; ++y)
        for (int x = 2; x < 13; ++x)
            ASSERT_TRUE (isBackground (image.getPixelAt (x, y))) << x << ", " << y;
}

// The display draws exactly the pixels of stroking every frame of both stacks, oldest
// first, each as a path of its own, whatever part of it is repainted: frames it leaves out
// (transparent, or outside the repainted area) change nothing.
TEST_F (WaveformDisplayTest, DrawsExactlyWhatStrokingEveryFrameDraws)
{
    // This is the reference painter. For input, then output, it strokes each history frame from
    // the oldest to the newest and then the current trace. History frame n sits (n + 1) × 8 px
    // above the baseline, with alpha (1 − n / 11) × 0.25 × level. For example, with level 1 the
    // newest frame gets 0.25 and frame 11 gets 0.
    const auto paintLiterally = [] (const WaveformDisplay& d, juce::Graphics& g)
    {
        g.setColour (juce::Colour (0xff3b3b3b));
        g.fillRoundedRectangle (d.getLocalBounds().toFloat(), 4.0f);
        const auto area = d.getTraceArea();

        if (area.isEmpty())
            return;

        const auto amplitude = 0.4f * area.getHeight();
        const auto baseline = area.getY() + 0.7f * area.getHeight();

        const auto pathThrough = [&] (const WaveformDisplay::Points& points, float frameBaseline)
        {
            juce::Path path;

            for (size_t i = 0; i < points.size(); ++i)
            {
                // Point i is spread as i / 127 across the width, so index 127 lands on the area's
                // right edge.
                const auto x = area.getX() + (float) i / 127.0f * area.getWidth();
                const auto y = frameBaseline - amplitude * points[i];

                if (i == 0)
                    path.startNewSubPath (x, y);
                else
                    path.lineTo (x, y);
            }

            return path;
        };

        // The input is stroked first, so the output is drawn over it.
        for (const auto output : { false, true })
        {
            const auto colour = output ? juce::Colour (0xffffca00) : juce::Colour (0x80666666);
            const auto& history = output ? d.outputHistory : d.inputHistory;

            for (auto n = (int) history.size() - 1; n >= 0; --n)
            {
                g.setColour (colour.withMultipliedAlpha ((1.0f - (float) n / 11.0f) * 0.25f * d.level));
                g.strokePath (pathThrough (history[(size_t) n], baseline - (float) (n + 1) * 8.0f), juce::PathStrokeType (1.5f));
            }

            g.setColour (colour);
            g.strokePath (pathThrough (output ? d.currentOutput : d.currentInput, baseline), juce::PathStrokeType (1.5f));
        }
    };

    // A fixed seed makes the noise, and so every pixel, the same on each run.
    juce::Random random (0x3a7);

    for (const auto& [width, height] : { std::pair { 130, 70 }, std::pair { 260, 140 }, std::pair { 180, 95 } })
    {
        WaveformDisplay shown (&processor);
        shown.setSize (width, height);

        // Fourteen loud frames of decaying tones with noise, some beyond full scale.
        for (int frame = 0; frame < 14; ++frame)
        {
            WaveformFrame f;
            f.peak = 0.5f;

            for (size_t i = 0; i < WaveformFrame::numPoints; ++i)
            {
                const auto tone = std::sin ((float) i * 0.2f + (float) frame) * std::exp (-(float) i / 60.0f);
                f.input[i] = 0.8f * tone + 0.1f * (random.nextFloat() - 0.5f);
                // The 1.3 factor pushes some output points past full scale to check that they are
                // drawn as they are.
                f.output[i] = 1.3f * tone + 0.3f * (random.nextFloat() - 0.5f);
            }

            shown.applyFrame (f);
        }

        for (const auto quietTicks : { 0, 3, 11 })
        {
            for (int tick = 0; tick < quietTicks; ++tick)
                shown.applyFrame (std::nullopt);

            // Keep traces to draw while the stack fades.
            if (quietTicks > 0)
                shown.currentOutput = shown.outputHistory.front();

            // The clips are the whole display, its top third and a 7 px strip in the middle, so
            // partial repaints are compared too.
            for (const auto& clip : { shown.getLocalBounds(), juce::Rectangle<int> (0, 0, width, height / 3),
                                      juce::Rectangle<int> (width / 4, height / 2, width / 3, 7) })
            {
                juce::Image actual (juce::Image::ARGB, width, height, true);
                juce::Image expected (juce::Image::ARGB, width, height, true);

                {
                    juce::Graphics g (actual);
                    g.reduceClipRegion (clip);
                    shown.paint (g);
                }

                {
                    juce::Graphics g (expected);
                    g.reduceClipRegion (clip);
                    paintLiterally (shown, g);
                }

                // Every pixel must match in exact ARGB, not within a tolerance.
                for (int y = 0; y < height; ++y)
                    for (int x = 0; x < width; ++x)
                        ASSERT_EQ (actual.getPixelAt (x, y).getARGB(), expected.getPixelAt (x, y).getARGB())
                            << width << " x " << height << ", " << quietTicks << " quiet ticks, clip "
                            << clip.toString() << ": " << x << ", " << y;
            }
        }
    }
}
