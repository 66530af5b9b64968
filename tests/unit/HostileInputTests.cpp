#include <gtest/gtest.h>

#include "HostProgram.h"
#include "Platform/Files/SharedSettings.h"
#include "Platform/Files/StrictXml.h"
#include "Platform/System/SystemRegistry.h"
#include "QuietProcessor.h"
#include "TestEnvironment.h"
#include "TestSignals.h"
#include "Update/UpdateMessageViewer.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

// Bytes from outside (a host's state block, the settings file, the registry stand-in, a
// typed knob text, a sample rate) end in "ignored" or "read", never in a crash or a hang.
namespace
{
juce::File fixture (const juce::String& path)
{
    // Paths are taken relative to a fixtures folder under ZELK_TEST_SOURCE_DIR.
    return juce::File (ZELK_TEST_SOURCE_DIR).getChildFile ("fixtures").getChildFile (path);
}

juce::MemoryBlock readFixture (const juce::String& path)
{
    juce::MemoryBlock bytes;
    // EXPECT rather than ASSERT: a missing fixture is recorded as a failure, and the caller goes
    // on with an empty block.
    EXPECT_TRUE (fixture (path).loadFileAsData (bytes)) << path;
    return bytes;
}

juce::MemoryBlock makeStateBlock (const juce::String& text)
{
    juce::MemoryOutputStream out;
    // Layout: a fixed 32-bit marker, then the text's length in UTF-8 bytes (not characters), then
    // those bytes and a terminating zero. JUCE writes both integers little-endian.
    out.writeInt ((int) 0x21324356);
    out.writeInt ((int) text.getNumBytesAsUTF8());
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    out.writeByte (0);
    return out.getMemoryBlock();
}

juce::String nestedElements (int depth)
{
    // The chain of <a> elements is empty and closed before PARAM, which stays a direct child of
    // Parameters. nestedElements (2) gives <Parameters><a><a></a></a><PARAM …/></Parameters>,
    // three levels deep counting the root.
    return "<Parameters>" + juce::String::repeatedString ("<a>", depth) + juce::String::repeatedString ("</a>", depth)
         + R"(<PARAM id="grel" value="0.8"/></Parameters>)";
}

// Sets an environment variable to the given bytes for one scope and restores the earlier
// state.
struct ScopedEnvironmentVariable
{
    // The name pointer is kept, not copied, so it must outlive the object. Every caller here
    // passes a string literal.
    ScopedEnvironmentVariable (const char* nameToUse, const std::string& value)
        : name (nameToUse)
    {
        // The earlier value is copied at once, because the text getenv points to may change once
        // setenv runs.
        if (const auto* earlier = std::getenv (name))
            previous = std::string (earlier);

        // An empty value sets the variable to empty rather than removing it. The HOME case relies
        // on this for XDG_CONFIG_HOME.
        setenv (name, value.c_str(), 1);
    }

    ScopedEnvironmentVariable (const char* nameToUse, const juce::String& value)
        : ScopedEnvironmentVariable (nameToUse, value.toStdString())
    {
    }

    ~ScopedEnvironmentVariable()
    {
        // Restores the earlier value, or removes a variable that had none, so each test leaves the
        // process environment as it found it.
        if (previous.has_value())
            setenv (name, previous->c_str(), 1);
        else
            unsetenv (name);
    }

    const char* name;
    std::optional<std::string> previous;
};

// Names of folders that are not UTF-8: a lone continuation byte, a lead byte without its
// continuation byte, both between text. Enough bytes follow the first of them that a copy
// sized short of them overruns its block, whatever room the allocation leaves over.
const std::string notUtf8Names[] { "\x80 a folder whose name is not UTF-8", "\xc0 a folder whose name is not UTF-8",
                                   "a\x80" "b\xc0" "d, a folder whose name is not UTF-8" };

std::string makeFolderNamedWithBytes (const juce::File& parent, const std::string& name, mode_t mode)
{
    // Built as std::string so the name's bytes reach mkdir as they are, without passing through
    // juce::String.
    const auto folder = parent.getFullPathName().toStdString() + "/" + name;
    EXPECT_EQ (::mkdir (folder.c_str(), mode), 0) << std::strerror (errno);
    // chmod follows mkdir because mkdir's mode is reduced by the umask; 01777 needs this to keep
    // its write and sticky bits.
    EXPECT_EQ (::chmod (folder.c_str(), mode), 0);
    return folder;
}

// Must match the text the settings code logs. loggedUnreadable looks for it anywhere in each
// captured line.
constexpr auto unreadableSettings = "cannot be read; using defaults and leaving it unchanged";

bool loggedUnreadable (const CapturingLogger& log)
{
    for (const auto& line : log.getLines())
        if (line.contains (unreadableSettings))
            return true;

    return false;
}
} // namespace

