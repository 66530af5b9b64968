#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

#include "BitcrushStage.h"
#include "DistortionStage.h"
#include "OverdriveStage.h"
#include "RingModStage.h"

// Turns the one knob value into sound: every sample runs through all four stages, whose
// outputs are mixed with weights that cross-fade from one stage to the next while the
// same knob value raises each stage's intensity. The knob is smoothed over 50 ms.
//
// A block is processed in runs of up to StageBlock::maxLength samples: first the knob and
// every stage's settings for each sample of the run, then each stage over the whole run for
// two channels at a time, then the weighted mix.
class DistortionEngine
{
public:
    DistortionEngine() = default;

    void prepare (double newSampleRate, int newNumChannels);
    void reset();
    void setDrive (float knobValue);
    void process (juce::AudioBuffer<float>& buffer);

    void updateStages (float knobValue);
    static float stageWeight (float x, float centre, float width);

    // The stages' loops use the widest vectors the processor has; this chooses a narrower
    // path instead, or back (the baseline one runs everywhere, so it must stay tested on
    // machines with wider vectors too). A path the processor lacks falls back to the widest
    // one it has.
    void setVectorPath (StageBlock::VectorPath newPath) noexcept { vectorPath = StageBlock::available (newPath); }

    StageBlock::VectorPath getVectorPath() const noexcept       { return vectorPath; }

    const OverdriveStage& getOverdrive() const noexcept         { return overdrive; }
    const DistortionStage& getDistortion() const noexcept       { return distortion; }
    const BitcrushStage& getBitcrush() const noexcept           { return bitcrush; }
    const RingModStage& getRingMod() const noexcept             { return ringMod; }
    const std::array<float, 4>& getWeights() const noexcept     { return weights; }
    const juce::SmoothedValue<float>& getDrive() const noexcept { return drive; }
    double getSampleRate() const noexcept                       { return sampleRate; }
    int getNumChannels() const noexcept                         { return numChannels; }

private:
    void resetDriveRamp();
    void prepareRun (bool blockStart, int numSamples);
    void updateStagesPerSample (int numSamples);
    void mix (float* const* channels, int numChannelsInGroup, int numSamples);
    void recoverFromNonFiniteState (int numChannelsProcessed);

    OverdriveStage overdrive;
    DistortionStage distortion;
    BitcrushStage bitcrush;
    RingModStage ringMod;
    std::array<float, 4> weights {};
    juce::SmoothedValue<float> drive;
    double sampleRate = 44100.0;
    int numChannels = 0;

    // The sum of the weights, worked out with them rather than on every sample; valid
    // because the weights change only through updateStages.
    float weightSum = 0.0f;

    StageBlock::VectorPath vectorPath = StageBlock::fastestPath();

    // The knob value whose settings apply, carried from run to run, and for the run at hand:
    // that value at each sample, each stage's share of it and the weights with their sum.
    float settingsKnob = 0.0f;

    // The knob value that updateStages last gave every stage as one steady setting, while
    // no run with settings per sample has followed; such a run sets nothing per sample
    // for the mix, which takes the weights themselves.
    float appliedKnob = 0.0f;
    bool settingsApplied = false;
    bool runVaries = false;
    StageBlock::Run knobs, overdriveAmounts, distortionAmounts, bitcrushAmounts, ringModAmounts;
    std::array<StageBlock::Run, 4> sampleWeights;
    StageBlock::Run sampleWeightSums;

    // Each stage's output for up to two channels of a run.
    std::array<StageBlock::Run, 2> stageOutputs[4];
};
