#pragma once

#include <juce_core/juce_core.h>

// The processor architecture of the machine, as the codes of Windows' SYSTEM_INFO give it.
// Windows asks GetSystemInfo; other systems map the machine name the kernel reports.
struct ProcessorArchitecture
{
    static constexpr int intel = 0;     // PROCESSOR_ARCHITECTURE_INTEL
    static constexpr int arm = 5;       // PROCESSOR_ARCHITECTURE_ARM
    static constexpr int ia64 = 6;      // PROCESSOR_ARCHITECTURE_IA64
    static constexpr int amd64 = 9;     // PROCESSOR_ARCHITECTURE_AMD64
    static constexpr int arm64 = 12;    // PROCESSOR_ARCHITECTURE_ARM64
    static constexpr int unknown = 0xffff;

    static int getCode();

    // The code for a machine name as uname reports it ("x86_64", "aarch64", "i686" ...).
    static int getCodeForMachineName (const juce::String& machineName);
};
