/*
 * Checks, with a real message loop, that a single-shot timer ticks once and then deletes itself
 * even with no receiver left, and that a slot stopping its own timer still lets the other slots of
 * that tick run. It also checks that a scoped action runs its callable once on every way out of a
 * scope, and how a log line joins its tag and parts. The two receivers count ticks, and one of
 * them also stops the timer it is given. Log output is read from a capturing logger that is
 * created before the line, after the line's scope has ended.
 */
#include <gtest/gtest.h>

#include "Core/LogLine.h"
#include "Core/ScopedAction.h"
#include "Core/Timer.h"
#include "Core/VirtualKeyboardStateListener.h"
#include "TestEnvironment.h"

namespace
{
struct TickCounter : public Object
{
    juce::String getClassName() const override { return "TickCounter"; }
    void onTick() { ++ticks; }
    int ticks = 0;
};

struct StoppingReceiver : public Object
{
    juce::String getClassName() const override { return "StoppingReceiver"; }
    // Stops the timer before counting, so one tick and a stopped timer are all the test can see
    // from this receiver.
    void onTick() { timer->stopTimer(); ++ticks; }
    // Must be set before the timer ticks, because onTick calls through it without a check.
    Timer* timer = nullptr;
    int ticks = 0;
};
} // namespace

TEST (Timer, SingleShotRunsItsSlotsOnceThenDeletesItself)
{
    TickCounter watcher;
    // A 10 ms single shot whose returned pointer is dropped, so only the timer's own deletion can
    // end it.
    Timer::callAfterDelay<&TickCounter::onTick> (&watcher, 10);

    ASSERT_TRUE (TestEnvironment::runMessageLoopUntil ([&] { return watcher.ticks > 0; }));
    // Keeps the loop going 100 ms past the first tick so that any second tick would be counted.
    TestEnvironment::runMessageLoopFor (100);

    EXPECT_EQ (watcher.ticks, 1);
    EXPECT_TRUE (watcher.isEmpty()) << "the deleted timer must have dropped its connection";
}

TEST (Timer, SingleShotWhoseReceiverWentStillTicksAndDeletesItself)
{
    auto watcher = std::make_unique<TickCounter>();
    // The ObjectPointer turns null once the timer is deleted, and the wait below relies on that.
    const ObjectPointer timer (Timer::callAfterDelay<&TickCounter::onTick> (watcher.get(), 10));
    // Destroys the receiver before the 10 ms tick, so the timer fires with nobody connected.
    watcher.reset();

    ASSERT_NE (timer.get(), nullptr);
    EXPECT_TRUE (TestEnvironment::runMessageLoopUntil ([&] { return timer.get() == nullptr; }))
        << "the timer must delete itself although nobody hears its tick";
}

TEST (Timer, SlotThatStopsItsTimerDoesNotKeepTheOtherSlotsFromRunning)
{
    Timer timer;
    StoppingReceiver stopper;
    TickCounter other;
    stopper.timer = &timer;

    // Both slots hang on one tick signal. After the first tick each must have run once and the
    // timer must have stopped.
    timer.tick.connect<&TickCounter::onTick> (&other);
    timer.tick.connect<&StoppingReceiver::onTick> (&stopper);
    timer.startTimer (10);

    ASSERT_TRUE (TestEnvironment::runMessageLoopUntil ([&] { return other.ticks > 0; }));
    TestEnvironment::runMessageLoopFor (100);

    EXPECT_EQ (stopper.ticks, 1);
    EXPECT_EQ (other.ticks, 1);
    EXPECT_FALSE (timer.isTimerRunning());
}

TEST (Timer, ClassNamesOfTheBaseTypes)
{
    const Timer timer;
    const ScopedAction action ([] {});
    const VirtualKeyboardStateListener keyboard;

    EXPECT_EQ (timer.getClassName(), "Timer");
    EXPECT_EQ (action.getClassName(), "ScopedAction");
    EXPECT_EQ (keyboard.getClassName(), "VirtualKeyboardStateListener");
    EXPECT_FALSE (keyboard.isKeyboardVisible());
    EXPECT_EQ (keyboard.getKeyboardHeight(), 0);
}

TEST (ScopedAction, RunsExactlyOnceHoweverTheScopeIsLeft)
{
    int runs = 0;

    {
        const ScopedAction action ([&] { ++runs; });
    }

    EXPECT_EQ (runs, 1);

    // Returns from two different points, so both exits of the lambda run the action's destructor.
    const auto leaveEarly = [&] (bool early)
    {
        const ScopedAction action ([&] { ++runs; });

        if (early)
            return 1;

        return 2;
    };

    leaveEarly (true);
    leaveEarly (false);
    EXPECT_EQ (runs, 3);

    // Leaving the scope by exception must run the action too, which makes four runs in all.
    try
    {
        const ScopedAction action ([&] { ++runs; });
        throw std::runtime_error ("leaving by exception");
    }
    catch (const std::runtime_error&) {}

    EXPECT_EQ (runs, 4);
}

struct LogLineCase
{
    const char* name;
    int level;
    std::vector<const char*> parts;
    std::vector<juce::String> expectedLines;
};

// Names each parameterised case by its name field in gtest output.
static void PrintTo (const LogLineCase& testCase, std::ostream* out) { *out << testCase.name; }

class LogLineFormatting : public testing::TestWithParam<LogLineCase> {};

TEST_P (LogLineFormatting, WritesTagColonSpaceAndPartsJoinedBySingleSpaces)
{
    const auto& testCase = GetParam();
    CapturingLogger logger;

    {
        // The tag has the shape of a function signature. The expected lines show that it is copied
        // unchanged before ": ".
        LogLine line ("void __cdecl UpdateQuery::parse(const class juce::String &)", testCase.level);

        for (const auto* part : testCase.parts)
            line << part;
    }

    const auto lines = logger.getLines();
    EXPECT_EQ (std::vector<juce::String> (lines.begin(), lines.end()), testCase.expectedLines);
}

// An empty part still adds its separating space, which gives "a  b". Level 2 still writes, while
// level 3 writes nothing at all.
INSTANTIATE_TEST_SUITE_P (LogLine, LogLineFormatting, testing::Values (
    LogLineCase { "NoParts", 0, {}, { "void __cdecl UpdateQuery::parse(const class juce::String &): " } },
    LogLineCase { "EmptyPartKeepsBothSpaces", 0, { "a", "", "b" },
                  { "void __cdecl UpdateQuery::parse(const class juce::String &): a  b" } },
    LogLineCase { "InstallerCopyLevel", 2, { "copy", "failed" },
                  { "void __cdecl UpdateQuery::parse(const class juce::String &): copy failed" } },
    LogLineCase { "SilentLevel", 3, { "never", "written" }, {} }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (LogLine, AppendsJuceStringsAndNumbersConvertedByTheProducer)
{
    CapturingLogger logger;
    // The temporary LogLine ends at the semicolon, so its line is logged before getLines reads it.
    LogLine ("tag") << juce::String ("value") << juce::String (42) << "end";
    EXPECT_EQ (logger.getLines(), juce::StringArray { "tag: value 42 end" });
}
