#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Hosts whose own interface is dark, where the plug-in stays dark whatever the desktop
// setting says.
bool isDarkHost (juce::PluginHostType::HostType hostType);

// The same for the host this process runs in.
bool isDarkHost();
