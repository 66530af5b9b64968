#include "SystemRoot.h"

#include <unistd.h>

namespace
{
constexpr auto testRootVariable = "ZELK_TEST_SYSROOT";

#if ZELK_HELPER_TEST_BUILD
juce::String getTestRoot()
{
    const auto configured = juce::SystemStats::getEnvironmentVariable (testRootVariable, {});
    return juce::File::isAbsolutePath (configured) ? configured : juce::String();
}
#endif
} // namespace

juce::File SystemRoot::get()
{
   #if ZELK_HELPER_TEST_BUILD
    if (const auto root = getTestRoot(); root.isNotEmpty())
        return juce::File (root);
   #endif

    return juce::File ("/");
}

bool SystemRoot::isSafeToRun()
{
   #if ZELK_HELPER_TEST_BUILD
    return ::geteuid() != 0 || getTestRoot().isNotEmpty();
   #else
    return true;
   #endif
}

juce::StringArray SystemRoot::getChildEnvironment()
{
    juce::StringArray environment { "PATH=/usr/sbin:/usr/bin:/sbin:/bin" };

   #if ZELK_HELPER_TEST_BUILD
    if (const auto root = getTestRoot(); root.isNotEmpty())
        environment.add (juce::String (testRootVariable) + "=" + root);
   #endif

    return environment;
}
