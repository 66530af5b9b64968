/*
 * Runs one subcommand against a plug-in and prints its result as JSON on standard output, with
 * errors and log lines on standard error. main starts JUCE's GUI runtime, routes juce::Logger to
 * standard error, then looks the first argument up in a table that pairs each command with its
 * minimum argument count and its handler. The handlers share small helpers: optionValue reads
 * options, loadPlugin loads the plug-in named by the second argument into a PluginHost, and fail
 * reports an error. The process exits with 0 on success, 1 when a command fails and 2 when the
 * command line is unusable.
 */
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <iostream>

#include "AllocationCounter.h"
#include "CostTable.h"
#include "DrumLoop.h"
#include "EditorSnapshot.h"
#include "MessageCards.h"
#include "PluginHost.h"
#include "WavFiles.h"
#include "XErrorHandling.h"

namespace
{
// Printed to standard error when the command is missing, unknown or given too few arguments,
// always with exit status 2.
const char* const usage = R"(usage:
  ZelkHost describe <plugin.vst3> [--value-text v,v,...] [--text-value t|t|...]
  ZelkHost save-state <plugin.vst3> <state-file> [--knob v]
  ZelkHost load-state <plugin.vst3> <state-file> [--knob v]
  ZelkHost render <plugin.vst3> <in.wav> <out.wav> [--rate r] [--block n] [--channels c]
                  [--schedule block:value,block:value,...] [--count-allocations]
  ZelkHost drumloop <out.wav> [--rate r] [--channels c] [--seconds s]
  ZelkHost demo <plugin.vst3> <output-folder>
  ZelkHost idle <plugin.vst3> [--seconds s]
  ZelkHost editor <plugin.vst3> [--snapshot out.png] [--width w] [--audio in.wav] [--settle ms]
                  [--reopen n] [--attach-delay ms]
                  [--steps "step;step;..."]   steps: wait:ms click:x,y right-click:x,y move:x,y
                                              key:keysym snapshot:file.png snapshot-menu:file.png
                                              click-menu probe:name close wait-file:path[,bytes]
                                              wait-colour:x,y,rrggbb wait-thread:name
  ZelkHost message-cards <plugin.vst3> [--cycles n] [--settle ms]
  ZelkHost cost <plugin.vst3> [--knobs v,v,...] [--lv2 uri,uri,...] [--seconds s] [--rounds n]
)";

// Every line that goes through juce::Logger in this process goes to standard error.
class StandardErrorLogger : public juce::Logger
{
    // std::endl flushes after each message, so log lines appear at once even if the process ends
    // abruptly.
    void logMessage (const juce::String& message) override
    {
        std::cerr << message << std::endl;
    }
};

// Returns the failure exit status, so a handler can write "return fail (...)" as its last step.
int fail (const juce::String& message)
{
    std::cerr << "error: " << message << std::endl;
    return 1;
}

// The second argument of JSON::toString asks for everything on one line, so each result is a
// single line of standard output.
void printJson (const juce::var& value)
{
    std::cout << juce::JSON::toString (value, true) << std::endl;
}

// Options take their value as "--name value" or "--name=value"; a value may start with
// a minus sign, so the next argument is taken whatever it looks like.
juce::String optionValue (const juce::ArgumentList& args, const juce::String& option, const juce::String& fallback)
{
    // The first matching argument wins. "--rate 48000" and "--rate=48000" both give "48000", and
    // "--gain -3" gives "-3". An option written last with nothing after it is passed over and the
    // search goes on, so the fallback is returned if nothing else matches.
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& text = args[i].text;

        if (text == option && i + 1 < args.size())
            return args[i + 1].text;

        if (text.startsWith (option + "="))
            return text.fromFirstOccurrenceOf ("=", false, false);
    }

    return fallback;
}

// Turns "block:value" pairs into a map keyed by block: "0:0.25,200:1" gives {0: 0.25, 200: 1.0}.
// Entries without a colon are dropped, a repeated block keeps its last value, and text that is not
// a number reads as 0.
std::map<int, float> parseSchedule (const juce::String& text)
{
    std::map<int, float> schedule;

    for (const auto& entry : juce::StringArray::fromTokens (text, ",", {}))
        if (entry.contains (":"))
            schedule[entry.upToFirstOccurrenceOf (":", false, false).getIntValue()]
                = entry.fromFirstOccurrenceOf (":", false, false).getFloatValue();

    return schedule;
}

