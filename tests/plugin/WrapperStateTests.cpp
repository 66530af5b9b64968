#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "HostProgram.h"
#include "TestEnvironment.h"

// JUCE's VST3 wrapper appends private data of its own to the plug-in's state block: a zero
// word, the private data (a ValueTree stream), its size as a 64-bit word and the identifier
// "JUCEPrivateData". Damaged sections, as a broken session file brings them, go to the built
// plug-in through the host program, which must come back unharmed.
namespace
{
constexpr auto identifier = "JUCEPrivateData";

juce::MemoryBlock stateBlock (float value)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML ("<Parameters><PARAM id=\"grel\" value=\"" + juce::String (value) + "\"/></Parameters>"), block);
    return block;
}

juce::MemoryBlock withPrivateData (const juce::MemoryBlock& state, const juce::MemoryBlock& privateData, juce::uint64 declaredSize)
{
    juce::MemoryOutputStream out;
    out << state;
    out.writeInt64 (0);
    out << privateData;
    out.writeInt64 ((juce::int64) declaredSize);
    out << identifier;
    return out.getMemoryBlock();
}

juce::MemoryBlock withPrivateData (const juce::MemoryBlock& state, const juce::MemoryBlock& privateData)
{
    return withPrivateData (state, privateData, privateData.getSize());
}

// A tree nested `depth` children deep, written the way ValueTree writes one.
juce::MemoryBlock nestedChildren (int depth)
{
    juce::MemoryOutputStream out;

    for (int level = 0; level <= depth; ++level)
    {
        out.writeString ("a");
        out.writeCompressedInt (0);
        out.writeCompressedInt (level < depth ? 1 : 0);
    }

    return out.getMemoryBlock();
}

// The wrapper's own tree with a property "Bypass" that holds an array nested `depth` deep,
// written the way var writes one: each level is its size, the array marker 7, the element
// count 1 and the level inside it.
juce::MemoryBlock nestedArrays (int depth)
{
    juce::MemoryBlock innermost;

    {
        juce::MemoryOutputStream out (innermost, false);
        juce::var (false).writeToStream (out);
    }

    const auto sizeOfCompressedInt = [] (int value)
    {
        juce::MemoryOutputStream out;
        out.writeCompressedInt (value);
        return (int) out.getDataSize();
    };

    std::vector<int> levelSizes;
    auto innerSize = (int) innermost.getSize();

    for (int level = 0; level < depth; ++level)
    {
        levelSizes.push_back (1 + sizeOfCompressedInt (1) + innerSize);
        innerSize = sizeOfCompressedInt (levelSizes.back()) + levelSizes.back();
    }

    juce::MemoryOutputStream out;
    out.writeString (identifier);
    out.writeCompressedInt (1);
    out.writeString ("Bypass");

    for (auto size = levelSizes.rbegin(); size != levelSizes.rend(); ++size)
    {
        out.writeCompressedInt (*size);
        out.writeByte (7);
        out.writeCompressedInt (1);
    }

    out << innermost;
    out.writeCompressedInt (0);
    return out.getMemoryBlock();
}

// A tree that asks for room for more children than any memory holds.
juce::MemoryBlock hugeChildCount()
{
    juce::MemoryOutputStream out;
    out.writeString (identifier);
    out.writeCompressedInt (0);
    out.writeCompressedInt (0x7fffffff);
    return out.getMemoryBlock();
}
} // namespace

TEST (PluginState, DamagedPrivateDataOfTheWrapperNeitherCrashesNorHangsTheHost)
{
    struct Case
    {
        const char* name;
        juce::MemoryBlock block;
        double expectedValue;
    };

    const auto state = stateBlock (0.8f);
    const auto tiny = nestedChildren (0);
    const auto emptySection = withPrivateData ({}, {}, 0);
    const juce::MemoryBlock sizeAndIdentifier (static_cast<const char*> (emptySection.getData()) + 8, emptySection.getSize() - 8);

    // A size that does not fit in the block leaves the whole block unread; private data that
    // fits but is larger or deeper than the wrapper's own is skipped and the state read.
    const Case cases[] {
        { "size larger than the block", withPrivateData (state, tiny, state.getSize() + 100), 0.25 },
        { "size wrapping the subtraction", withPrivateData (state, tiny, ~(juce::uint64) 0 - 8), 0.25 },
        { "size of about 2 GB", withPrivateData (state, tiny, 0x7ffffff0), 0.25 },
        { "identifier after a size only", sizeAndIdentifier, 0.25 },
        { "53,000 nested arrays", withPrivateData (state, nestedArrays (53000)), 0.8 },
        { "60,000 nested children", withPrivateData (state, nestedChildren (60000)), 0.8 },
        { "a small nested array", withPrivateData (state, nestedArrays (3)), 0.8 },
        { "a child in the tree", withPrivateData (state, nestedChildren (1)), 0.8 },
        { "room for 2^31 children", withPrivateData (state, hugeChildCount()), 0.8 },
    };

    for (const auto& testCase : cases)
    {
        const auto file = TestEnvironment::getSandbox().getChildFile ("damaged-state.bin");
        ASSERT_TRUE (file.replaceWithData (testCase.block.getData(), testCase.block.getSize()));

        const auto run = HostProgram::host ({ "load-state", HostProgram::getPluginBundle().getFullPathName(),
                                              file.getFullPathName(), "--knob", "0.25" });
        ASSERT_EQ (run.exitCode, 0) << testCase.name << ": " << run.standardError;
        EXPECT_NEAR ((double) run.json()["after"], testCase.expectedValue, 1.0e-6) << testCase.name;
    }
}
