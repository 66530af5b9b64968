#pragma once

#include <juce_core/juce_core.h>

// Reads values of the Windows registry. Other systems have none, so a small file stands in
// for it there: an XML list of values, each with its full path, registry view, type and
// data, for example
//
//   <REGISTRY>
//     <VALUE path="HKEY_LOCAL_MACHINE\SOFTWARE\Zelk\VStNativeType" view="32" type="REG_DWORD" data="32"/>
//   </REGISTRY>
//
// The file is the one named by the environment variable ZELK_REGISTRY_FILE, or else the
// one the build names (ZELK_REGISTRY_FILE in CMake). Read only: the plug-in never writes it.
struct SystemRegistry
{
    // Which of the two registry views of 64-bit Windows a value is read from.
    enum class View
    {
        native,
        bits32,
        bits64
    };

    // A REG_SZ value gives its text and a REG_DWORD value its number as signed decimal
    // text; a missing key or value, or a value of any other type, gives the default.
    static juce::String getValue (const juce::String& valuePath, const juce::String& defaultValue, View view);

    static juce::File getStandInFile();
};
