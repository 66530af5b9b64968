/*
 * Decides whether a host, given or detected for the running process, is one of a fixed list of
 * host types.
 */
#include "DarkHost.h"

#include <algorithm>
#include <array>

bool isDarkHost (juce::PluginHostType::HostType hostType)
{
    // Named by enumerator: JUCE renumbers its host types between versions.
    static constexpr std::array darkHosts
    {
        juce::PluginHostType::AppleGarageBand,
        juce::PluginHostType::AppleLogic,
        juce::PluginHostType::AppleMainStage,
        juce::PluginHostType::CakewalkSonar8,
        juce::PluginHostType::CakewalkSonarGeneric,
        juce::PluginHostType::CakewalkByBandlab,
        juce::PluginHostType::FinalCut,
        juce::PluginHostType::FruityLoops,
        juce::PluginHostType::SteinbergCubase4,
        juce::PluginHostType::SteinbergCubase5,
        juce::PluginHostType::SteinbergCubase5Bridged,
        juce::PluginHostType::SteinbergCubase6,
        juce::PluginHostType::SteinbergCubase7,
        juce::PluginHostType::SteinbergCubase8,
        juce::PluginHostType::SteinbergCubase8_5,
        juce::PluginHostType::SteinbergCubase9,
        juce::PluginHostType::SteinbergCubase9_5,
        juce::PluginHostType::SteinbergCubase10,
        juce::PluginHostType::SteinbergCubase10_5,
        juce::PluginHostType::SteinbergCubaseGeneric,
        juce::PluginHostType::StudioOne
    };

    // A linear search over the list; a host type not listed, an unknown host included, gives
    // false.
    return std::find (darkHosts.begin(), darkHosts.end(), hostType) != darkHosts.end();
}

bool isDarkHost()
{
    // A new juce::PluginHostType detects the host of this process on every call.
    return isDarkHost (juce::PluginHostType().type);
}
