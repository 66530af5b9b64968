#include "OverdriveStage.h"

#include "LanePack.h"

namespace
{
// -2 pi and its multiples, as single-precision values.
constexpr float minusTwoPi = -6.2831855f;
constexpr float minusTwoPiTimes500 = -3141.5927734375f;
constexpr float minusTwoPiTimes2000 = -12566.37109375f;
} // namespace

void OverdriveStage::applySampleRate (double newSampleRate)
{
    sampleRate = newSampleRate;

    const auto r = (float) sampleRate;
    presenceLowCoefficient = std::exp (minusTwoPiTimes500 / r);
    presenceHighCoefficient = std::exp (minusTwoPiTimes2000 / r);
    // A corner at 0.4 times the rate for the doubled rate, so the same pole at every rate.
    oversampleCoefficient = std::exp (r * 0.4f * minusTwoPi / (r + r));
    attackCoefficient = std::exp (-1.0f / (r * 0.001f));
    releaseCoefficient = std::exp (-1.0f / (r * 0.05f));
}

bool OverdriveStage::hasFiniteState (int channel) const
{
    const auto& s = channels[(size_t) channel];
    return std::isfinite (s.dcState + s.lowPass1 + s.lowPass2 + s.oversampleState1 + s.oversampleState2
                          + s.previousInput + s.presenceLow + s.presenceHigh + s.envelope);
}

void OverdriveStage::applyAmount (float newAmount)
{
    amount = newAmount;
    gain = amount * 8.0f + 1.0f;
    // The corner falls from 12000 Hz at amount 0 to 3000 Hz at amount 1.
    lowPassCoefficient = std::exp ((12000.0f - amount * amount * 9000.0f) * minusTwoPi / (float) sampleRate);

    wetShare = std::min (1.0f, amount * 10.0f);
    dryShare = 1.0f - wetShare;
    wetScale = 1.0f / (amount * 0.5f + 1.0f);
}

void OverdriveStage::applyAmounts (const float* newAmounts, int numSamples)
{
    const auto rate = (float) sampleRate;
    auto& s = settings;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto a = newAmounts[i];
        s.amount[(size_t) i] = a;
        s.gain[(size_t) i] = a * 8.0f + 1.0f;
        s.lowPass[(size_t) i] = FastMath::expOfNegative ((12000.0f - a * a * 9000.0f) * minusTwoPi / rate);
        s.wetShare[(size_t) i] = std::min (1.0f, a * 10.0f);
        s.dryShare[(size_t) i] = 1.0f - s.wetShare[(size_t) i];
        s.wetScale[(size_t) i] = 1.0f / (a * 0.5f + 1.0f);
    }
}


namespace
{
// One state value of each channel of a run, as one pack, and back.
template <size_t numLanes, typename State>
typename LanePack<numLanes>::Type loadState (State* const (&channels)[numLanes], float State::*member)
{
    float values[2] {};
    const float* lanes[2] { values, values + 1 };

    for (size_t c = 0; c < numLanes; ++c)
        values[c] = channels[c]->*member;

    return LanePack<numLanes>::load (lanes, 0);
}

template <size_t numLanes, typename State>
void storeState (State* const (&channels)[numLanes], float State::*member, typename LanePack<numLanes>::Type value)
{
    for (size_t c = 0; c < numLanes; ++c)
        channels[c]->*member = LanePack<numLanes>::lane (value, c);
}
} // namespace

template <size_t numLanes>
void OverdriveStage::processLanes (const float* const* input, float* const* output, int firstChannel, int numSamples)
{
   #if ! defined(__GNUC__)
    // Without vector types for two lanes, one channel at a time.
    if constexpr (numLanes == 2)
    {
        processLanes<1> (input, output, firstChannel, numSamples);
        processLanes<1> (input + 1, output + 1, firstChannel + 1, numSamples);
    }
    else
   #endif
    {
        if (settingsVary)
            runLanes<numLanes, true> (input, output, firstChannel, numSamples);
        else
            runLanes<numLanes, false> (input, output, firstChannel, numSamples);
    }
}

