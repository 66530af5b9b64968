#include "AudioProcessor.h"

#include "Core/LogLine.h"
#include "Platform/Files/SharedSettings.h"
#include "Platform/Files/StrictXml.h"
#include "editor/AudioProcessorEditor.h"

#include <charconv>

#ifndef ZELK_UPDATE_PUBLIC_KEY
 #error "ZELK_UPDATE_PUBLIC_KEY must hold the maker's public key (a build setting)"
#endif

namespace
{
constexpr auto parameterId = "grel";
constexpr int updateCheckDelayMilliseconds = 2000;

juce::ApplicationProperties& withStorageParameters (juce::ApplicationProperties& properties)
{
    // JUCE's properties file reads the file when it opens it, and breaks on a damaged one:
    // the file is checked first and opened right away. A damaged file is left alone and
    // the instance goes on without a settings file, with the defaults.
    const auto options = AudioProcessor::getSettingsOptions();

    if (SharedSettings::isReadable (options.getDefaultFile()))
    {
        properties.setStorageParameters (options);
        properties.getUserSettings();
    }

    return properties;
}
// True when the whole text (around spaces) is a decimal number that a double holds, with
// an exponent of at most nine digits (JUCE's reader, which reads the value again, keeps
// the exponent in 32 bits without a check, whatever the rest of the number).
bool isFiniteNumber (const juce::String& text)
{
    const auto number = text.trim().toStdString();
    const auto* end = number.data() + number.size();
    double value = 0.0;
    const auto result = std::from_chars (number.data(), end, value);

    if (result.ec != std::errc() || result.ptr != end || ! std::isfinite (value))
        return false;

    const auto exponent = number.find_first_of ("eE");

    if (exponent == std::string::npos)
        return true;

    const auto digits = number.find_first_not_of ("+-0", exponent + 1);
    return digits == std::string::npos || number.size() - digits <= 9;
}
} // namespace

AudioProcessor::AudioProcessor()
    : AudioProcessor (getUpdateQueryOptions())
{
}

AudioProcessor::AudioProcessor (const UpdateQuery::Options& updateOptions)
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "Parameters", createParameterLayout()),
      updateQuery (updateOptions),
      knobValue (*parameters.getRawParameterValue (parameterId))
{
    withStorageParameters (appProperties);

    updateQuery.updatesAvailable.connect<&AudioProcessor::onUpdatesAvailable> (this);
    updateCheckTimer.tick.connect<&AudioProcessor::checkForUpdates> (this);
    updateCheckTimer.startTimer (updateCheckDelayMilliseconds);
}

AudioProcessor::~AudioProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout AudioProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    layout.add (std::make_unique<juce::AudioParameterFloat> (
        juce::ParameterID { parameterId, 1 },
        "Grel",
        juce::NormalisableRange<float> (0.0f, 1.0f, 0.001f, 1.0f, false),
        0.0f,
        juce::AudioParameterFloatAttributes()
            .withStringFromValueFunction (&AudioProcessor::parameterValueToText)
            .withValueFromStringFunction (&AudioProcessor::parameterTextToValue)));

    return layout;
}

juce::String AudioProcessor::parameterValueToText (float value, int)
{
    return juce::String (value * 100.0f, 1) + "%";
}

float AudioProcessor::parameterTextToValue (const juce::String& text)
{
    // The text form is a percentage: "50.0%", "50%" and "50" all mean half way. The number
    // is read with the C++ library, whatever the locale: JUCE's reader overflows on a long
    // exponent. A text that starts with no number means 0, and so does "nan".
    const auto number = text.trim().upToFirstOccurrenceOf ("%", false, false).trim().toStdString();
    const auto* start = number.data() + (number.rfind ('+', 0) == 0 ? 1 : 0);
    double percent = 0.0;
    const auto error = std::from_chars (start, number.data() + number.size(), percent).ec;

    if (error == std::errc::result_out_of_range)
    {
        // Beyond the range of a double: far beyond either end, or next to 0.
        const auto tiny = number.find ("e-") != std::string::npos || number.find ("E-") != std::string::npos;
        percent = tiny ? 0.0 : (*start == '-' ? -1.0e300 : 1.0e300);
    }
    else if (error != std::errc() || std::isnan (percent))
    {
        return 0.0f;
    }

    return (float) juce::jlimit (0.0, 1.0, percent / 100.0);
}

juce::PropertiesFile::Options AudioProcessor::getSettingsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Zelk";
    options.filenameSuffix = "settings";
    options.folderName = {};
    options.osxLibrarySubFolder = "Preferences";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;

   #if JUCE_LINUX || JUCE_BSD
    // The user's application-data folder as Linux understands it.
    options.folderName = SharedSettings::getUserConfigFolder().getChildFile ("Zelk").getFullPathName();
   #endif

    return options;
}

