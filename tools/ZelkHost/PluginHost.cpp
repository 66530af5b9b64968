/*
 * Loads the first plug-in type that JUCE's VST3 format finds in a bundle, reports its description,
 * parameters and bus layouts as JSON, moves its component state to and from a file, and renders
 * audio through it block by block. load must succeed first, since every other method goes through
 * the stored instance, and describe also reads the stored description. render is self-contained:
 * it sets the layout, prepares the instance, processes every block, records counts that
 * getRenderCounts then returns, and releases the instance's resources, so it can be called again.
 */
#include "PluginHost.h"

#include "AllocationCounter.h"

bool PluginHost::load (const juce::File& bundle, double sampleRate, int blockSize, juce::String& error)
{
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, bundle.getFullPathName());

    if (types.isEmpty())
    {
        error = "no VST3 plug-in found in " + bundle.getFullPathName();
        return false;
    }

    // A bundle may hold several types; only the first is kept, and describe reports its fields.
    description = *types.getFirst();
    // On failure the format fills error and leaves instance null, so the result is false.
    instance = format.createInstanceFromDescription (description, sampleRate, blockSize, error);
    return instance != nullptr;
}

juce::AudioProcessorParameter* PluginHost::findParameter (int index)
{
    // juce::Array's operator[] gives nullptr for an index out of range rather than reading past
    // the end.
    return instance->getParameters()[index];
}

// The two lists become lookup tables per parameter: valuesToShow {"0", "0.5"} gives texts {"0":
// text at 0.0, "0.5": text at 0.5}, and textsToParse {"-6 dB"} gives values {"-6 dB": the
// normalised value the parameter parses from it}.
juce::var PluginHost::describe (const juce::StringArray& valuesToShow, const juce::StringArray& textsToParse)
{
    auto* result = new juce::DynamicObject();
    result->setProperty ("name", description.name);
    result->setProperty ("manufacturer", description.manufacturerName);
    result->setProperty ("category", description.category);
    result->setProperty ("version", description.version);
    result->setProperty ("format", description.pluginFormatName);
    result->setProperty ("isInstrument", description.isInstrument);
    result->setProperty ("uniqueId", description.uniqueId);
    result->setProperty ("numInputChannels", description.numInputChannels);
    result->setProperty ("numOutputChannels", description.numOutputChannels);
    result->setProperty ("acceptsMidi", instance->acceptsMidi());
    result->setProperty ("producesMidi", instance->producesMidi());
    result->setProperty ("hasEditor", instance->hasEditor());
    result->setProperty ("tailSeconds", instance->getTailLengthSeconds());

    juce::Array<juce::var> parameterList;

    for (auto* parameter : instance->getParameters())
    {
        auto* entry = new juce::DynamicObject();
        // Only hosted parameters carry an ID, so other entries have no "id" property.
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter))
            entry->setProperty ("id", hosted->getParameterID());

        entry->setProperty ("name", parameter->getName (128));
        entry->setProperty ("default", parameter->getDefaultValue());
        entry->setProperty ("value", parameter->getValue());
        entry->setProperty ("numSteps", parameter->getNumSteps());
        entry->setProperty ("automatable", parameter->isAutomatable());

        auto* texts = new juce::DynamicObject();

        for (const auto& value : valuesToShow)
            texts->setProperty (value, parameter->getText (value.getFloatValue(), 128));

        entry->setProperty ("texts", texts);

        auto* values = new juce::DynamicObject();

        for (const auto& text : textsToParse)
            values->setProperty (text, parameter->getValueForText (text));

        entry->setProperty ("values", values);
        parameterList.add (entry);
    }

    result->setProperty ("parameters", parameterList);
    result->setProperty ("layouts", describeLayouts());
    return result;
}

// Asks about every pairing of one input bus and one output bus from the five sets, giving 25 keys
// such as "mono/stereo" with true or false; checkBusesLayoutSupported only asks and does not
// change the instance's layout.
juce::var PluginHost::describeLayouts()
{
    const std::pair<const char*, juce::AudioChannelSet> sets[] {
        { "mono", juce::AudioChannelSet::mono() },
        { "stereo", juce::AudioChannelSet::stereo() },
        { "LCR", juce::AudioChannelSet::createLCR() },
        { "quad", juce::AudioChannelSet::quadraphonic() },
        { "5.1", juce::AudioChannelSet::create5point1() },
    };

    auto* layouts = new juce::DynamicObject();

    for (const auto& [inputName, inputSet] : sets)
    {
        for (const auto& [outputName, outputSet] : sets)
        {
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses.add (inputSet);
            layout.outputBuses.add (outputSet);
            layouts->setProperty (juce::String (inputName) + "/" + outputName,
                                  instance->checkBusesLayoutSupported (layout));
        }
    }

    return layouts;
}

