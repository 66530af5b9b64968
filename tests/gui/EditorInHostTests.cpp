#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <future>
#include <vector>

#include "HostProgram.h"
#include "TestEnvironment.h"
#include "WavFiles.h"
#include "XSettingsManager.h"

namespace
{
// Counts the pixels of a region that differ clearly from the colour at its reference point.
int countPixelsUnlike (const juce::Image& image, juce::Rectangle<int> region, juce::Point<int> reference)
{
    const auto background = image.getPixelAt (reference.x, reference.y);
    int count = 0;

    for (int y = region.getY(); y < region.getBottom(); ++y)
        for (int x = region.getX(); x < region.getRight(); ++x)
        {
            const auto pixel = image.getPixelAt (x, y);

            if (std::abs (pixel.getBrightness() - background.getBrightness()) > 0.1f
                || std::abs (pixel.getSaturation() - background.getSaturation()) > 0.2f)
                ++count;
        }

    return count;
}

// Yellow-ish pixels: the output trace is drawn in the accent colour.
int countAccentPixels (const juce::Image& image, juce::Rectangle<int> region)
{
    int count = 0;

    for (int y = region.getY(); y < region.getBottom(); ++y)
        for (int x = region.getX(); x < region.getRight(); ++x)
        {
            const auto pixel = image.getPixelAt (x, y);

            if (pixel.getRed() > 150 && pixel.getGreen() > 110 && pixel.getBlue() < 80)
                ++count;
        }

    return count;
}

// Rows of the waveform display that hold anything but its background. Silence draws each
// trace as a flat line (two rows at most); drums make the traces span many rows.
int countTraceRows (const juce::Image& image, juce::Rectangle<int> display)
{
    // Inside the display's rounded border.
    const auto inner = display.reduced (3);
    int rows = 0;

    for (int y = inner.getY(); y < inner.getBottom(); ++y)
        if (countPixelsUnlike (image, { inner.getX(), y, inner.getWidth(), 1 }, inner.getTopLeft() + juce::Point<int> (1, 1)) > 0)
            ++rows;

    return rows;
}

constexpr int minimumTraceRows = 8;

struct EditorRun
{
    juce::var result;
    juce::Image snapshot;
};

EditorRun openEditor (const juce::String& snapshotName, juce::StringArray extraArguments = {})
{
    const auto snapshot = TestEnvironment::getArtefactsFolder().getChildFile (snapshotName);
    snapshot.deleteFile();

    juce::StringArray arguments { "editor", HostProgram::getPluginBundle().getFullPathName(),
                                  "--snapshot", snapshot.getFullPathName() };
    arguments.addArray (extraArguments);

    const auto run = HostProgram::host (arguments);
    EXPECT_EQ (run.exitCode, 0) << run.standardError;
    return { run.json(), juce::ImageFileFormat::loadFrom (snapshot) };
}

// The desktop's dark mode, as a settings daemon announces it to X clients.
class DarkDesktop
{
public:
    DarkDesktop()
    {
        const auto config = TestEnvironment::getSandbox().getChildFile ("xsettingsd.conf");
        config.replaceWithText ("Net/ThemeName \"Adwaita-dark\"\n");
        started = daemon.start (juce::StringArray { "xsettingsd", "-c", config.getFullPathName() }, 0)
               && XSettingsManager::waitUntilPublished();
    }

    ~DarkDesktop() { daemon.kill(); }

    bool started = false;

private:
    juce::ChildProcess daemon;
};
} // namespace

class EditorInHost : public testing::Test
{
protected:
    void SetUp() override { TestEnvironment::getSettingsFile().deleteFile(); }
};

