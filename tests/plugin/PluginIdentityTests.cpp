/*
 * Checks the built plug-in bundle as an external host program reports it: identity fields, the
 * parameter list, value/text conversion, bus layouts and saved state. description() runs the
 * host's "describe" command once, passing every value and text the conversion tests look up, and
 * caches the parsed JSON in function statics that all tests share. The state tests save a block
 * through the host, check its binary XML layout and load it back. They then feed hand-built and
 * fixture blocks, where a rejected block must leave the knob at the value it had before loading.
 */
#include <gtest/gtest.h>

#include "HostProgram.h"
#include "TestEnvironment.h"

namespace
{
juce::String bundlePath()
{
    return HostProgram::getPluginBundle().getFullPathName();
}

// The host program's description of the plug-in, asked once for the whole suite.
const juce::var& description()
{
    // Function-local statics run the host only on the first call. The lists passed here must
    // contain every key the "texts" and "values" lookups below use.
    static const auto run = HostProgram::host ({ "describe", bundlePath(),
                                                 "--value-text", "0,0.001,0.5,0.123,1",
                                                 "--text-value", "50.0%|50%|50| 25 % |0.1%|150%|-20%|abc|100|nan|NaN|NAN%" });
    // Kept static so the returned reference stays valid for the rest of the run.
    static const auto parsed = run.json();
    return parsed;
}

const juce::var& grel()
{
    // Relies on "grel" being listed first; index 1 is the wrapper's bypass parameter.
    return description()["parameters"][0];
}

juce::String vst3IdOf (const juce::String& parameterId)
{
    // Masks JUCE's signed hash to its low 31 bits so the id is non-negative. For example, a hash
    // of -5 (0xFFFFFFFB) becomes 0x7FFFFFFB, printed as 2147483643.
    return juce::String ((juce::uint32) parameterId.hashCode() & 0x7fffffff);
}
} // namespace

TEST (PluginIdentity, FactoryClassAsAHostSeesIt)
{
    const auto& plugin = description();
    // If the host failed, the parsed value is not an object and every lookup below would yield
    // void.
    ASSERT_TRUE (plugin.isObject()) << "the host program could not describe the plug-in";

    EXPECT_EQ (plugin["name"].toString(), "Zelk");
    EXPECT_EQ (plugin["manufacturer"].toString(), "Vantorel");
    EXPECT_EQ (plugin["category"].toString(), "Fx|Fx Distortion");
    EXPECT_EQ (plugin["version"].toString(), "1.0.0");
    EXPECT_EQ (plugin["format"].toString(), "VST3");
    EXPECT_FALSE ((bool) plugin["isInstrument"]);
    EXPECT_FALSE ((bool) plugin["acceptsMidi"]);
    EXPECT_FALSE ((bool) plugin["producesMidi"]);
    EXPECT_EQ ((int) plugin["numInputChannels"], 2);
    EXPECT_EQ ((int) plugin["numOutputChannels"], 2);
    EXPECT_EQ ((double) plugin["tailSeconds"], 0.0);
}

TEST (PluginIdentity, OneParameterGrelWithItsRangeAndDefault)
{
    // Beside "grel" a host sees only the bypass parameter that JUCE's VST3 wrapper adds.
    const auto& parameters = description()["parameters"];
    ASSERT_EQ (parameters.size(), 2);
    EXPECT_EQ (parameters[1]["name"].toString(), "Bypass");

    // The VST3 parameter id is derived from the text id "grel".
    EXPECT_EQ (grel()["id"].toString(), vst3IdOf ("grel"));
    EXPECT_EQ (grel()["name"].toString(), "Grel");
    EXPECT_EQ ((double) grel()["default"], 0.0);
    EXPECT_EQ ((double) grel()["value"], 0.0);
    EXPECT_TRUE ((bool) grel()["automatable"]);
}