// args[1] is always the plug-in path, since args[0] is the command. The error is reported here, so
// callers only need to return 1.
bool loadPlugin (PluginHost& host, const juce::ArgumentList& args, double sampleRate = 44100.0, int blockSize = 512)
{
    juce::String error;

    if (host.load (args[1].resolveAsFile(), sampleRate, blockSize, error))
        return true;

    fail ("cannot load the plug-in: " + error);
    return false;
}

int describe (const juce::ArgumentList& args)
{
    PluginHost host;

    if (! loadPlugin (host, args))
        return 1;

    // Value lists are comma-separated, but text lists use '|', because a parameter's text may
    // itself contain commas.
    const auto values = juce::StringArray::fromTokens (optionValue (args, "--value-text", {}), ",", {});
    const auto texts = juce::StringArray::fromTokens (optionValue (args, "--text-value", {}), "|", {});
    printJson (host.describe (values, texts));
    return 0;
}

int saveState (const juce::ArgumentList& args)
{
    PluginHost host;

    if (! loadPlugin (host, args))
        return 1;

    // The knob is set before saving, so the state file holds that value; the printed value is read
    // back once the file has been written.
    if (const auto knob = optionValue (args, "--knob", {}); knob.isNotEmpty())
        host.findParameter()->setValueNotifyingHost (knob.getFloatValue());

    if (! host.saveState (args[2].resolveAsFile()))
        return fail ("cannot write " + args[2].text);

    auto* result = new juce::DynamicObject();
    result->setProperty ("value", host.findParameter()->getValue());
    printJson (result);
    return 0;
}

int loadState (const juce::ArgumentList& args)
{
    PluginHost host;

    if (! loadPlugin (host, args))
        return 1;

    auto* knob = host.findParameter();

    if (const auto value = optionValue (args, "--knob", {}); value.isNotEmpty())
        knob->setValueNotifyingHost (value.getFloatValue());

    // "before" is the knob after any --knob change, and "after" is read once the state file has
    // been loaded, so the pair shows whether loading restored the saved value.
    auto* result = new juce::DynamicObject();
    result->setProperty ("before", knob->getValue());

    if (! host.loadState (args[2].resolveAsFile()))
        return fail ("cannot read " + args[2].text);

    result->setProperty ("after", knob->getValue());
    result->setProperty ("text", knob->getCurrentValueAsText());
    printJson (result);
    return 0;
}

int render (const juce::ArgumentList& args)
{
    juce::AudioBuffer<float> input;
    double fileRate = 0.0;

    if (! WavFiles::read (args[2].resolveAsFile(), input, fileRate))
        return fail ("cannot read " + args[2].text);

    // This check runs before the plug-in is loaded, so an unusable request fails without the cost
    // of loading.
    if (args.containsOption ("--count-allocations") && ! AllocationCounter::isAvailable())
        return fail ("allocations are not counted in a sanitizer build");

    PluginHost::RenderOptions options;
    // Rate and channel count default to those of the input file, so a plain render keeps the
    // file's format.
    options.sampleRate = optionValue (args, "--rate", juce::String (fileRate)).getDoubleValue();
    options.blockSize = optionValue (args, "--block", "512").getIntValue();
    options.numChannels = optionValue (args, "--channels", juce::String (input.getNumChannels())).getIntValue();
    options.knobSchedule = parseSchedule (optionValue (args, "--schedule", {}));

    // A zero or negative value, including text that does not parse as a number, stops the render
    // before the plug-in is loaded.
    if (options.blockSize <= 0 || options.numChannels <= 0 || options.sampleRate <= 0.0)
        return fail ("block size, channel count and sample rate must be positive");

    PluginHost host;

    if (! loadPlugin (host, args, options.sampleRate, options.blockSize))
        return 1;

    juce::AudioBuffer<float> output;
    juce::String error;

    if (! host.render (input, output, options, error))
        return fail (error);

    if (! WavFiles::write (args[3].resolveAsFile(), output, options.sampleRate))
        return fail ("cannot write " + args[3].text);

    // The heap allocations made on this thread during the processing calls, the plug-in's
    // audio thread for the render.
    if (args.containsOption ("--count-allocations"))
    {
        auto* result = new juce::DynamicObject();
        result->setProperty ("blocks", host.getRenderCounts().blocks);
        result->setProperty ("allocations", (juce::int64) host.getRenderCounts().allocations);
        printJson (result);
    }

    return 0;
}

