/*
 * Reports the processor architecture as a Windows SYSTEM_INFO code. Windows takes it straight from
 * GetSystemInfo; other systems map the machine name from uname through getCodeForMachineName.
 */
#include "ProcessorArchitecture.h"

#if JUCE_WINDOWS
 #ifndef NOMINMAX
  #define NOMINMAX
 #endif
 #include <windows.h>
#else
 #include <sys/utsname.h>
#endif

int ProcessorArchitecture::getCode()
{
   #if JUCE_WINDOWS
    SYSTEM_INFO info {};
    GetSystemInfo (&info);
    return (int) info.wProcessorArchitecture;
   #else
    struct utsname names {};

    if (uname (&names) != 0)
        return unknown;

    return getCodeForMachineName (juce::String::fromUTF8 (names.machine));
   #endif
}

int ProcessorArchitecture::getCodeForMachineName (const juce::String& machineName)
{
    // Trimming and lowercasing make " AMD64\n" map the same as "amd64".
    const auto name = machineName.trim().toLowerCase();

    if (name == "x86_64" || name == "amd64" || name == "x64")
        return amd64;

    // The 64-bit ARM names are tested before the plain "arm" prefix below, which "arm64" also
    // starts with; "aarch64_be" matches here too.
    if (name.startsWith ("aarch64") || name == "arm64")
        return arm64;

    if (name == "i386" || name == "i486" || name == "i586" || name == "i686" || name == "x86")
        return intel;

    if (name == "ia64")
        return ia64;

    // What is left of ARM runs 32-bit code ("armv7l", and "armv8l" for 32-bit code on a 64-bit core).
    if (name.startsWith ("arm"))
        return arm;

    return unknown;
}
