#include "CostTable.h"

#include <algorithm>
#include <ctime>

#include "DrumLoop.h"

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int numChannels = 2;

double threadSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + (double) now.tv_nsec * 1.0e-9;
}

// One row of the table: one plug-in, or several in series.
struct Configuration
{
    juce::String name;
    std::vector<std::unique_ptr<juce::AudioPluginInstance>> chain;
    std::vector<double> percentPerRound;

    // Plays the whole loop through the chain and returns the processor time of the round,
    // read once around it: reading a thread's processor time is a system call that costs
    // more than a microsecond here, too much to pay for every block. The round includes the
    // copying of each block from the loop, which the caller takes off (see run).
    double play (const juce::AudioBuffer<float>& loop)
    {
        const juce::ScopedNoDenormals noDenormals;
        juce::AudioBuffer<float> block (numChannels, blockSize);
        juce::MidiBuffer midi;
        const auto before = threadSeconds();

        for (int start = 0; start + blockSize <= loop.getNumSamples(); start += blockSize)
        {
            for (int channel = 0; channel < numChannels; ++channel)
                block.copyFrom (channel, 0, loop, channel, start, blockSize);

            for (auto& plugin : chain)
            {
                midi.clear();
                plugin->processBlock (block, midi);
            }
        }

        return threadSeconds() - before;
    }

    double median() const
    {
        auto sorted = percentPerRound;
        std::sort (sorted.begin(), sorted.end());
        return sorted.empty() ? 0.0 : sorted[sorted.size() / 2];
    }
};

std::unique_ptr<juce::AudioPluginInstance> createPlugin (juce::AudioPluginFormat& format, const juce::String& fileOrUri,
                                                         juce::String& error)
{
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, fileOrUri);

    if (types.isEmpty())
    {
        error = "no " + format.getName() + " plug-in found for " + fileOrUri;
        return {};
    }

    auto plugin = format.createInstanceFromDescription (*types.getFirst(), sampleRate, blockSize, error);

    if (plugin == nullptr)
        return {};

    juce::AudioProcessor::BusesLayout stereo;
    stereo.inputBuses.add (juce::AudioChannelSet::stereo());
    stereo.outputBuses.add (juce::AudioChannelSet::stereo());

    if (! plugin->setBusesLayout (stereo))
    {
        error = fileOrUri + " refuses stereo";
        return {};
    }

    plugin->setRateAndBufferSizeDetails (sampleRate, blockSize);
    plugin->prepareToPlay (sampleRate, blockSize);
    return plugin;
}

juce::String shortName (const juce::String& uri)
{
    return uri.fromLastOccurrenceOf ("/", false, false);
}
} // namespace

juce::var CostTable::run (const Options& options, juce::String& error)
{
    juce::VST3PluginFormat vst3;
    juce::LV2PluginFormat lv2;
    std::vector<Configuration> configurations;

    for (const auto knob : options.knobs)
    {
        Configuration zelk { "Zelk, knob " + juce::String (knob, 3), {}, {} };
        auto plugin = createPlugin (vst3, options.zelkBundle.getFullPathName(), error);

        if (plugin == nullptr)
            return {};

        // Set before playing and left alone: the knob is steady.
        plugin->getParameters()[0]->setValueNotifyingHost (knob);
        zelk.chain.push_back (std::move (plugin));
        configurations.push_back (std::move (zelk));
    }

    Configuration chain { "chain of " + juce::String (options.otherPlugins.size()), {}, {} };

    for (const auto& uri : options.otherPlugins)
    {
        Configuration alone { shortName (uri), {}, {} };

        for (auto* target : { &alone, &chain })
        {
            auto plugin = createPlugin (lv2, uri, error);

            if (plugin == nullptr)
                return {};

            target->chain.push_back (std::move (plugin));
        }

        configurations.push_back (std::move (alone));
    }

    if (! options.otherPlugins.isEmpty())
        configurations.push_back (std::move (chain));

    const auto loop = DrumLoop::generate (sampleRate, numChannels, options.seconds);
    const auto audioSeconds = (double) (loop.getNumSamples() / blockSize * blockSize) / sampleRate;

    // The host's own part of a round (the block copies and the loop), played with no
    // plug-in in each round, is taken off every row, so that every row holds the processing
    // calls alone. It is a fixed cost, so its quickest round is the best measure of it: a
    // round slowed by something else would otherwise take more off than the host spent.
    Configuration host { "host alone", {}, {} };
    std::vector<std::vector<double>> secondsPerRound (configurations.size());

    for (int round = 0; round < options.rounds; ++round)
    {
        host.percentPerRound.push_back (host.play (loop) * 100.0 / audioSeconds);

        for (size_t i = 0; i < configurations.size(); ++i)
            secondsPerRound[i].push_back (configurations[i].play (loop));
    }

    const auto hostSeconds = *std::min_element (host.percentPerRound.begin(), host.percentPerRound.end())
                           * audioSeconds / 100.0;

    for (size_t i = 0; i < configurations.size(); ++i)
        for (const auto seconds : secondsPerRound[i])
            configurations[i].percentPerRound.push_back ((seconds - hostSeconds) * 100.0 / audioSeconds);

    juce::Array<juce::var> rows;
    const auto chainPercent = options.otherPlugins.isEmpty() ? 0.0 : configurations.back().median();

    for (const auto& configuration : configurations)
    {
        auto* row = new juce::DynamicObject();
        row->setProperty ("name", configuration.name);
        row->setProperty ("percentOfOneCore", configuration.median());

        if (configuration.name.startsWith ("Zelk") && chainPercent > 0.0)
            row->setProperty ("ratioToChain", configuration.median() / chainPercent);

        rows.add (row);
    }

    for (auto& configuration : configurations)
        for (auto& plugin : configuration.chain)
            plugin->releaseResources();

    auto* result = new juce::DynamicObject();
    result->setProperty ("sampleRate", sampleRate);
    result->setProperty ("blockSize", blockSize);
    result->setProperty ("seconds", audioSeconds);
    result->setProperty ("rounds", options.rounds);
    result->setProperty ("hostPercentOfOneCore", host.median());
    result->setProperty ("rows", rows);
    return result;
}