UpdateQuery::Options AudioProcessor::getUpdateQueryOptions()
{
    UpdateQuery::Options options;
    options.productId = "zelk";
    options.productName = "Zelk";
    options.version = 0x10000;
    options.publicKey = ZELK_UPDATE_PUBLIC_KEY;

   #if ZELK_TEST_BUILD
    // Only the tests' own build: their loopback update server and the key it signs with.
    const auto testUrl = juce::SystemStats::getEnvironmentVariable ("ZELK_TEST_UPDATE_URL", {});
    const auto testKey = juce::SystemStats::getEnvironmentVariable ("ZELK_TEST_UPDATE_PUBLIC_KEY", {});

    if (testUrl.isNotEmpty())
        options.url = juce::URL (testUrl);

    if (testKey.isNotEmpty())
        options.publicKey = testKey;
   #endif

    return options;
}

void AudioProcessor::storeSetting (const juce::String& key, const juce::var& value)
{
    if (auto* settings = appProperties.getUserSettings())
        SharedSettings::setValue (*settings, key, value);
}

const juce::String AudioProcessor::getName() const
{
    return "Zelk";
}

void AudioProcessor::prepareToPlay (double sampleRate, int)
{
    // The stages divide by the rate: a rate that is not a positive number leaves the audio
    // unprocessed until a valid one comes.
    engineReady = std::isfinite (sampleRate) && sampleRate > 0.0;

    if (engineReady)
        engine.prepare (sampleRate, juce::jmax (getTotalNumInputChannels(), getTotalNumOutputChannels()));
}

void AudioProcessor::releaseResources()
{
    engine.reset();
}

void AudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const auto numSamples = buffer.getNumSamples();

    for (auto channel = getTotalNumInputChannels(); channel < getTotalNumOutputChannels(); ++channel)
        buffer.clear (channel, 0, numSamples);

    // A host may send a block without channels; the snapshot then shows silence.
    const auto hasChannel = buffer.getNumChannels() > 0;
    const auto snapshotLength = hasChannel ? numSamples : 0;

    auto& frame = waveformBuffer.getWriterFrame();
    downsampleForDisplay (hasChannel ? buffer.getReadPointer (0) : nullptr, snapshotLength, frame.input);
    frame.peak = snapshotLength > 0 ? buffer.getMagnitude (0, 0, snapshotLength) : 0.0f;

    if (engineReady)
    {
        // A host can hand over any number; one that is not finite means the knob at 0.
        const auto knob = knobValue.load();
        engine.setDrive (std::isfinite (knob) ? knob : 0.0f);
        engine.process (buffer);
    }

    downsampleForDisplay (hasChannel ? buffer.getReadPointer (0) : nullptr, snapshotLength, frame.output);
    waveformBuffer.publish();
}

double AudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool AudioProcessor::acceptsMidi() const { return false; }
bool AudioProcessor::producesMidi() const { return false; }
bool AudioProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorEditor* AudioProcessor::createEditor()
{
    return new AudioProcessorEditor (*this);
}

bool AudioProcessor::hasEditor() const
{
    return true;
}

int AudioProcessor::getNumPrograms() { return 1; }
int AudioProcessor::getCurrentProgram() { return 0; }
void AudioProcessor::setCurrentProgram (int) {}
const juce::String AudioProcessor::getProgramName (int) { return {}; }
void AudioProcessor::changeProgramName (int, const juce::String&) {}

void AudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto state = parameters.copyState();

    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void AudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = readStateBlock (data, sizeInBytes);

    if (xml == nullptr || ! xml->hasTagName (parameters.state.getType()))
        return;

    // A knob value that is not a finite number would reach the audio as such, and JUCE's
    // number reader overflows on a long exponent. The parameter tree finds its value in any
    // child with its id, whatever the child's tag.
    for (const auto* child : xml->getChildIterator())
        if (child->hasAttribute ("value") && ! isFiniteNumber (child->getStringAttribute ("value")))
            return;

    parameters.replaceState (juce::ValueTree::fromXml (*xml));
}

std::unique_ptr<juce::XmlElement> AudioProcessor::readStateBlock (const void* data, int sizeInBytes)
{
    // JUCE's block: the magic number, the text's length, then the UTF-8 text (and a closing
    // zero byte). JUCE's reader breaks on hostile text, so the text is checked before it is
    // read; the text ends at the first zero byte, as JUCE decodes it.
    constexpr juce::uint32 magicXmlNumber = 0x21324356;

    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magicXmlNumber)
        return {};

    const auto length = (juce::int64) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (length <= 0 || length > (juce::int64) std::numeric_limits<int>::max())
        return {};

    const auto* text = static_cast<const char*> (data) + 8;
    const auto available = (size_t) juce::jmin ((juce::int64) sizeInBytes - 8, length);
    const auto* end = static_cast<const char*> (std::memchr (text, 0, available));

    return StrictXml::parse (text, end != nullptr ? (size_t) (end - text) : available);
}

bool AudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();

    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == output;
}

void AudioProcessor::checkForUpdates()
{
    updateCheckTimer.stopTimer();
    updateQuery.execute (appProperties.getUserSettings());
}

void AudioProcessor::onUpdatesAvailable()
{
    LogLine ("void __cdecl AudioProcessor::onUpdatesAvailable(void)")
        << "[Zelk] updates available; version" << juce::String (updateQuery.getLatestVersion().version)
        << "messages" << juce::String ((int) updateQuery.getMessages().size());
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new AudioProcessor();
}
