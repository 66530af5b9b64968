#pragma once

#include <juce_core/juce_core.h>

// Each test process runs in a sandbox folder of its own that stands for the user's home,
// configuration and temporary folders; child processes inherit it.
struct TestEnvironment
{
    static void enterSandbox();
    static juce::File getSandbox();
    static juce::File getSettingsFile();

    // Writes a settings file that holds one raw value, and reads one value back.
    static void writeSetting (const juce::String& key, const juce::String& rawValue);
    static juce::String readSetting (const juce::String& key);
    static juce::File getArtefactsFolder();

    // How long a test waits for something that must happen: long enough for a machine busy
    // with other work, and a condition that holds ends the wait at once.
    static constexpr int generousTimeoutMilliseconds = 30000;

    // Runs the message loop until the condition holds or the time is up.
    static bool runMessageLoopUntil (std::function<bool()> condition,
                                     int timeoutMilliseconds = generousTimeoutMilliseconds);
    static void runMessageLoopFor (int milliseconds);
};

// Collects the lines written through juce::Logger while it is alive.
class CapturingLogger : public juce::Logger
{
public:
    CapturingLogger();
    ~CapturingLogger() override;

    juce::StringArray getLines() const;
    void clear();

private:
    void logMessage (const juce::String& message) override;

    juce::Logger* previous = nullptr;
    mutable juce::CriticalSection lock;
    juce::StringArray lines;
};
