/*
 * Builds the library path from the machine name uname reports. A failed uname leaves that name
 * empty, giving a folder named "-linux".
 */
#include "PluginBundle.h"

#include <sys/utsname.h>

juce::File PluginBundle::getVst3Library (const juce::File& folder)
{
    struct utsname names {};
    const juce::String machine (::uname (&names) == 0 ? names.machine : "");

    return folder.getChildFile ("Zelk.vst3")
                 .getChildFile ("Contents")
                 .getChildFile (machine + "-linux")
                 .getChildFile ("Zelk.so");
}