TEST_F (EditorInHost, OpensAtTheStoredWidthShowsKnobAndWaveformAndClosesWithAudioRunning)
{
    TestEnvironment::writeSetting ("editorWidth", "200");
    const auto [result, snapshot] = openEditor ("editor-light.png");

    ASSERT_TRUE (result.isObject());
    EXPECT_EQ ((int) result["width"], 200);
    EXPECT_EQ ((int) result["height"], 301);
    EXPECT_GT ((int) result["blocksProcessed"], 0);

    ASSERT_TRUE (snapshot.isValid());
    ASSERT_EQ (snapshot.getWidth(), 200);

    // At 200 wide: display (10, 10, 180, 95), knob (11, 116, 178, 178).
    const juce::Rectangle<int> display { 10, 10, 180, 95 };
    const juce::Rectangle<int> knob { 11, 116, 178, 178 };

    EXPECT_GT (countAccentPixels (snapshot, display), 50) << "no output trace in the waveform strip";
    EXPECT_GE (countTraceRows (snapshot, display), minimumTraceRows) << "the traces do not react to the audio";
    EXPECT_GT (countPixelsUnlike (snapshot, knob, { 2, 150 }), 2000) << "the knob region is empty";
    EXPECT_EQ (countPixelsUnlike (snapshot, { 0, 0, 200, 5 }, { 2, 2 }), 0) << "the top margin shows only background";
}

TEST_F (EditorInHost, AResizeByTheHostIsStoredAndTheDarkDesktopGivesTheDarkScheme)
{
    DarkDesktop dark;
    ASSERT_TRUE (dark.started) << "xsettingsd is needed, and must announce the dark desktop";

    const auto [result, snapshot] = openEditor ("editor-dark.png", { "--width", "292" });

    ASSERT_TRUE (result.isObject());
    EXPECT_EQ ((int) result["openedWidth"], 146);
    EXPECT_EQ ((int) result["width"], 292);
    EXPECT_EQ ((int) result["height"], 440);
    EXPECT_EQ (TestEnvironment::readSetting ("editorWidth"), "292");

    ASSERT_TRUE (snapshot.isValid());
    EXPECT_LT (snapshot.getPixelAt (2, 200).getBrightness(), 0.3f) << "the editor's background is not dark";
    EXPECT_GT (countAccentPixels (snapshot, { 16, 16, 260, 140 }), 50);
    EXPECT_GE (countTraceRows (snapshot, { 16, 16, 260, 140 }), minimumTraceRows) << "the traces do not react to the audio";
}

// The trace check above must tell audio from silence: with silence playing, it fails.
TEST_F (EditorInHost, SilenceDrawsFlatTracesOnly)
{
    const auto silence = TestEnvironment::getSandbox().getChildFile ("silence.wav");
    juce::AudioBuffer<float> buffer (2, 96000);
    buffer.clear();
    ASSERT_TRUE (WavFiles::write (silence, buffer, 48000.0));

    const auto [result, snapshot] = openEditor ("editor-silence.png", { "--width", "200", "--audio", silence.getFullPathName() });

    ASSERT_TRUE (result.isObject());
    EXPECT_GT ((int) result["blocksProcessed"], 0);
    ASSERT_TRUE (snapshot.isValid());
    EXPECT_LT (countTraceRows (snapshot, { 10, 10, 180, 95 }), minimumTraceRows);
}

// A DAW user opens and closes the editor many times in one session. Each opening here is
// closed as soon as the editor has resized itself to its stored width, while the host's
// window still has that resize to answer; the next opening then runs the host's message loop.
// A few host processes at once, each opening the editor ten times with audio running.
TEST_F (EditorInHost, OpensAndClosesTenTimesInOneHostProcessWithoutACrashOrAnXError)
{
    TestEnvironment::writeSetting ("editorWidth", "200");
    constexpr int openings = 10;
    std::vector<std::future<ProgramRun>> runs;

    for (int i = 0; i < 3; ++i)
        runs.push_back (std::async (std::launch::async, []
        {
            return HostProgram::host ({ "editor", HostProgram::getPluginBundle().getFullPathName(), "--settle", "0",
                                        "--reopen", juce::String (openings), "--attach-delay", "250" });
        }));

    for (auto& pending : runs)
    {
        const auto run = pending.get();
        ASSERT_EQ (run.exitCode, 0) << run.standardError;

        const auto result = run.json();
        EXPECT_EQ ((int) result["xErrors"], 0);
        EXPECT_GT ((int) result["blocksProcessed"], 0);
        ASSERT_EQ (result["reopenedWidths"].size(), openings);

        for (int i = 0; i < openings; ++i)
            EXPECT_EQ ((int) result["reopenedWidths"][i], 200) << "opening " << i;
    }
}