TEST (HostileState, BlocksAreReadOrIgnoredAsAWhole)
{
    // Each row's knob starts at 0.25, so 0.25 after loading means the block was ignored and 0.8
    // means it was read. The nine-digit row, "8e-000000001", is 8 × 10^-1 = 0.8 and is read, while
    // both ten-digit rows are ignored. Thirty-one <a> levels plus the root make the 32 that pass,
    // and 70000 spaces take the block past 65536 bytes.
    const struct
    {
        const char* name;
        juce::MemoryBlock block;
        float expectedKnob;     // 0.25: the block was ignored
    } rows[] {
        { "DOCTYPE then byte BE (19 bytes)", readFixture ("state/doctype-then-be.bin"), 0.25f },
        { "instruction after text (40 bytes)", readFixture ("state/instruction-after-text.bin"), 0.25f },
        { "invalid UTF-8 in an attribute", readFixture ("state/invalid-utf8-in-attribute.bin"), 0.25f },
        { "lead byte at the end", readFixture ("state/lead-byte-at-end.bin"), 0.25f },
        { "text ending inside &#x", readFixture ("state/unfinished-character-reference.bin"), 0.25f },
        { "element after text", readFixture ("state/element-after-text.bin"), 0.25f },
        { "comment", readFixture ("state/comment.bin"), 0.25f },
        { "value nan", readFixture ("state/value-nan.bin"), 0.25f },
        { "value NAN", readFixture ("state/value-upper-case-nan.bin"), 0.25f },
        { "value inf", readFixture ("state/value-infinite.bin"), 0.25f },
        { "value with a ten-digit exponent", readFixture ("state/value-long-exponent.bin"), 0.25f },
        { "value 0 with a ten-digit exponent", readFixture ("state/value-zero-with-long-exponent.bin"), 0.25f },
        { "value with a nine-digit exponent", makeStateBlock (R"(<Parameters><PARAM id="grel" value="8e-000000001"/></Parameters>)"), 0.8f },
        { "value nan under another tag", readFixture ("state/value-nan-in-another-tag.bin"), 0.25f },
        { "50000 nested elements", makeStateBlock (nestedElements (50000)), 0.25f },
        { "24000 nested elements", makeStateBlock (nestedElements (24000)), 0.25f },
        { "32 nested elements", makeStateBlock (nestedElements (31)), 0.8f },
        { "larger than 64 KiB", makeStateBlock (R"(<Parameters><PARAM id="grel" value="0.8"/>)"
                                                + juce::String::repeatedString (" ", 70000) + "</Parameters>"), 0.25f },
        { "declaration and character references", readFixture ("state/character-references.bin"), 0.8f },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // A fresh processor for each row, so no row sees what an earlier one loaded.
        QuietProcessor processor;
        auto* knob = processor.parameters.getParameter ("grel");
        knob->setValueNotifyingHost (0.25f);

        processor.setStateInformation (row.block.getData(), (int) row.block.getSize());
        EXPECT_NEAR (knob->getValue(), row.expectedKnob, 1.0e-6f);
        // Besides the normalised value, the raw value the engine reads must be finite whatever the
        // block held.
        EXPECT_TRUE (std::isfinite (processor.parameters.getRawParameterValue ("grel")->load()));
    }
}

TEST (HostileState, TheProcessorsOwnBlockReadsBack)
{
    QuietProcessor source, target;
    // The target is never set, so reading 0.625 back shows the value travelled in the block.
    source.parameters.getParameter ("grel")->setValueNotifyingHost (0.625f);

    juce::MemoryBlock block;
    source.getStateInformation (block);
    target.setStateInformation (block.getData(), (int) block.getSize());

    EXPECT_NEAR (target.parameters.getParameter ("grel")->getValue(), 0.625f, 1.0e-6f);
}

class HostileSettings : public testing::Test
{
protected:
    // Deleting before and after each test means every test starts with no settings file and leaves
    // none behind.
    void SetUp() override { TestEnvironment::getSettingsFile().deleteFile(); }
    void TearDown() override { TestEnvironment::getSettingsFile().deleteFile(); }

