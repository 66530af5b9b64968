#pragma once

#include "IconCache.h"
#include "IconVariant.h"

// Turns embedded icon resources into drawables, each variant built once and kept in the
// shared IconCache.
class IconLoader
{
public:
    // The colour part of a cache key: empty without replacements, else
    // "###FF000000=>FFFFFFFF" with one "#"-separated entry per replacement.
    static juce::String getCacheKey (const ColourReplacements& replacements);

    static std::shared_ptr<juce::Drawable> getDrawable (IconCache& cache, const juce::String& name,
                                                        const ColourReplacements& replacements);

    static std::shared_ptr<juce::Drawable> getIcon (const juce::String& name);
    static std::shared_ptr<juce::Drawable> getIcon (const IconSpec& variant);

    // The cache keeps the drawable: the pointer is valid only while the caller itself
    // holds the cache (a juce::SharedResourcePointer<IconCache>) beyond this call.
    static juce::Drawable* getRawIcon (const IconSpec& variant);

private:
    IconLoader() = delete;
};
