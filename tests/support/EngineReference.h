/*
 * Reference model of a four-stage engine: an overdrive, a distortion, a bitcrusher and a ring
 * modulator each turn the same dry sample into their own output, and Engine blends the four by
 * weights taken from the drive knob. The knob goes through DriveRamp, whose ramped value sets both
 * the blend weights and each stage's amount. Every stage keeps one state entry per channel, so
 * prepare must run with the channel count before process, and prepare stores the rate that
 * setAmount and the coefficients read.
 */
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

// The engine written once more, plainly from its formulas, for the tests to hold the real
// one to: the members as the data model lists them (one vector per state), every constant
// as the single-precision value it is stored as, every expression in its written order, the
// library's atan, sin, cos and exp, and whatever depends on the amount or the weights
// (reciprocals, wet and dry shares, the weight sum) worked out again on every sample.
// Nothing here is shared with the production code, so a drift on either side shows.
namespace EngineReference
{
// How far the engine's output may lie from this model's at any sample, absolute, for
// signals within +-1. The engine runs stage by stage over arrays, with its filters
// rearranged for speed and polynomial stand-ins for atan, sin, cos and exp, so its
// rounding differs from the formulas' by a few units in the last place: far below what
// anyone hears, far above what a slip in a formula leaves.
constexpr float tolerance = 1.0e-5f;

// Overdrive stage: envelope-driven gain reduction, a shaper run twice per sample, two presence
// filters, two cascaded low-pass poles and a DC blocker, mixed with the dry input by the amount.
struct Overdrive
{
    float amount = 0.0f;
    float gain = 1.0f;
    double sampleRate = 44100.0;
    std::vector<float> dcState, lowPass1, lowPass2;
    float lowPassCoefficient = 0.0f;
    std::vector<float> oversampleState1, oversampleState2, previousInput;
    float oversampleCoefficient = 0.0f;
    std::vector<float> presenceLow;
    float presenceLowCoefficient = 0.0f;
    std::vector<float> presenceHigh;
    float presenceHighCoefficient = 0.0f;
    std::vector<float> envelope;
    float attackCoefficient = 0.0f;
    float releaseCoefficient = 0.0f;

    // Lists the nine per-channel state vectors so prepare and reset treat them alike; a state
    // vector left out of this list is neither sized nor cleared.
    std::array<std::vector<float>*, 9> states()
    {
        return { &dcState, &lowPass1, &lowPass2, &oversampleState1, &oversampleState2,
                 &previousInput, &presenceLow, &presenceHigh, &envelope };
    }

    void prepare (double rate, int numChannels)
    {
        sampleRate = rate;

        for (auto* state : states())
            state->resize ((size_t) numChannels, 0.0f);

        // Only the coefficients that depend on the rate alone are set here; lowPassCoefficient
        // also depends on the amount and is set by setAmount, which reads sampleRate and so must
        // be called again after a rate change.
        const auto r = (float) rate;
        presenceLowCoefficient = std::exp (-3141.5927734375f / r);
        presenceHighCoefficient = std::exp (-12566.37109375f / r);
        oversampleCoefficient = std::exp (r * 0.4000000059604645f * -6.2831854820251465f / (r + r));
        attackCoefficient = std::exp (-1.0f / (r * 0.0010000000474974513f));
        releaseCoefficient = std::exp (-1.0f / (r * 0.05000000074505806f));
        reset();
    }

    void reset()
    {
        for (auto* state : states())
            std::fill (state->begin(), state->end(), 0.0f);
    }

    void setAmount (float a)
    {
        amount = a;
        // Gain runs from 1 at amount 0 to 9 at amount 1, e.g. 5 at 0.5.
        gain = a * 8.0f + 1.0f;
        // The frequency term falls from 12000 at amount 0 to 3000 at amount 1 (6750 at 0.5); a
        // smaller term gives a coefficient nearer 1, so more smoothing.
        lowPassCoefficient = std::exp ((12000.0f - a * a * 9000.0f) * -6.2831854820251465f / (float) sampleRate);
    }