    static void install (const juce::String& fixtureName)
    {
        const auto file = TestEnvironment::getSettingsFile();
        file.getParentDirectory().createDirectory();
        // An ASSERT inside a helper ends only the helper; the calling test carries on after a
        // failed copy.
        ASSERT_TRUE (fixture ("settings/" + fixtureName).copyFileTo (file));
    }
};

// Shared by the test of a file damaged from the start and the test of the skipped version.
const char* const damagedSettingsFixtures[] { "element-after-text.settings", "doctype-then-be.settings",
                                              "instruction-after-text.settings", "invalid-utf8-in-value.settings",
                                              "hostile-xml-in-value.settings", "binary.settings", "other-root.settings" };

TEST_F (HostileSettings, ADamagedFileGivesDefaultsAndIsNeverOverwritten)
{
    for (const auto* name : damagedSettingsFixtures)
    {
        SCOPED_TRACE (name);
        install (name);

        juce::MemoryBlock before;
        // The bytes as installed, to compare with what is on disk after the processor is gone.
        ASSERT_TRUE (TestEnvironment::getSettingsFile().loadFileAsData (before));

        {
            // The logger, the processor and their writes live in this inner scope. The processor
            // is therefore destroyed, and anything it would save on closing has run, before the
            // file is read again.
            CapturingLogger log;
            QuietProcessor processor;
            EXPECT_EQ (processor.appProperties.getUserSettings(), nullptr) << "the instance has no settings file";
            // A write and an update check are both tried against the damaged file, and neither may
            // change it.
            processor.storeSetting ("editorWidth", 400);
            processor.checkForUpdates();
            EXPECT_TRUE (loggedUnreadable (log));
        }

        juce::MemoryBlock after;
        ASSERT_TRUE (TestEnvironment::getSettingsFile().loadFileAsData (after));
        EXPECT_EQ (after, before);
    }
}

TEST_F (HostileSettings, AReadableFileIsReadAndKeepsItsValuesWhenWritten)
{
    install ("readable.settings");
    QuietProcessor processor;

    auto* settings = processor.appProperties.getUserSettings();
    ASSERT_NE (settings, nullptr);
    // 300 is the value held in the readable fixture.
    EXPECT_EQ (settings->getIntValue ("editorWidth"), 300);

    processor.storeSetting ("editorWidth", 400);
    EXPECT_EQ (TestEnvironment::readSetting ("editorWidth"), "400");

    // JUCE stores a value that reads as XML as an element; it reads back the same.
    juce::PropertiesFile reread (TestEnvironment::getSettingsFile(), {});
    // The keys k and x come from the fixture and are not touched by this test. They must survive
    // the rewrite unchanged.
    EXPECT_EQ (reread.getValue ("k"), "<a><b/></a>");
    EXPECT_EQ (reread.getValue ("x"), "<a><b c=\"1\"/></a>");
}

TEST_F (HostileSettings, AFileDamagedAfterOpeningIsLeftAsItIs)
{
    install ("readable.settings");
    QuietProcessor processor;
    ASSERT_NE (processor.appProperties.getUserSettings(), nullptr);

    // The damaged copy replaces the file after the processor has already opened the readable one.
    install ("element-after-text.settings");
    juce::MemoryBlock before;
    ASSERT_TRUE (TestEnvironment::getSettingsFile().loadFileAsData (before));

    CapturingLogger log;
    processor.storeSetting ("editorWidth", 400);
    // Closing the files is where pending settings get saved, so the checks come after it.
    processor.appProperties.closeFiles();
    EXPECT_TRUE (loggedUnreadable (log));

    juce::MemoryBlock after;
    ASSERT_TRUE (TestEnvironment::getSettingsFile().loadFileAsData (after));
    EXPECT_EQ (after, before);
}

