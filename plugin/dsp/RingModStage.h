#pragma once

#include <cmath>
#include <vector>

// The fourth stage: multiplication with a sine carrier between 50 and 300 Hz. The phase
// and the sine are double precision, so the carrier stays clean over long runs.
class RingModStage
{
public:
    RingModStage() = default;

    void prepare (double newSampleRate, int numChannels);
    void reset();
    void setAmount (float newAmount);

    inline float process (float x, int channel);

    float getFrequency() const noexcept { return frequency; }

private:
    static constexpr double twoPi = 6.283185307179586;

    float frequency = 440.0f;
    double sampleRate = 44100.0;
    std::vector<double> phase;
};

// Defined here so that the engine's per-sample loop can inline it.
inline float RingModStage::process (float x, int channel)
{
    auto& p = phase[(size_t) channel];
    const auto s = std::sin (p * twoPi);

    p += (double) frequency / sampleRate;

    if (p >= 1.0)
        p -= 1.0;

    return (float) s * x;
}
