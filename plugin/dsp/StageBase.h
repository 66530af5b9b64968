#pragma once

#include <algorithm>

#include "StageBlock.h"

// What every stage does the same way: its amount, steady for a run or one per sample, its
// per-channel state sized and cleared, and its runs through StageBlock. A stage derives
// from StageBase<itself>, makes it a friend and brings only its own formulas:
//   - ChannelState (everything one channel remembers, zero when cleared) and channels;
//   - applySampleRate (rate): its coefficients for a new sample rate;
//   - applyAmount (amount): its settings for one amount, kept as its own members;
//   - applyAmounts (amounts, numSamples): its settings for each sample of the next run;
//   - processLanes<numLanes> (input, output, firstChannel, numSamples): a run of one or two
//     channels, with the settings per sample where settingsVary says so.
//
// The members are defined below but not inline: each stage's file instantiates its base
// (template class StageBase<...>;) beside its loops, so that StageBlock's wider copies
// compile those loops in, and its header declares that instantiation extern, so that no
// other file makes a copy of its own without them.
template <typename Stage>
class StageBase
{
public:
    // Sizes the per-channel state for numChannels, works out the coefficients for the rate
    // and clears every channel.
    void prepare (double newSampleRate, int numChannels);

    // Clears every channel's state; the settings stay.
    void reset();

    // Clears one channel's state, as after a non-finite input.
    void resetChannel (int channel);

    // One amount for every sample from the next run on.
    void setAmount (float newAmount);

    // One amount per sample of the next run (at most StageBlock::maxLength), as while the
    // knob moves; the last one is the stage's amount afterwards.
    void setAmounts (const float* newAmounts, int numSamples);

    // Runs numSamples (at most StageBlock::maxLength) of one or two channels, the first of
    // them firstChannel, from input into output (separate arrays).
    void process (const float* const* input, float* const* output, int firstChannel, int numChannels, int numSamples,
                  StageBlock::VectorPath path);

    // One sample of one channel, through the same code on the baseline path.
    float process (float x, int channel);

protected:
    StageBase() = default;

    // Whether the next run takes its settings per sample (setAmounts) or the stage's own
    // (setAmount).
    bool settingsVary = false;

private:
    friend struct StageBlock;

    void processChannels (const float* const* input, float* const* output, int firstChannel, int numChannels,
                          int numSamples);

    Stage& self() noexcept { return static_cast<Stage&> (*this); }
};

template <typename Stage>
void StageBase<Stage>::prepare (double newSampleRate, int numChannels)
{
    self().channels.resize ((size_t) std::max (0, numChannels));
    self().applySampleRate (newSampleRate);
    reset();
}

template <typename Stage>
void StageBase<Stage>::reset()
{
    auto& channels = self().channels;
    std::fill (channels.begin(), channels.end(), typename Stage::ChannelState {});
}

template <typename Stage>
void StageBase<Stage>::resetChannel (int channel)
{
    self().channels[(size_t) channel] = {};
}

template <typename Stage>
void StageBase<Stage>::setAmount (float newAmount)
{
    self().applyAmount (newAmount);
    settingsVary = false;
}

template <typename Stage>
void StageBase<Stage>::setAmounts (const float* newAmounts, int numSamples)
{
    self().applyAmounts (newAmounts, numSamples);
    self().applyAmount (newAmounts[numSamples - 1]);
    settingsVary = true;
}

template <typename Stage>
void StageBase<Stage>::process (const float* const* input, float* const* output, int firstChannel, int numChannels,
                                int numSamples, StageBlock::VectorPath path)
{
    StageBlock::run (self(), input, output, firstChannel, numChannels, numSamples, path);
}

template <typename Stage>
float StageBase<Stage>::process (float x, int channel)
{
    const float* input[] { &x };
    float y = 0.0f;
    float* output[] { &y };
    process (input, output, channel, 1, 1, StageBlock::VectorPath::baseline);
    return y;
}

template <typename Stage>
void StageBase<Stage>::processChannels (const float* const* input, float* const* output, int firstChannel,
                                        int numChannels, int numSamples)
{
    if (numChannels == 2)
        self().template processLanes<2> (input, output, firstChannel, numSamples);
    else
        self().template processLanes<1> (input, output, firstChannel, numSamples);
}