TEST_F (HostileSettings, TheSkippedVersionIsReadOnlyFromAFileThatPassesTheCheck)
{
    install ("readable.settings");
    QuietProcessor processor;
    auto* settings = processor.appProperties.getUserSettings();
    ASSERT_NE (settings, nullptr);

    // Another instance skips a version: read afresh from the file.
    {
        // A second PropertiesFile on the same path stands for another instance. Its block ends so
        // it is destroyed, and saved if needed, before the read below.
        juce::PropertiesFile other (TestEnvironment::getSettingsFile(), AudioProcessor::getSettingsOptions());
        SharedSettings::setValue (other, UpdateMessageViewer::skipVersionKey, 65537);
    }
    // settings was opened before the other instance wrote, so 65537 can only come from reading the
    // file afresh.
    EXPECT_EQ (UpdateMessageViewer::getSkippedVersion (settings), 65537);

    // The file replaced while the host runs, as another program or a sync tool may do.
    for (const auto* name : damagedSettingsFixtures)
    {
        SCOPED_TRACE (name);
        install (name);
        CapturingLogger log;
        // Zero is the answer whenever the file fails the check, and the unreadable line is logged
        // each time.
        EXPECT_EQ (UpdateMessageViewer::getSkippedVersion (settings), 0);
        EXPECT_TRUE (loggedUnreadable (log));
    }

    // Values that are no version: one too large for a 32-bit int, a non-number and an empty text
    // all give zero.
    for (const auto* stored : { "99999999999", "x", "" })
    {
        SCOPED_TRACE (stored);
        // Deleted so that each stored value is written into a file holding nothing else.
        TestEnvironment::getSettingsFile().deleteFile();
        juce::PropertiesFile other (TestEnvironment::getSettingsFile(), AudioProcessor::getSettingsOptions());
        SharedSettings::setValue (other, UpdateMessageViewer::skipVersionKey, stored);
        EXPECT_EQ (UpdateMessageViewer::getSkippedVersion (settings), 0);
    }
}

TEST (HostileRegistry, StandInFilesAreReadOrGiveTheDefault)
{
    const struct
    {
        const char* fixtureName;
        const char* expected;
    } rows[] {
        { "readable.xml", "32" },
        { "invalid-utf8-in-attribute.xml", "64" },
        { "lead-byte-ending-attribute.xml", "64" },
        { "doctype-then-be.xml", "64" },
        { "instruction-after-text.xml", "64" },
        { "unfinished-character-reference.xml", "64" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.fixtureName);
        const ScopedEnvironmentVariable location ("ZELK_REGISTRY_FILE", fixture ("registry/" + juce::String (row.fixtureName)).getFullPathName());
        // "64" is the default passed in, so every row but the readable one expects that default
        // back.
        EXPECT_EQ (SystemRegistry::getValue ("HKEY_LOCAL_MACHINE\\SOFTWARE\\Zelk\\VStNativeType", "64", SystemRegistry::View::bits32),
                   row.expected);
    }
}

TEST (HostileKnob, TextsThatAreNoNumberMeanZero)
{
    const struct
    {
        const char* text;
        float expected;
    } rows[] {
        { "nan", 0.0f }, { "NaN", 0.0f }, { "NAN%", 0.0f }, { " nan % ", 0.0f }, { "-nan", 0.0f },
        { "inf", 1.0f }, { "-inf", 0.0f }, { "50", 0.5f }, { "abc", 0.0f }, { "+50", 0.5f }, { "25abc", 0.25f },
        { "1e99999999999", 1.0f }, { "-1e99999999999", 0.0f }, { "1e-99999999999", 0.0f }, { "5e1%", 0.5f },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.text);
        // Traced rows: "25abc" reads its leading 25 as 0.25, and "5e1%" is 50, giving 0.5. "inf"
        // and the huge positive exponent end at 1, while the negative ones and every NaN spelling
        // end at 0.
        const auto value = AudioProcessor::parameterTextToValue (row.text);
        // Exact comparison, which works because 0.5 and 0.25 are exact in float.
        EXPECT_EQ (value, row.expected);
    }
}

TEST (HostileKnob, ANonFiniteValueRunsTheEngineAsZero)
{
    const auto input = TestSignals::makeDrums (2, 4096, 48000.0);

    // A fresh processor per render, so no state carries from one knob value to the next. setValue
    // skips the host notification.
    const auto render = [&input] (float knobValue)
    {
        QuietProcessor processor;
        processor.prepareToPlay (48000.0, 512);
        processor.parameters.getParameter ("grel")->setValue (knobValue);

        auto audio = input;
        juce::MidiBuffer midi;

        for (int start = 0; start < audio.getNumSamples(); start += 512)
        {
            // This buffer refers to audio's own channel data from start onward without copying, so
            // processing writes into audio. 4096 samples make exactly eight blocks of 512.
            juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), audio.getNumChannels(), start, 512);
            processor.processBlock (block, midi);
        }

        return audio;
    };

    // The reference render at zero, which NaN and infinity must reproduce sample for sample.
    const auto atZero = render (0.0f);

    for (const auto knob : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity() })
    {
        SCOPED_TRACE (knob);
        const auto output = render (knob);

        // An empty text from firstDifference is what these checks take as no difference.
        for (int channel = 0; channel < output.getNumChannels(); ++channel)
            EXPECT_EQ (TestSignals::firstDifference (output.getReadPointer (channel), atZero.getReadPointer (channel), output.getNumSamples()), "");
    }
}

