/*
 * Reads one registry value. On Windows it comes from the registry through juce::WindowsRegistry,
 * in the requested WoW64 view. Elsewhere it comes from an XML file, whose VALUE entries are
 * searched for a matching path and view. The file's location comes from an environment variable
 * when that holds an absolute path, and otherwise from the build setting.
 */
#include "SystemRegistry.h"

#include "Platform/Files/StrictXml.h"

#if ! JUCE_WINDOWS
 #ifndef ZELK_REGISTRY_FILE
  #error "ZELK_REGISTRY_FILE must name the registry stand-in file (a build setting)"
 #endif
#endif

namespace
{
#if ! JUCE_WINDOWS
constexpr auto locationVariable = "ZELK_REGISTRY_FILE";

// native picks the view that matches the build's pointer size, so a 64-bit build reads the "64"
// entries.
juce::String getViewName (SystemRegistry::View view)
{
    switch (view)
    {
        case SystemRegistry::View::bits32:  return "32";
        case SystemRegistry::View::bits64:  return "64";
        case SystemRegistry::View::native:  break;
    }

    return sizeof (void*) == 8 ? "64" : "32";
}

// The 32 bits of a REG_DWORD, shown as the signed number Windows' callers read from them.
juce::String dwordToText (const juce::String& data)
{
    // Only plain decimal digits are accepted, so "-1", "0x20" or an empty text give empty text and
    // the caller uses the default. "4294967295" becomes "-1", "4294967296" is rejected as wider
    // than 32 bits, and "32" stays "32".
    const auto text = data.trim();

    if (text.isEmpty() || text.length() > 10 || ! text.containsOnly ("0123456789"))
        return {};

    const auto number = text.getLargeIntValue();

    if (number > (juce::int64) 0xffffffffLL)
        return {};

    return juce::String ((int) (juce::uint32) number);
}
#endif
} // namespace

juce::String SystemRegistry::getValue (const juce::String& valuePath, const juce::String& defaultValue, View view)
{
   #if JUCE_WINDOWS
    const auto mode = view == View::bits32 ? juce::WindowsRegistry::WoW64_32bit
                    : view == View::bits64 ? juce::WindowsRegistry::WoW64_64bit
                                           : juce::WindowsRegistry::WoW64_Default;
    return juce::WindowsRegistry::getValue (valuePath, defaultValue, mode);
   #else
    // The file is read only when it passes the checks for XML from outside: a damaged or
    // hostile one reads as no values at all.
    const auto xml = StrictXml::parse (getStandInFile());

    if (xml == nullptr || ! xml->hasTagName ("REGISTRY"))
        return defaultValue;

    const auto viewName = getViewName (view);

    // The first VALUE with a matching path and view decides. Later duplicates are never reached,
    // and an unknown type or a bad DWORD gives the default instead of looking further.
    for (const auto* value : xml->getChildWithTagNameIterator ("VALUE"))
    {
        // Registry paths ignore letter case, as Windows' do.
        if (! value->getStringAttribute ("path").equalsIgnoreCase (valuePath)
            || value->getStringAttribute ("view") != viewName)
            continue;

        const auto type = value->getStringAttribute ("type");
        const auto data = value->getStringAttribute ("data");

        if (type == "REG_SZ")
            return data;

        if (type == "REG_DWORD")
            if (const auto text = dwordToText (data); text.isNotEmpty())
                return text;

        return defaultValue;
    }

    return defaultValue;
   #endif
}

juce::File SystemRegistry::getStandInFile()
{
   #if JUCE_WINDOWS
    return {};
   #else
    const auto configured = juce::SystemStats::getEnvironmentVariable (locationVariable, {});

    // An empty or relative value in the variable is ignored.
    if (juce::File::isAbsolutePath (configured))
        return juce::File (configured);

    return juce::File (ZELK_REGISTRY_FILE);
   #endif
}