int drumLoop (const juce::ArgumentList& args)
{
    // Defaults to a four-second stereo loop at 44100 Hz.
    const auto rate = optionValue (args, "--rate", "44100").getDoubleValue();
    const auto channels = optionValue (args, "--channels", "2").getIntValue();
    const auto seconds = optionValue (args, "--seconds", "4").getDoubleValue();

    if (! WavFiles::write (args[1].resolveAsFile(), DrumLoop::generate (rate, channels, seconds), rate))
        return fail ("cannot write " + args[1].text);

    return 0;
}

// Renders the drum loop through the plug-in at one knob position per stage, so that a
// person can hear it without a DAW.
int demo (const juce::ArgumentList& args)
{
    // The dry loop is written first, so every processed file has its unprocessed reference beside
    // it.
    const auto folder = args[2].resolveAsFile();

    if (! folder.createDirectory())
        return fail ("cannot create " + folder.getFullPathName());

    constexpr double rate = 44100.0;
    const auto loop = DrumLoop::generate (rate, 2, 4.0);
    const auto dryFile = folder.getChildFile ("drumloop-dry.wav");

    if (! WavFiles::write (dryFile, loop, rate))
        return fail ("cannot write " + dryFile.getFullPathName());

    std::cout << dryFile.getFullPathName() << std::endl;

    // Each position is the middle of one quarter of the knob's 0 to 1 range: 0.125 lies halfway
    // between 0 and 0.25, and so on up to 0.875.
    const std::pair<const char*, float> positions[] { { "overdrive", 0.125f }, { "distortion", 0.375f },
                                                      { "bitcrush", 0.625f }, { "ringmod", 0.875f } };

    for (const auto& [name, knob] : positions)
    {
        // A new instance is loaded for each position, so nothing left over from the previous
        // render carries into the next.
        PluginHost host;

        if (! loadPlugin (host, args, rate, 512))
            return 1;

        PluginHost::RenderOptions options;
        options.sampleRate = rate;
        // A single schedule entry at block 0 sets the knob from the start of the render.
        options.knobSchedule[0] = knob;

        juce::AudioBuffer<float> output;
        juce::String error;

        if (! host.render (loop, output, options, error))
            return fail (error);

        const auto file = folder.getChildFile (juce::String ("drumloop-") + name + ".wav");

        if (! WavFiles::write (file, output, rate))
            return fail ("cannot write " + file.getFullPathName());

        std::cout << file.getFullPathName() << std::endl;
    }

    return 0;
}