TEST (PluginIdentity, ParameterTextFromValue)
{
    // Texts carry one decimal and a percent sign, so 0.001 reads as "0.1%".
    const std::pair<const char*, const char*> cases[] {
        { "0", "0.0%" }, { "0.001", "0.1%" }, { "0.5", "50.0%" }, { "0.123", "12.3%" }, { "1", "100.0%" },
    };

    for (const auto& [value, text] : cases)
        EXPECT_EQ (grel()["texts"][value].toString(), text) << "value " << value;
}

TEST (PluginIdentity, ParameterValueFromTextRoundTripsAndClamps)
{
    // A number without "%" is still read as a percent, and surrounding spaces are ignored. Results
    // clamp to 0..1. Unparsable text and any spelling of NaN give 0.
    const std::pair<const char*, double> cases[] {
        { "50.0%", 0.5 }, { "50%", 0.5 }, { "50", 0.5 }, { " 25 % ", 0.25 }, { "0.1%", 0.001 },
        { "150%", 1.0 }, { "-20%", 0.0 }, { "abc", 0.0 }, { "100", 1.0 },
        { "nan", 0.0 }, { "NaN", 0.0 }, { "NAN%", 0.0 },
    };

    for (const auto& [text, value] : cases)
        EXPECT_NEAR ((double) grel()["values"][text], value, 1.0e-6) << "text \"" << text << "\"";
}

TEST (PluginIdentity, AcceptsMonoAndStereoWithEqualInputAndOutputOnly)
{
    auto* layouts = description()["layouts"].getDynamicObject();
    ASSERT_NE (layouts, nullptr);

    // Every layout the host asked about other than mono/mono and stereo/stereo must be refused.
    for (const auto& layout : layouts->getProperties())
    {
        const auto name = layout.name.toString();
        const auto expected = name == "mono/mono" || name == "stereo/stereo";
        EXPECT_EQ ((bool) layout.value, expected) << name;
    }

    // Confirms mismatched and surround layouts were really asked about, so the loop above cannot
    // pass on an empty list.
    EXPECT_TRUE (layouts->hasProperty ("mono/stereo"));
    EXPECT_TRUE (layouts->hasProperty ("5.1/5.1"));
}

TEST (PluginState, RoundTripsThroughTheHost)
{
    const auto stateFile = TestEnvironment::getSandbox().getChildFile ("state.bin");

    const auto saved = HostProgram::host ({ "save-state", bundlePath(), stateFile.getFullPathName(), "--knob", "0.375" });
    ASSERT_EQ (saved.exitCode, 0) << saved.standardError;

    // The block is JUCE's binary XML: magic, length, the tree, a zero byte. JUCE's VST3
    // wrapper appends its own private data after it.
    juce::MemoryBlock block;
    ASSERT_TRUE (stateFile.loadFileAsData (block));
    // The smallest possible block has 9 bytes: magic, length and the zero byte.
    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (block.getData()), 0x21324356u);
    const auto length = juce::ByteOrder::littleEndianInt (static_cast<const char*> (block.getData()) + 4);
    // Makes the terminator readable. A length of 60 puts the tree at bytes 8 to 67 and the zero at
    // byte 68, so 69 bytes are needed.
    ASSERT_LE ((size_t) length + 9, block.getSize());
    EXPECT_EQ (static_cast<const char*> (block.getData())[length + 8], 0);

    // Only the declared length is parsed, so the wrapper's data after the block is ignored.
    const auto xml = juce::parseXML (juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) length));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "Parameters");
    ASSERT_NE (xml->getChildByName ("PARAM"), nullptr);
    EXPECT_EQ (xml->getChildByName ("PARAM")->getStringAttribute ("id"), "grel");
    EXPECT_NEAR (xml->getChildByName ("PARAM")->getDoubleAttribute ("value"), 0.375, 1.0e-6);

    const auto loaded = HostProgram::host ({ "load-state", bundlePath(), stateFile.getFullPathName() });
    ASSERT_EQ (loaded.exitCode, 0) << loaded.standardError;
    EXPECT_NEAR ((double) loaded.json()["after"], 0.375, 1.0e-6);
    EXPECT_EQ (loaded.json()["text"].toString(), "37.5%");
}

