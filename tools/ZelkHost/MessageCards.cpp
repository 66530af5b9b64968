/*
 * Loads the plug-in again and again, opens each instance's editor on the desktop and waits until
 * this process has a child process, which counts as that card's web view. Each instance is loaded
 * one cycle ahead of its use, and the current editor and instance are destroyed in that order
 * while the time taken is measured. The result is JSON with the cycle count, how many web views
 * appeared, the program names of the children, the slowest close and how many children are still
 * left at the end.
 */
#include "MessageCards.h"

#include "ProcessProbe.h"

namespace
{
// How long a cycle waits for its card's web view before it gives up.
constexpr juce::uint32 webViewLimitMilliseconds = 60000;

void runMessageLoopFor (int milliseconds)
{
    // The deadline uses the same 32-bit millisecond counter that the loop compares against.
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

    while (juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
}

// The condition is checked before each 10 ms slice of the message loop, so it returns true as soon
// as the condition holds, or false once the limit has passed.
template <typename Condition>
bool runMessageLoopUntil (Condition&& condition, juce::uint32 limitMilliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + limitMilliseconds;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return false;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }

    return true;
}
} // namespace

juce::var MessageCards::run (const juce::File& bundle, const Options& options, juce::String& error)
{
    // Returns null with error filled in when the load fails.
    const auto load = [&bundle, &error]
    {
        auto host = std::make_unique<PluginHost>();
        return host->load (bundle, 44100.0, 512, error) ? std::move (host) : nullptr;
    };

    int webViews = 0;
    juce::StringArray programs;
    double slowestClose = 0.0;
    auto next = load();

    // If the first load fails, no cycle runs and the caller sees error set.
    for (int cycle = 0; cycle < options.cycles && next != nullptr; ++cycle)
    {
        // The next instance is made now, so that its check has answered when its turn comes.
        auto host = std::move (next);

        // The last cycle loads nothing ahead; a failed load here ends the run with an empty result
        // and error set.
        if (cycle + 1 < options.cycles && (next = load()) == nullptr)
            return {};

        std::unique_ptr<juce::AudioProcessorEditor> editor (host->getInstance().createEditorIfNeeded());

        if (editor == nullptr)
        {
            error = "the plug-in has no editor";
            return {};
        }

        editor->setTopLeftPosition (0, 0);
        editor->addToDesktop (0);
        editor->setVisible (true);

        const auto opened = juce::Time::getMillisecondCounter();
        // Any child process counts as the web view, with a limit of 60 seconds.
        const auto shown = runMessageLoopUntil ([] { return ! ProcessProbe::getChildProcesses().isEmpty(); }, webViewLimitMilliseconds);
        juce::Logger::writeToLog ("message card " + juce::String (cycle + 1) + (shown ? ": web view after " : ": no web view after ")
                                  + juce::String (juce::Time::getMillisecondCounter() - opened) + " ms");

        if (shown)
        {
            ++webViews;

            // Each child's program name is read from the /proc/<pid>/exe link, and a name is kept
            // only once.
            for (auto child : ProcessProbe::getChildProcesses())
                programs.addIfNotAlreadyThere (juce::File ("/proc/" + juce::String (child) + "/exe").getLinkedTarget().getFileName());

            runMessageLoopFor (options.settleMilliseconds);
        }

        const auto start = juce::Time::getMillisecondCounterHiRes();
        // The editor goes before the instance it belongs to, and the measured time covers both.
        editor.reset();
        host.reset();
        slowestClose = juce::jmax (slowestClose, juce::Time::getMillisecondCounterHiRes() - start);
    }

    auto* result = new juce::DynamicObject();
    result->setProperty ("cycles", options.cycles);
    result->setProperty ("webViews", webViews);
    result->setProperty ("webViewPrograms", programs.joinIntoString (","));
    result->setProperty ("slowestCloseMilliseconds", slowestClose);
    // Counted after every instance has been destroyed, so this shows the child processes that
    // outlived their cards.
    result->setProperty ("childrenLeft", ProcessProbe::getChildProcesses().size());
    return result;
}
