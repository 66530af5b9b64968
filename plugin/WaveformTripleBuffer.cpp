#include "WaveformTripleBuffer.h"

#include <algorithm>
#include <cstdint>

void downsampleForDisplay (const float* source, int numSamples, std::array<float, WaveformFrame::numPoints>& destination)
{
    if (numSamples <= 0)
    {
        destination.fill (0.0f);
        return;
    }

    // 64-bit product, so that even a huge block cannot overflow the index.
    for (int i = 0; i < WaveformFrame::numPoints; ++i)
        destination[(size_t) i] = source[std::min ((std::int64_t) numSamples - 1,
                                                   ((std::int64_t) i * numSamples) / WaveformFrame::numPoints)];
}

void WaveformTripleBuffer::publish() noexcept
{
    // Takes back the slot the reader last returned, or the frame published before when
    // the reader took nothing since, which is then overwritten.
    const auto old = shared.exchange (writerIndex | freshFlag);
    writerIndex = old & indexMask;
}

std::optional<WaveformFrame> WaveformTripleBuffer::take()
{
    if ((shared.load() & freshFlag) == 0)
        return std::nullopt;

    const auto old = shared.exchange (readerIndex);
    readerIndex = old & indexMask;
    return slots[(size_t) readerIndex];
}
