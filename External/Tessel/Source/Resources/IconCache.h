#pragma once

#include <memory>

#include <juce_gui_basics/juce_gui_basics.h>

// The process-wide store of icon drawables, one per resource and colour variant. Reach it
// through juce::SharedResourcePointer<IconCache>: it lives while anybody holds it.
class IconCache
{
public:
    IconCache() = default;

    // By cache key (IconLoader::getCacheKey); an empty pointer remembers a missing icon.
    juce::HashMap<juce::String, std::shared_ptr<juce::Drawable>> drawables { 101 };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IconCache)
};
