#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "Core/Timer.h"
#include "Update/UpdateQuery.h"
#include "WaveformTripleBuffer.h"
#include "dsp/DistortionEngine.h"

// The plug-in: its buses, the one parameter "grel", the host state, the distortion engine
// with the waveform hand-off to the editor, the settings file shared with the editor and
// the update client, and the timer that starts the update check two seconds after creation.
class AudioProcessor : public juce::AudioProcessor
{
public:
    AudioProcessor();

    // Checks for updates with other options than the product's own (a test server, say).
    explicit AudioProcessor (const UpdateQuery::Options& updateOptions);
    ~AudioProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
    static juce::String parameterValueToText (float value, int maximumStringLength);
    static float parameterTextToValue (const juce::String& text);
    static juce::PropertiesFile::Options getSettingsOptions();
    static UpdateQuery::Options getUpdateQueryOptions();

    // Stores one settings value without losing keys that other instances wrote.
    void storeSetting (const juce::String& key, const juce::var& value);

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    // The element of a state block in JUCE's binary form, or none when the block is not one
    // or its text does not pass the checks for XML from outside.
    static std::unique_ptr<juce::XmlElement> readStateBlock (const void* data, int sizeInBytes);

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void checkForUpdates();
    void onUpdatesAvailable();

    juce::ApplicationProperties appProperties;
    juce::AudioProcessorValueTreeState parameters;
    DistortionEngine engine;
    WaveformTripleBuffer waveformBuffer;
    UpdateQuery updateQuery;
    Timer updateCheckTimer;

private:
    // The knob's atomic value, looked up once: the audio thread reads it every block.
    std::atomic<float>& knobValue;

    // False after a prepare with a sample rate the engine cannot run at.
    bool engineReady = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioProcessor)
};
