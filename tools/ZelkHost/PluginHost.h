#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Loads a VST3 plug-in from its bundle path through JUCE's VST3 hosting and drives it.
class PluginHost
{
public:
    PluginHost() = default;

    bool load (const juce::File& bundle, double sampleRate, int blockSize, juce::String& error);

    const juce::PluginDescription& getDescription() const { return description; }
    juce::AudioPluginInstance& getInstance() { return *instance; }

    // Deletes the plug-in instance, as a host does when it closes a project.
    void unload() { instance.reset(); }

    juce::var describe (const juce::StringArray& valuesToShow, const juce::StringArray& textsToParse);
    juce::var describeLayouts();

    juce::AudioProcessorParameter* findParameter (int index = 0);

    bool saveState (const juce::File& file);
    bool loadState (const juce::File& file);

    struct RenderOptions
    {
        double sampleRate = 44100.0;
        int blockSize = 512;
        int numChannels = 2;
        std::map<int, float> knobSchedule; // block index -> knob value set before that block
    };

    // What the last render's processing calls did on the thread that made them.
    struct RenderCounts
    {
        int blocks = 0;
        std::uint64_t allocations = 0;
    };

    const RenderCounts& getRenderCounts() const { return renderCounts; }

    bool render (const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output,
                 const RenderOptions& options, juce::String& error);

private:
    juce::VST3PluginFormat format;
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    RenderCounts renderCounts;
};