    // Chains soft saturation steps: a v/(|v|/2+1) limiter, a signed square boost, a second limiter
    // and a final atan, which keeps the result bounded for any input.
    static float shape (float v)
    {
        auto w = v / (std::abs (v) * 0.5f + 1.0f);
        w = std::abs (w) * w * 0.30000001192092896f + w;
        w = w / (std::abs (w) * 0.30000001192092896f + 1.0f);
        return std::atan ((std::abs (w) * w * 0.15000000596046448f + w) * 1.5f) * 0.6366197466850281f;
    }

    // Shapes two points per input sample, first the midpoint of the previous and current input and
    // then the current one, both with the gain, feeding each through two cascaded one-pole
    // smoothers; only the value after the second point is returned.
    float processOversampled (float y, size_t ch)
    {
        const auto p = oversampleCoefficient;
        auto& s1 = oversampleState1[ch];
        auto& s2 = oversampleState2[ch];

        const auto m = (y + previousInput[ch]) * 0.5f * gain;

        for (const auto s : { shape (m), shape (y * gain) })
        {
            s1 = (s1 - s) * p + s;
            s2 = (s2 - s1) * p + s1;
        }

        previousInput[ch] = y;
        return s2;
    }

    float process (float x, size_t ch)
    {
        const auto a = amount;

        // Envelope follower on the gained level: the attack pole applies while the level is above
        // the envelope, the release pole while it is below, each step moving e toward level by 1
        // minus the pole.
        const auto level = std::abs (x * gain);
        auto& e = envelope[ch];
        const auto pole = level > e ? attackCoefficient : releaseCoefficient;
        e = (e - level) * pole + level;

        // Gain reduction grows with envelope and amount but never goes below 0.5; e.g. e = 1 and a
        // = 1 give 1 - 0.3 = 0.7.
        const auto g = std::max (0.5f, 1.0f - e * 0.30000001192092896f * a);
        const auto y = g * x;

        const auto u = processOversampled (y, ch);

        // Each presence stage subtracts a one-pole low-passed copy to get the part above it and
        // adds a share of that back, 0.5·a here and 0.3·a in the second, so at amount 0 both pass
        // u unchanged.
        auto& q = presenceLow[ch];
        q = (q - u) * presenceLowCoefficient + u;
        const auto u1 = (u - q) * 0.5f * a + u;
        auto& r = presenceHigh[ch];
        r = (r - u1) * presenceHighCoefficient + u1;
        const auto u2 = (u1 - r) * 0.30000001192092896f * a + u1;

        const auto c = lowPassCoefficient;
        auto& l1 = lowPass1[ch];
        l1 = (l1 - u2) * c + u2;
        auto& l2 = lowPass2[ch];
        l2 = (l2 - l1) * c + l1;

        const auto h = l2 - dcState[ch];
        // This equals dcState + 0.005·h, so the tracked level moves half a percent toward l2 each
        // sample and h keeps only what changes faster.
        dcState[ch] = l2 - h * 0.9950000047683716f;

        // t is the wet share, full from amount 0.1 up; at amount 0 the stage returns x exactly,
        // and the wet part is scaled by 1/(0.5a+1), e.g. 2/3 at amount 1.
        const auto t = std::min (1.0f, a * 10.0f);
        return (1.0f / (a * 0.5f + 1.0f)) * h * t + (1.0f - t) * x;
    }
};

// Distortion stage: a gained clipper with an asymmetric soft knee, one one-pole low-pass and an
// output scale that falls with the amount.
struct Distortion
{
    float amount = 0.0f;
    float threshold = 0.800000011920929f;
    float gain = 1.0f;
    std::vector<float> lowPass;
    float lowPassCoefficient = 0.3f;

    void prepare (double rate, int numChannels)
    {
        lowPass.resize ((size_t) numChannels, 0.0f);
        lowPassCoefficient = 1.0f - std::exp (-15707.9638671875f / (float) rate);
        reset();
    }

    void reset() { std::fill (lowPass.begin(), lowPass.end(), 0.0f); }

    void setAmount (float b)
    {
        amount = b;
        // Gain runs from 1 to 32 and threshold from 0.8 down to 0.2 as b goes from 0 to 1; e.g. b
        // = 0.5 gives gain 16.5 and threshold 0.5.
        gain = b * 31.0f + 1.0f;
        threshold = 0.800000011920929f - b * 0.6000000238418579f;
    }

