#pragma once

#include <array>
#include <atomic>
#include <optional>

// One snapshot of an audio block for the editor: channel 0 before and after processing,
// reduced to 128 points each, and the input's peak.
struct WaveformFrame
{
    static constexpr int numPoints = 128;

    std::array<float, numPoints> input {};
    std::array<float, numPoints> output {};
    float peak = 0.0f;
};

// Reduces a block to the display's 128 points by picking samples, without averaging:
// short blocks repeat samples, long ones skip them. An empty block gives zeros.
void downsampleForDisplay (const float* source, int numSamples, std::array<float, WaveformFrame::numPoints>& destination);

// Hands one frame per block from the audio thread to the message thread. Each side owns
// one slot, the third is parked in an atomic word with a flag for "not yet taken";
// ownership changes only by one atomic exchange, so neither side ever waits.
class WaveformTripleBuffer
{
public:
    WaveformTripleBuffer() = default;

    // Writer side (audio thread): fill the frame, then publish it.
    WaveformFrame& getWriterFrame() noexcept { return slots[(size_t) writerIndex]; }
    void publish() noexcept;

    // Reader side (message thread): a copy of the newest frame, or nothing when no new
    // frame has come since the last take.
    std::optional<WaveformFrame> take();

private:
    static constexpr int indexMask = 3;
    static constexpr int freshFlag = 4;

    std::array<WaveformFrame, 3> slots {};
    int writerIndex = 0;
    int readerIndex = 1;
    std::atomic<int> shared { 2 };
};