// Loads the plug-in and runs the message loop for a while, as a host does between edits, so
// that its timers run: two seconds after loading it makes its update request and logs it.
int idle (const juce::ArgumentList& args)
{
    // Zero seconds loads the plug-in and returns at once, because the loop below never runs.
    const auto seconds = optionValue (args, "--seconds", "5").getDoubleValue();

    if (seconds < 0.0)
        return fail ("the number of seconds must not be negative");

    PluginHost host;

    if (! loadPlugin (host, args))
        return 1;

    // The loop runs the message loop in slices of 10 ms, so the deadline is checked often.
    const auto end = juce::Time::getMillisecondCounterHiRes() + seconds * 1000.0;

    while (juce::Time::getMillisecondCounterHiRes() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

    return 0;
}

// Opens the editor with audio running, optionally resizes it and writes what it shows.
int editor (const juce::ArgumentList& args)
{
    // Each option falls back to the default of EditorSnapshot::Options, so leaving an option out
    // changes nothing.
    EditorSnapshot::Options options;
    options.width = optionValue (args, "--width", "0").getIntValue();
    options.settleMilliseconds = optionValue (args, "--settle", "1500").getIntValue();
    options.reopenCount = optionValue (args, "--reopen", "0").getIntValue();
    options.attachDelayMilliseconds = optionValue (args, "--attach-delay", "0").getIntValue();

    // Relative paths are taken from the working directory, as a shell user would expect.
    if (const auto audio = optionValue (args, "--audio", {}); audio.isNotEmpty())
        options.audioFile = juce::File::getCurrentWorkingDirectory().getChildFile (audio);

    if (const auto snapshot = optionValue (args, "--snapshot", {}); snapshot.isNotEmpty())
        options.imageFile = juce::File::getCurrentWorkingDirectory().getChildFile (snapshot);

    // "wait:100; ;close" becomes ["wait:100", "close"]: spaces around each step are trimmed and
    // empty steps are dropped.
    options.steps = juce::StringArray::fromTokens (optionValue (args, "--steps", {}), ";", {});
    options.steps.trim();
    options.steps.removeEmptyStrings();

    PluginHost host;

    if (! loadPlugin (host, args))
        return 1;

    juce::String error;
    // EditorSnapshot::run reports failure through error rather than through its result, so error
    // is what is checked.
    const auto result = EditorSnapshot::run (host, options, error);

    if (error.isNotEmpty())
        return fail (error);

    // How long the plug-in takes to go once its editor has closed: whatever it still runs
    // in the background must not hold the host up.
    const auto start = juce::Time::getMillisecondCounterHiRes();
    // Only the unload is timed, so the figure covers just the plug-in's teardown after its editor
    // has closed.
    host.unload();

    if (auto* object = result.getDynamicObject())
        object->setProperty ("unloadMilliseconds", juce::Time::getMillisecondCounterHiRes() - start);

    // A host may die of an X error; this one lives on to say so, but the run has failed.
    if (getNumXErrors() > 0)
        return fail (juce::String (getNumXErrors()) + " X errors");

    printJson (result);
    return 0;
}
// Opens and closes a message card in one instance after another.
int messageCards (const juce::ArgumentList& args)
{
    // Defaults are 50 cycles with 500 ms of settling for each.
    MessageCards::Options options;
    options.cycles = optionValue (args, "--cycles", "50").getIntValue();
    options.settleMilliseconds = optionValue (args, "--settle", "500").getIntValue();

    if (options.cycles <= 0 || options.settleMilliseconds < 0)
        return fail ("the cycles must be positive and the settling time not negative");

    juce::String error;
    const auto result = MessageCards::run (args[1].resolveAsFile(), options, error);

    if (error.isNotEmpty())
        return fail (error);

    printJson (result);
    return 0;
}

// Measures the plug-in's cost beside LV2 plug-ins, alone and chained, in one run.
int cost (const juce::ArgumentList& args)
{
    CostTable::Options options;
    // CostTable takes the bundle as a file here and does its own loading; loadPlugin is not used.
    options.zelkBundle = args[1].resolveAsFile();
    options.seconds = optionValue (args, "--seconds", "10").getDoubleValue();
    options.rounds = optionValue (args, "--rounds", "5").getIntValue();
    options.otherPlugins = juce::StringArray::fromTokens (optionValue (args, "--lv2", {}), ",", {});
    options.otherPlugins.removeEmptyStrings();

    // Given knob values replace the default list entirely instead of adding to it.
    if (const auto knobs = optionValue (args, "--knobs", {}); knobs.isNotEmpty())
    {
        options.knobs.clear();

        for (const auto& knob : juce::StringArray::fromTokens (knobs, ",", {}))
            options.knobs.push_back (knob.getFloatValue());
    }

    if (options.seconds <= 0.0 || options.rounds <= 0)
        return fail ("the seconds and the rounds must be positive");

    juce::String error;
    const auto result = CostTable::run (options, error);

    if (error.isNotEmpty())
        return fail (error);

    printJson (result);
    return 0;
}
} // namespace

// Exit status 2 means the command line could not be used; each handler returns 0 or 1 itself.
int main (int argc, char* argv[])
{
    juce::ArgumentList args (argc, argv);

    // At least a command and one operand are needed; without them the usage is printed before JUCE
    // is started at all.
    if (args.size() < 2)
    {
        std::cerr << usage;
        return 2;
    }

    // The X error recording is set up before JUCE's GUI runtime starts.
    recordXErrors();
    const juce::ScopedJuceInitialiser_GUI juce;
    // The logger is declared after the JUCE initialiser, so it is destroyed first; it is detached
    // at the end of main before it goes out of scope.
    StandardErrorLogger logger;
    juce::Logger::setCurrentLogger (&logger);

    // The number counts the command itself: render needs 4 arguments, namely the command, the
    // plug-in, the input and the output.
    const std::map<juce::String, std::pair<int, int (*) (const juce::ArgumentList&)>> commands {
        { "describe", { 2, describe } },
        { "save-state", { 3, saveState } },
        { "load-state", { 3, loadState } },
        { "render", { 4, render } },
        { "drumloop", { 2, drumLoop } },
        { "demo", { 3, demo } },
        { "idle", { 2, idle } },
        { "editor", { 2, editor } },
        { "message-cards", { 2, messageCards } },
        { "cost", { 2, cost } },
    };

    int result = 2;

    // An unknown command and a known one with too few arguments both print the usage and keep
    // result at 2.
    if (const auto command = commands.find (args[0].text); command != commands.end() && args.size() >= command->second.first)
        result = command->second.second (args);
    else
        std::cerr << usage;

    juce::Logger::setCurrentLogger (nullptr);
    return result;
}
