#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "TestEnvironment.h"
#include "WaveformTripleBuffer.h"

namespace
{
std::vector<float> ramp (int numSamples)
{
    std::vector<float> samples ((size_t) numSamples);

    for (int i = 0; i < numSamples; ++i)
        samples[(size_t) i] = (float) i;

    return samples;
}

// Point i shows sample floor (i * n / 128): short blocks repeat samples, long ones skip.
TEST (DownsampleForDisplay, PicksSamplesAcrossTheBlock)
{
    const struct
    {
        int numSamples;
        std::vector<std::pair<int, float>> points; // point index -> sample index shown
    } cases[] {
        { 1, { { 0, 0.0f }, { 127, 0.0f } } },
        { 64, { { 0, 0.0f }, { 1, 0.0f }, { 2, 1.0f }, { 3, 1.0f }, { 126, 63.0f }, { 127, 63.0f } } },
        { 128, { { 0, 0.0f }, { 1, 1.0f }, { 77, 77.0f }, { 127, 127.0f } } },
        { 200, { { 1, 1.0f }, { 2, 3.0f }, { 127, 198.0f } } },
        { 512, { { 0, 0.0f }, { 1, 4.0f }, { 2, 8.0f }, { 127, 508.0f } } },
    };

    for (const auto& c : cases)
    {
        const auto source = ramp (c.numSamples);
        std::array<float, WaveformFrame::numPoints> destination;
        destination.fill (-1.0f);
        downsampleForDisplay (source.data(), c.numSamples, destination);

        for (const auto& [point, sample] : c.points)
            EXPECT_EQ (destination[(size_t) point], sample) << c.numSamples << " samples, point " << point;

        for (int i = 0; i < WaveformFrame::numPoints; ++i)
            EXPECT_EQ (destination[(size_t) i], (float) (i * c.numSamples / 128)) << c.numSamples << " samples, point " << i;
    }
}

TEST (DownsampleForDisplay, AnEmptyBlockGivesZeros)
{
    std::array<float, WaveformFrame::numPoints> destination;
    destination.fill (5.0f);
    downsampleForDisplay (nullptr, 0, destination);

    for (const auto value : destination)
        EXPECT_EQ (value, 0.0f);
}

void fillFrame (WaveformFrame& frame, float value)
{
    frame.input.fill (value);
    frame.output.fill (-value);
    frame.peak = value;
}

TEST (WaveformTripleBuffer, ReaderGetsOnlyTheNewestFrameOnce)
{
    WaveformTripleBuffer buffer;
    EXPECT_FALSE (buffer.take().has_value());

    fillFrame (buffer.getWriterFrame(), 1.0f);
    buffer.publish();
    fillFrame (buffer.getWriterFrame(), 2.0f);
    buffer.publish();

    const auto taken = buffer.take();
    ASSERT_TRUE (taken.has_value());
    EXPECT_EQ (taken->peak, 2.0f);
    EXPECT_EQ (taken->input.front(), 2.0f);
    EXPECT_EQ (taken->output.back(), -2.0f);

    EXPECT_FALSE (buffer.take().has_value());

    // The writer never gets the slot the reader holds.
    fillFrame (buffer.getWriterFrame(), 3.0f);
    buffer.publish();
    fillFrame (buffer.getWriterFrame(), 4.0f);
    EXPECT_EQ (buffer.take()->peak, 3.0f);
    buffer.publish();
    EXPECT_EQ (buffer.take()->peak, 4.0f);
}

// A writer thread publishes numbered frames while a reader takes them, until the reader has
// taken a thousand: every frame the reader sees is whole, newer than the one before, and the
// last publish is what remains. The writer goes on for as long as the reader needs, so how
// the threads happen to be scheduled changes only how long this takes; it stays at most a
// thousand frames ahead of the reader, so that the numbers stay exact as floats.
TEST (WaveformTripleBuffer, HandsOverWholeFramesBetweenThreads)
{
    constexpr int framesToTake = 1000;
    constexpr int maxFramesAhead = 1000;
    WaveformTripleBuffer buffer;
    std::atomic<int> lastTaken { 0 }, lastPublished { 0 };
    std::atomic<bool> stop { false };

    std::thread writer ([&]
    {
        for (int n = 1; ! stop;)
        {
            if (n > lastTaken + maxFramesAhead)
            {
                std::this_thread::yield();
                continue;
            }

            fillFrame (buffer.getWriterFrame(), (float) n);
            buffer.publish();
            lastPublished = n++;
        }
    });

    float last = 0.0f;
    int numTaken = 0;
    bool wholeFrames = true;

    auto takeAndCheck = [&]
    {
        const auto frame = buffer.take();

        if (! frame.has_value())
            return false;

        for (size_t i = 0; i < frame->input.size(); ++i)
            wholeFrames = wholeFrames && frame->input[i] == frame->peak && frame->output[i] == -frame->peak;

        EXPECT_GT (frame->peak, last);
        last = frame->peak;
        lastTaken = (int) last;
        ++numTaken;
        return true;
    };

    const auto deadline = std::chrono::steady_clock::now()
                        + std::chrono::milliseconds (TestEnvironment::generousTimeoutMilliseconds);

    while (numTaken < framesToTake && std::chrono::steady_clock::now() < deadline)
        if (! takeAndCheck())
            std::this_thread::yield();

    stop = true;
    writer.join();
    takeAndCheck();

    EXPECT_TRUE (wholeFrames);
    EXPECT_GE (numTaken, framesToTake);
    EXPECT_EQ (last, (float) lastPublished);
}
} // namespace