namespace
{
juce::MemoryBlock makeBlock (juce::uint32 magic, juce::int64 declaredLength, const juce::String& xml, bool terminate = true)
{
    juce::MemoryOutputStream out;
    out.writeInt ((int) magic);
    // A negative declaredLength writes the tree's real UTF-8 byte count; any other value forges
    // the length field. writeInt writes little-endian, matching the reads above.
    out.writeInt ((int) (declaredLength < 0 ? (juce::int64) xml.getNumBytesAsUTF8() : declaredLength));
    out.write (xml.toRawUTF8(), xml.getNumBytesAsUTF8());

    // Leaving out the zero byte gives "header only" just the 8 header bytes.
    if (terminate)
        out.writeByte (0);

    return out.getMemoryBlock();
}

juce::MemoryBlock fixtureBytes (const juce::String& path)
{
    juce::MemoryBlock bytes;
    juce::File (ZELK_TEST_SOURCE_DIR).getChildFile ("fixtures").getChildFile (path).loadFileAsData (bytes);
    return bytes;
}

constexpr juce::uint32 stateMagic = 0x21324356;
// Its value of 0.8 differs from the 0.25 knob, so an accepted block shows up as a change.
const juce::String goodTree = R"(<?xml version="1.0" encoding="UTF-8"?> <Parameters><PARAM id="grel" value="0.8"/></Parameters>)";
} // namespace

TEST (PluginState, BadBlocksLeaveTheValueAndOtherLetterCaseIsAccepted)
{
    struct Case
    {
        const char* name;
        juce::MemoryBlock block;
        double expectedValue;
    };

    // Each case starts at knob 0.25, so an expected 0.25 means the block was refused. Only
    // "lower-case root" and "well formed" are accepted.
    const Case cases[] {
        { "empty", {}, 0.25 },
        { "header only", makeBlock (stateMagic, 0, {}, false), 0.25 },
        { "wrong magic", makeBlock (0x21324357, -1, goodTree), 0.25 },
        { "zero length", makeBlock (stateMagic, 0, goodTree), 0.25 },
        { "not XML", makeBlock (stateMagic, -1, "Parameters: grel = 0.8"), 0.25 },
        { "another root", makeBlock (stateMagic, -1, goodTree.replace ("Parameters", "OtherPlugin")), 0.25 },
        { "lower-case root", makeBlock (stateMagic, -1, goodTree.replace ("Parameters", "parameters")), 0.8 },
        { "well formed", makeBlock (stateMagic, -1, goodTree), 0.8 },
        { "DOCTYPE then byte BE", fixtureBytes ("state/doctype-then-be.bin"), 0.25 },
        { "instruction after text", fixtureBytes ("state/instruction-after-text.bin"), 0.25 },
        { "value nan", fixtureBytes ("state/value-nan.bin"), 0.25 },
    };

    for (const auto& testCase : cases)
    {
        const auto file = TestEnvironment::getSandbox().getChildFile ("bad-state.bin");
        // The file is reused for every case and appendData adds to what exists, so it is removed
        // first.
        file.deleteFile();
        ASSERT_TRUE (file.create() && file.appendData (testCase.block.getData(), testCase.block.getSize()));

        const auto run = HostProgram::host ({ "load-state", bundlePath(), file.getFullPathName(), "--knob", "0.25" });
        ASSERT_EQ (run.exitCode, 0) << testCase.name << ": " << run.standardError;
        // Confirms the knob really held 0.25 before loading, so an unchanged "after" means a
        // refusal.
        EXPECT_NEAR ((double) run.json()["before"], 0.25, 1.0e-6) << testCase.name;
        EXPECT_NEAR ((double) run.json()["after"], testCase.expectedValue, 1.0e-6) << testCase.name;
    }
}