// Stage by stage over the run: the envelope and the reduced drive (recursive), the shaper
// on both points of every sample (independent, so it vectorises), the filter chain for the
// channels together (recursive), then the wet and dry mix (independent). While the amount
// is steady, its settings are the stage's own values, held in registers for the whole run.
template <size_t numLanes, bool vary>
void OverdriveStage::runLanes (const float* const* input, float* const* output, int firstChannel, int numSamples)
{
    const auto n = (size_t) numSamples;
    const auto& s = settings;
    const auto steadyAmount = amount;
    const auto steadyGain = gain;
    const auto steadyLowPass = lowPassCoefficient;
    const auto steadyWetScale = wetScale;
    const auto steadyWetShare = wetShare;
    const auto steadyDryShare = dryShare;
    ChannelState* state[numLanes];

    for (size_t c = 0; c < (size_t) numLanes; ++c)
        state[c] = &channels[(size_t) firstChannel + c];

    // Envelope and drive reduction: loud passages lower the drive, at most by half.
    {
        using Pack = LanePack<numLanes>;
        const auto attack = Pack::broadcast (attackCoefficient);
        const auto release = Pack::broadcast (releaseCoefficient);
        const auto half = Pack::broadcast (0.5f);
        const auto one = Pack::broadcast (1.0f);
        auto envelope = loadState (state, &ChannelState::envelope);

        for (size_t i = 0; i < n; ++i)
        {
            const auto x = Pack::load (input, i);
            const auto level = Pack::abs (x * (vary ? s.gain[i] : steadyGain));
            const auto pole = Pack::select (level > envelope, attack, release);
            envelope = (envelope - level) * pole + level;
            const auto reduced = one - envelope * 0.3f * (vary ? s.amount[i] : steadyAmount);
            Pack::storeInterleaved (driven.data(), i, Pack::select (half < reduced, reduced, half) * x);
        }

        storeState (state, &ChannelState::envelope, envelope);
    }

    // The shaper at twice the rate: the midpoint between the last input and this one, then
    // this one. Each shaped value enters the first filter pole as (1 - p) times itself.
    const auto p = oversampleCoefficient;
    const auto q = 1.0f - p;

    // The channels' values lie interleaved, so that the filters below take each sample's
    // pack with one load, and a value's predecessor is numLanes places before it.
    {
        const auto* __restrict y = driven.data();
        auto* __restrict mid = shapedMidpoint.data();
        auto* __restrict both = shapedBoth.data();
        auto* __restrict gains = interleavedGains.data();

        if (vary)
            for (size_t i = 0; i < n; ++i)
                for (size_t c = 0; c < (size_t) numLanes; ++c)
                    gains[i * numLanes + c] = s.gain[i];

        const auto gainAt = [&] (size_t j) { return vary ? gains[j] : steadyGain; };

        for (size_t c = 0; c < (size_t) numLanes; ++c)
        {
            const auto first = shape ((y[c] + state[c]->previousInput) * 0.5f * gainAt (c));
            mid[c] = q * first;
            both[c] = q * (first * p + shape (y[c] * gainAt (c)));
            state[c]->previousInput = y[(n - 1) * numLanes + c];
        }

        for (size_t j = numLanes; j < n * numLanes; ++j)
        {
            const auto shapedMid = shape ((y[j] + y[j - numLanes]) * 0.5f * gainAt (j));
            mid[j] = q * shapedMid;
            both[j] = q * (shapedMid * p + shape (y[j] * gainAt (j)));
        }
    }

    // The filters, each a one-pole written as state = pole * state + (1 - pole) * input so
    // that one multiply and one add stand between a sample and the next. The shaper's two
    // poles take both points of a sample in one step each.
    {
        const auto pp = p * p;
        const auto qp = q * p;
        const auto low = presenceLowCoefficient;
        const auto lowRest = 1.0f - low;
        const auto high = presenceHighCoefficient;
        const auto highRest = 1.0f - high;
        const auto dcRest = 1.0f - dcBlockerPole;

        using Pack = LanePack<numLanes>;
        auto s1 = loadState (state, &ChannelState::oversampleState1);
        auto s2 = loadState (state, &ChannelState::oversampleState2);
        auto presenceLow = loadState (state, &ChannelState::presenceLow);
        auto presenceHigh = loadState (state, &ChannelState::presenceHigh);
        auto lowPass1 = loadState (state, &ChannelState::lowPass1);
        auto lowPass2 = loadState (state, &ChannelState::lowPass2);
        auto dc = loadState (state, &ChannelState::dcState);

        for (size_t i = 0; i < n; ++i)
        {
            const auto a = vary ? s.amount[i] : steadyAmount;
            const auto lowBoost = 0.5f * a;
            const auto highBoost = 0.3f * a;
            const auto lp = vary ? s.lowPass[i] : steadyLowPass;
            const auto lpRest = 1.0f - lp;

            const auto s1AtMidpoint = s1 * p + Pack::loadInterleaved (shapedMidpoint.data(), i);
            s1 = s1 * pp + Pack::loadInterleaved (shapedBoth.data(), i);
            s2 = s2 * pp + (s1AtMidpoint * qp + s1 * q);
            const auto u = s2;

            presenceLow = presenceLow * low + u * lowRest;
            const auto u1 = (u - presenceLow) * lowBoost + u;
            presenceHigh = presenceHigh * high + u1 * highRest;
            const auto u2 = (u1 - presenceHigh) * highBoost + u1;

            lowPass1 = lowPass1 * lp + u2 * lpRest;
            lowPass2 = lowPass2 * lp + lowPass1 * lpRest;

            Pack::storeInterleaved (filtered.data(), i, lowPass2 - dc);
            dc = dc * dcBlockerPole + lowPass2 * dcRest;
        }

        storeState (state, &ChannelState::oversampleState1, s1);
        storeState (state, &ChannelState::oversampleState2, s2);
        storeState (state, &ChannelState::presenceLow, presenceLow);
        storeState (state, &ChannelState::presenceHigh, presenceHigh);
        storeState (state, &ChannelState::lowPass1, lowPass1);
        storeState (state, &ChannelState::lowPass2, lowPass2);
        storeState (state, &ChannelState::dcState, dc);
    }

    // Wet and dry: at amount 0 exactly the input.
    for (size_t c = 0; c < (size_t) numLanes; ++c)
    {
        const auto* __restrict x = input[c];
        const auto* __restrict h = filtered.data() + c;
        auto* __restrict out = output[c];

        if (vary)
            for (size_t i = 0; i < n; ++i)
                out[i] = s.wetScale[i] * h[i * numLanes] * s.wetShare[i] + s.dryShare[i] * x[i];
        else
            for (size_t i = 0; i < n; ++i)
                out[i] = steadyWetScale * h[i * numLanes] * steadyWetShare + steadyDryShare * x[i];
    }
}

template class StageBase<OverdriveStage>;