TEST (HostileSampleRate, AudioPassesUnchangedUntilAValidPrepare)
{
    const auto input = TestSignals::makeDrums (2, 512, 48000.0);

    for (const auto rate : { 0.0, -48000.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
    {
        SCOPED_TRACE (rate);
        QuietProcessor processor;
        // 0.9, so a prepared engine changes the audio, as the check after the valid prepare shows.
        processor.parameters.getParameter ("grel")->setValueNotifyingHost (0.9f);
        juce::MidiBuffer midi;

        // Each of these rates must be refused, and the block that follows must leave the audio as
        // it came.
        processor.prepareToPlay (rate, 512);
        auto audio = input;
        processor.processBlock (audio, midi);

        for (int channel = 0; channel < audio.getNumChannels(); ++channel)
            EXPECT_EQ (TestSignals::firstDifference (audio.getReadPointer (channel), input.getReadPointer (channel), audio.getNumSamples()), "");

        // The same processor is then prepared properly, so an earlier bad prepare must not stick.
        processor.prepareToPlay (48000.0, 512);
        audio = input;
        processor.processBlock (audio, midi);

        // Only channel 0 is checked for a change, but every sample of it must also be finite.
        EXPECT_NE (TestSignals::firstDifference (audio.getReadPointer (0), input.getReadPointer (0), audio.getNumSamples()), "");

        for (int i = 0; i < audio.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (audio.getSample (0, i)));
    }
}

TEST (StrictXml, TakesOnlyWhatOurDocumentsUse)
{
    // Only what the plug-in's documents use passes: elements, attributes, an XML declaration,
    // standard entities such as &lt;, character references and whitespace between elements. Text
    // beside an element, DTDs, comments, CDATA, processing instructions and a second root all
    // fail. A Latin-1 byte fails even under a Latin-1 declaration, so bytes are held to UTF-8
    // whatever is declared. The zero-byte row is built with an explicit length of 8 so that its
    // embedded zero stays in the text.
    const struct
    {
        const char* name;
        std::string text;
        bool acceptable;
    } rows[] {
        { "element with attributes", R"(<a b="1" c='2'/>)", true },
        { "declaration, text and references", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>&lt;&#65;&#x42;</a>", true },
        { "whitespace between elements", "<a>\n  <b/>\n</a>\n", true },
        { "empty", "", false },
        { "DTD", "<!DOCTYPE a []><a/>", false },
        { "processing instruction", "<a><?x y?></a>", false },
        { "comment", "<a><!-- c --></a>", false },
        { "CDATA", "<a><![CDATA[x]]></a>", false },
        { "text then element", "<a>t<b/></a>", false },
        { "element then text", "<a><b/>t</a>", false },
        { "entity that is not standard", "<a>&nbsp;</a>", false },
        { "non-ASCII element name", "<\xc3\xa9/>", false },
        { "invalid UTF-8", "<a>\xec\x41</a>", false },
        { "Latin-1 byte under a Latin-1 declaration", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xe9</a>", false },
        { "zero byte", std::string ("<a>\0</a>", 8), false },
        { "two root elements", "<a/><b/>", false },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // A pointer and a size are passed, so nothing relies on a terminating zero.
        EXPECT_EQ (StrictXml::isAcceptable (row.text.data(), row.text.size()), row.acceptable);
    }
}

// A host started with HOME or XDG_CONFIG_HOME naming a folder whose name is not UTF-8 loads
// the plug-in with it: the plug-in reads the variable into its settings folder.
TEST (HostileEnvironment, TheProcessorRunsWithHomeAndConfigFoldersThatAreNotUtf8)
{
    const auto parent = TestEnvironment::getSandbox().getChildFile ("not-utf8-home");
    // The sandbox comes from TestEnvironment, and a failed createDirectory ends the test.
    ASSERT_TRUE (parent.createDirectory());

    for (const auto& name : notUtf8Names)
    {
        const auto folder = makeFolderNamedWithBytes (parent, name, 0700);

        for (const auto* variable : { "HOME", "XDG_CONFIG_HOME" })
        {
            SCOPED_TRACE (juce::String (variable) + " = " + juce::String::toHexString (name.data(), (int) name.size()));
            const ScopedEnvironmentVariable home (variable, folder);
            // Declared after home so it is destroyed first and the variables are restored in
            // reverse order.
            std::optional<ScopedEnvironmentVariable> noConfigHome;

            // For HOME, XDG_CONFIG_HOME is set empty so the config folder has to come from HOME.
            // The expected path below is then HOME plus /.config.
            if (std::strcmp (variable, "HOME") == 0)
                noConfigHome.emplace ("XDG_CONFIG_HOME", std::string());

            {
                // Construct, prepare, process silence and release in a scope of their own, so all
                // the processor does with the folder is finished before the check.
                QuietProcessor processor;
                processor.prepareToPlay (48000.0, 256);
                juce::AudioBuffer<float> audio (2, 256);
                audio.clear();
                juce::MidiBuffer midi;
                processor.processBlock (audio, midi);
                processor.releaseResources();
            }

            // The folder keeps its bytes.
            const auto expected = std::strcmp (variable, "HOME") == 0 ? folder + "/.config" : folder;
            // Compared as std::string, byte for byte, so any change to the non-UTF-8 bytes fails.
            EXPECT_EQ (SharedSettings::getUserConfigFolder().getFullPathName().toStdString(), expected);
        }
    }
}

// The update helper started with TMPDIR naming such a folder keeps its log there. It trusts
// no environment as root, so a test run as root runs it as the user nobody.
TEST (HostileEnvironment, TheUpdateHelperRunsWithATemporaryFolderThatIsNotUtf8)
{
    // As root the helper runs as nobody, who cannot reach into the sandbox: the folder is then
    // a new one of this test's in /tmp, made under a name nobody else holds.
    const auto asRoot = ::geteuid() == 0;
    // mkdtemp replaces the XXXXXX in place, which is why pattern is a non-const string and base is
    // made from it afterwards.
    auto pattern = (asRoot ? std::string ("/tmp") : juce::File::getSpecialLocation (juce::File::tempDirectory).getFullPathName().toStdString())
                 + "/not-utf8-tmpdir-XXXXXX";
    ASSERT_NE (::mkdtemp (pattern.data()), nullptr) << std::strerror (errno);
    const juce::File base (pattern);
    // 0755 lets another user, such as nobody when run as root, pass through base into the folders
    // made below.
    ASSERT_EQ (::chmod (pattern.c_str(), 0755), 0);

    // The helper's log folder is named after the uid it runs as, so as root that is 65534, the uid
    // setpriv switches to.
    const auto user = asRoot ? (uid_t) 65534 : ::geteuid();
    // setpriv sets uid and gid to 65534 and clears supplementary groups before starting the
    // helper.
    const juce::StringArray prefix = asRoot ? juce::StringArray { "/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups" }
                                            : juce::StringArray();

    for (const auto& name : notUtf8Names)
    {
        SCOPED_TRACE (juce::String::toHexString (name.data(), (int) name.size()));
        // 01777 lets whichever user runs the helper create its own folder here, with the sticky
        // bit kept.
        const auto folder = makeFolderNamedWithBytes (base, name, 01777);
        const ScopedEnvironmentVariable tmpdir ("TMPDIR", folder);

        auto arguments = prefix;
        // The test build of the helper is started with the argument /UNKNOWN, and it must still
        // exit with 0.
        arguments.addArray ({ ZELK_UPDATE_HELPER_TEST_BUILD, "/UNKNOWN" });
        const auto run = HostProgram::run (arguments);

        EXPECT_EQ (run.exitCode, 0) << run.standardError;
        // A sanitizer report in the error output fails the run even when the exit code is 0.
        EXPECT_FALSE (run.standardError.contains ("Sanitizer")) << run.standardError;

        // The log is expected at TMPDIR/zelk-<uid>/ZelkUpdateLog.txt, inside the non-UTF-8 folder
        // itself.
        const auto log = folder + "/zelk-" + std::to_string (user) + "/ZelkUpdateLog.txt";
        struct stat info {};
        EXPECT_EQ (::stat (log.c_str(), &info), 0) << "no log in the folder";
    }

    // Removes base and every folder made in it; an earlier ASSERT failure returns before this
    // point.
    base.deleteRecursively();
}
