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
};