// JUCE's VST3 hosting keeps the component's own state as base64 text inside an XML
// wrapper; a DAW stores that component state in its project, so that is what is saved.
bool PluginHost::saveState (const juce::File& file)
{
    juce::MemoryBlock hostState;
    instance->getStateInformation (hostState);

    const auto wrapper = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    auto* component = wrapper != nullptr ? wrapper->getChildByName ("IComponent") : nullptr;
    juce::MemoryBlock componentState;

    // Fails when the state is not XML, has no IComponent child or its text is not base64; the file
    // is then left as it was.
    if (component == nullptr || ! componentState.fromBase64Encoding (component->getAllSubText()))
        return false;

    return file.replaceWithData (componentState.getData(), componentState.getSize());
}

// Rebuilds the wrapper that saveState unpacks, with the file's bytes as the only child. An empty
// file skips the read and hands the plug-in an empty IComponent text. The result reports only that
// the file was read, since setStateInformation returns nothing.
bool PluginHost::loadState (const juce::File& file)
{
    juce::MemoryBlock componentState;

    if (! file.existsAsFile() || (file.getSize() > 0 && ! file.loadFileAsData (componentState)))
        return false;

    juce::XmlElement wrapper ("VST3PluginState");
    wrapper.createNewChildElement ("IComponent")->addTextElement (componentState.toBase64Encoding());

    juce::MemoryBlock hostState;
    juce::AudioProcessor::copyXmlToBinary (wrapper, hostState);
    instance->setStateInformation (hostState.getData(), (int) hostState.getSize());
    return true;
}

bool PluginHost::render (const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output,
                         const RenderOptions& options, juce::String& error)
{
    // The canonical set for a count: 1 gives mono, 2 stereo.
    const auto channelSet = juce::AudioChannelSet::canonicalChannelSet (options.numChannels);
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (channelSet);
    layout.outputBuses.add (channelSet);

    // The layout is set before prepareToPlay, so the plug-in prepares for the channel count it
    // will be given.
    if (! instance->setBusesLayout (layout))
    {
        error = "the plug-in refuses " + juce::String (options.numChannels) + " channels";
        return false;
    }

    instance->setRateAndBufferSizeDetails (options.sampleRate, options.blockSize);
    instance->prepareToPlay (options.sampleRate, options.blockSize);

    // The knob schedule always drives parameter 0.
    auto* knob = findParameter();
    const auto numSamples = input.getNumSamples();
    output.setSize (options.numChannels, numSamples);

    // Allocated once at full block size; each later setSize passes avoidReallocating, so a shorter
    // last block reuses this memory.
    juce::AudioBuffer<float> block (options.numChannels, options.blockSize);
    juce::MidiBuffer midi;
    renderCounts = {};
    const auto allocationsBefore = AllocationCounter::getCount();

    // For 1200 samples and blocks of 512: block 0 at sample 0, block 1 at 512, block 2 at 1024
    // with length 176.
    for (int start = 0, blockIndex = 0; start < numSamples; start += options.blockSize, ++blockIndex)
    {
        const auto length = juce::jmin (options.blockSize, numSamples - start);

        // Keys are block indices, not sample positions; a value takes effect from that block's
        // processBlock onward.
        if (const auto scheduled = options.knobSchedule.find (blockIndex); scheduled != options.knobSchedule.end())
            knob->setValueNotifyingHost (scheduled->second);

        block.setSize (options.numChannels, length, false, false, true);

        for (int channel = 0; channel < options.numChannels; ++channel)
            block.copyFrom (channel, 0, input, juce::jmin (channel, input.getNumChannels() - 1), start, length);

        // Cleared each block so that events the plug-in wrote into the buffer are not fed back
        // into the next block.
        midi.clear();

        {
            // The counting scope covers just the processBlock call, so copying and resizing around
            // it are left out.
            const AllocationCounter::Scope counting;
            instance->processBlock (block, midi);
        }

        ++renderCounts.blocks;

        for (int channel = 0; channel < options.numChannels; ++channel)
            output.copyFrom (channel, start, block, channel, 0, length);
    }

    // The counter's difference across the whole loop.
    renderCounts.allocations = AllocationCounter::getCount() - allocationsBefore;
    // Pairs with prepareToPlay, so a later render starts from a released instance.
    instance->releaseResources();
    return true;
}