    // Overshoot above t, or below the negative knee at -0.9t, is kept at one tenth; e.g. t = 0.5
    // and v = 1.5 give 0.6, and v = -1 gives -0.45 - 0.055 = -0.505.
    float clip (float v) const
    {
        const auto t = threshold;

        if (v > t)
            return t + (v - t) * 0.10000000149011612f;

        const auto k = -t * 0.8999999761581421f;

        if (v < k)
            return k + (v - k) * 0.10000000149011612f;

        return v;
    }

    float process (float x, size_t ch)
    {
        const auto v = clip (x * gain);
        // This coefficient is the step toward the new value, not the pole form that Overdrive's
        // filters use.
        lowPass[ch] = (v - lowPass[ch]) * lowPassCoefficient + lowPass[ch];
        return (1.0f / (amount * 2.0f + 1.0f)) * lowPass[ch];
    }
};

// Bitcrush stage: a sample-and-hold that keeps each taken input for holdSamples samples, then
// rounding to a grid of 1/levels.
struct Bitcrush
{
    double sampleRate = 44100.0;
    float amount = 0.0f;
    int holdSamples = 1;
    int bits = 16;
    float levels = 65536.0f;
    std::vector<float> held;
    std::vector<int> counter;

    void prepare (double rate, int numChannels)
    {
        sampleRate = rate;
        held.resize ((size_t) numChannels, 0.0f);
        counter.resize ((size_t) numChannels, 0);
        // setAmount is rerun because holdSamples scales with the rate.
        setAmount (amount);
        reset();
    }

    void reset()
    {
        std::fill (held.begin(), held.end(), 0.0f);
        std::fill (counter.begin(), counter.end(), 0);
    }

    void setAmount (float a)
    {
        amount = a;
        // Hold length grows with amount and with the rate relative to 44100: amount 1 gives 32
        // samples at 44100 and 63 at 88200; amount 0 gives 1.
        holdSamples = (int) std::trunc ((float) (sampleRate / 44100.0) * 31.0f * a) + 1;
        // Bit depth drops from 16 to 4 at amount 1; the floor of 2 binds only for amounts of 1.25
        // and above.
        bits = std::max (2, 16 - (int) std::trunc (a * 12.0f));
        levels = std::pow (2.0f, (float) bits);
    }

    float process (float x, size_t ch)
    {
        // The counter is bumped before the test, so after a reset with holdSamples 32 the first 31
        // outputs come from the cleared held value 0; with holdSamples 1 every sample is taken.
        counter[ch] += 1;

        if (counter[ch] >= holdSamples)
        {
            counter[ch] = 0;
            held[ch] = x;
        }

        // E.g. at 4 bits the grid is 1/16, and 0.3 becomes 5/16.
        return std::round (held[ch] * levels) / levels;
    }
};

// Ring modulator: multiplies the input by a sine whose phase is kept in cycles per channel; the
// amount maps to 50 Hz at 0 up to 300 Hz at 1.
struct RingMod
{
    float frequency = 440.0f;
    double sampleRate = 44100.0;
    std::vector<double> phase;

    void prepare (double rate, int numChannels)
    {
        sampleRate = rate;
        phase.resize ((size_t) numChannels, 0.0);
        reset();
    }

    void reset() { std::fill (phase.begin(), phase.end(), 0.0); }

    void setAmount (float v) { frequency = v * 250.0f + 50.0f; }

    float process (float x, size_t ch)
    {
        // The sine uses the phase before the advance, so the first sample after a reset is
        // multiplied by 0.
        const auto s = std::sin (phase[ch] * 6.283185307179586);
        phase[ch] += (double) frequency / sampleRate;

        // One subtraction keeps the phase in [0, 1) as long as each step, frequency over rate,
        // stays below 1.
        if (phase[ch] >= 1.0)
            phase[ch] -= 1.0;

        return (float) s * x;
    }
};

// The knob's linear 50 ms ramp, step by step as described, not through juce::SmoothedValue.
struct DriveRamp
{
    float current = 0.0f;
    float target = 0.0f;
    int countdown = 0;
    float step = 0.0f;
    int stepsToTarget = 0;

    void reset (double rate)
    {
        // Ramp length in samples, e.g. 2205 at 44100 and 2400 at 48000; reset also ends a ramp in
        // flight by jumping to the target.
        stepsToTarget = (int) std::floor (rate * 0.05);
        current = target;
        countdown = 0;
    }

