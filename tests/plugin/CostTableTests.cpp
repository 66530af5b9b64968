#include <gtest/gtest.h>

#include <cmath>

#include "HostProgram.h"

// The host program's cost table: Zelk and LV2 plug-ins from Debian's mda-lv2 loaded side by
// side, played through alone and chained, each with its share of one core.
TEST (CostTable, MeasuresZelkBesideLv2PluginsAloneAndChained)
{
    const juce::StringArray others { "http://drobilla.net/plugins/mda/Overdrive", "http://drobilla.net/plugins/mda/RingMod" };
    const auto run = HostProgram::host ({ "cost", HostProgram::getPluginBundle().getFullPathName(), "--knobs", "0.2,0.9",
                                          "--lv2", others.joinIntoString (","), "--seconds", "0.5", "--rounds", "3" });
    ASSERT_EQ (run.exitCode, 0) << run.standardError;

    const auto result = run.json();
    EXPECT_EQ ((int) result["blockSize"], 512);
    EXPECT_EQ ((double) result["sampleRate"], 48000.0);
    EXPECT_EQ ((int) result["rounds"], 3);

    const auto* rows = result["rows"].getArray();
    ASSERT_NE (rows, nullptr);
    const juce::StringArray expectedNames { "Zelk, knob 0.200", "Zelk, knob 0.900", "Overdrive", "RingMod", "chain of 2" };
    ASSERT_EQ (rows->size(), expectedNames.size());

    for (int i = 0; i < rows->size(); ++i)
    {
        const auto& row = rows->getReference (i);
        EXPECT_EQ (row["name"].toString(), expectedNames[i]);
        EXPECT_GT ((double) row["percentOfOneCore"], 0.0) << expectedNames[i];
        EXPECT_EQ (row.hasProperty ("ratioToChain"), i < 2) << expectedNames[i];
    }

    // The host program divides the unrounded figures and prints each one on its own, so the
    // ratio recomputed from the printed figures may differ in its last few digits.
    const auto chain = (double) rows->getReference (4)["percentOfOneCore"];
    const auto expectedRatio = (double) rows->getReference (0)["percentOfOneCore"] / chain;
    EXPECT_NEAR ((double) rows->getReference (0)["ratioToChain"], expectedRatio, 1.0e-12 * std::abs (expectedRatio));
}

TEST (CostTable, AnUnknownPluginIsAnError)
{
    const auto run = HostProgram::host ({ "cost", HostProgram::getPluginBundle().getFullPathName(), "--lv2",
                                          "http://example.invalid/no-such-plugin", "--seconds", "0.1", "--rounds", "1" });
    EXPECT_EQ (run.exitCode, 1);
    EXPECT_TRUE (run.standardError.contains ("no-such-plugin")) << run.standardError;
}