    void setTarget (float value)
    {
        // An unchanged target leaves a running ramp alone instead of restarting it.
        if (value == target)
            return;

        target = value;

        if (stepsToTarget > 0)
        {
            countdown = stepsToTarget;
            // The step is taken from current, so a new target mid-ramp starts from where the ramp
            // is and still takes the full length.
            step = (target - current) / (float) countdown;
        }
        else
        {
            // Rates under 20 give no ramp samples, so the value jumps.
            current = target;
            countdown = 0;
        }
    }

    float next()
    {
        if (countdown == 0)
            return target;

        --countdown;
        // The last step returns target itself, so rounding in the summed steps cannot leave the
        // ramp off its goal.
        current = countdown > 0 ? current + step : target;
        return current;
    }
};

struct Engine
{
    static constexpr std::array<float, 4> centres { 0.125f, 0.375f, 0.625f, 0.875f };

    Overdrive overdrive;
    Distortion distortion;
    Bitcrush bitcrush;
    RingMod ringMod;
    std::array<float, 4> weights {};
    DriveRamp drive;
    double sampleRate = 44100.0;
    int numChannels = 0;

    void prepare (double rate, int channels)
    {
        sampleRate = rate;
        numChannels = channels;
        overdrive.prepare (rate, channels);
        distortion.prepare (rate, channels);
        bitcrush.prepare (rate, channels);
        ringMod.prepare (rate, channels);
        drive.reset (sampleRate);
    }

    void reset()
    {
        overdrive.reset();
        distortion.reset();
        bitcrush.reset();
        ringMod.reset();
        drive.reset (sampleRate);
    }

    void setDrive (float knob) { drive.setTarget (knob); }

    static float stageWeight (float x, float centre, float width)
    {
        const auto d = std::abs (x - centre);
        // E.g. m = 0.5: centres 0.375 and 0.625 lie 0.125 away and get about 0.85 each, while
        // 0.125 and 0.875 lie 0.375 away, beyond the width, and get 0.
        return d > width ? 0.0f : std::cos (d / width * 1.5707963705062866f);
    }

    void updateStages (float m)
    {
        for (size_t i = 0; i < 4; ++i)
            weights[i] = stageWeight (m, centres[i], 0.3499999940395355f);

        // Each amount rises over its own part of the knob: overdrive reaches 1 at m = 0.5,
        // distortion runs over 0.25 to 0.75, bitcrush over 0.5 to 1 and the ring modulator over
        // 0.75 to 1; e.g. m = 0.5 gives 1, 0.5, 0 and 0.
        overdrive.setAmount (std::min (1.0f, 2.0f * m));
        distortion.setAmount (std::clamp (2.0f * (m - 0.25f), 0.0f, 1.0f));
        bitcrush.setAmount (std::max (0.0f, 2.0f * (m - 0.5f)));
        ringMod.setAmount (std::max (0.0f, 4.0f * (m - 0.75f)));
    }

    void process (juce::AudioBuffer<float>& buffer)
    {
        // Channels beyond the prepared count keep their input, as no state exists for them.
        const auto numProcessed = (size_t) std::min (buffer.getNumChannels(), numChannels);

        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            // next is called once per sample, not per channel, so every channel sees the same ramp
            // value.
            const auto m = drive.next();

            // Stage settings are recomputed on each buffer's first sample and while the ramp has
            // steps left; otherwise the last values stand.
            if (i == 0 || drive.countdown > 0)
                updateStages (m);

            for (size_t ch = 0; ch < numProcessed; ++ch)
            {
                auto* sample = buffer.getWritePointer ((int) ch, i);
                const auto x = *sample;

                // All four stages read the same dry x and advance their state every sample, even
                // at weight 0.
                const auto a = overdrive.process (x, ch);
                const auto b = distortion.process (x, ch);
                const auto c = bitcrush.process (x, ch);
                const auto d = ringMod.process (x, ch);

                const auto [wA, wB, wC, wD] = weights;
                const auto s = wA + wB + wC + wD;
                auto y = wA * a + wB * b + wC * c + wD * d;

                // Dividing by the weight sum normalises the blend, e.g. an even overdrive and
                // distortion mix at m = 0.5; with all weights 0, y stays 0.
                if (s > 0.0f)
                    y = y / s;

                *sample = y;
            }
        }
    }
};
} // namespace EngineReference
