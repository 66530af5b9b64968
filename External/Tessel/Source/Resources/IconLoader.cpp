/*
 * Builds icon drawables from embedded resources and stores them in IconCache under the name plus
 * the colour key. A plain icon is decoded once. A coloured variant is a copy of the plain drawable
 * with its colours swapped, so the plain drawable is cached first. The getIcon overloads reach the
 * shared cache through juce::SharedResourcePointer.
 */
#include "IconLoader.h"

#include "ResourceData.h"

juce::String IconLoader::getCacheKey (const ColourReplacements& replacements)
{
    if (replacements.empty())
        return {};

    juce::StringArray entries;

    for (const auto& [from, to] : replacements)
        entries.add (from.toDisplayString (true) + "=>" + to.toDisplayString (true));

    return "###" + entries.joinIntoString ("#");
}

std::shared_ptr<juce::Drawable> IconLoader::getDrawable (IconCache& cache, const juce::String& name,
                                                         const ColourReplacements& replacements)
{
    const auto key = name + getCacheKey (replacements);

    // A hit may be a null pointer, which marks an icon already found missing, so it is not looked
    // up again.
    if (cache.drawables.contains (key))
        return cache.drawables[key];

    if (! replacements.empty())
    {
        // Variants of a missing icon are not remembered: the plain name already is.
        const auto base = getDrawable (cache, name, {});

        if (base == nullptr)
            return {};

        std::shared_ptr<juce::Drawable> variant (base->createCopy());

        for (const auto& [from, to] : replacements)
            variant->replaceColour (from, to);

        cache.drawables.set (key, variant);
        return variant;
    }

    const auto data = getResourceData (name);
    // Empty resource data, or data that does not decode as an image, stores a null entry.
    std::shared_ptr<juce::Drawable> drawable (data.isEmpty() ? nullptr
                                                             : juce::Drawable::createFromImageData (data.getData(), data.getSize()).release());
    cache.drawables.set (key, drawable);
    return drawable;
}

std::shared_ptr<juce::Drawable> IconLoader::getIcon (const juce::String& name)
{
    return getIcon (IconSpec (name));
}

std::shared_ptr<juce::Drawable> IconLoader::getIcon (const IconSpec& variant)
{
    juce::SharedResourcePointer<IconCache> cache;
    return getDrawable (*cache, variant.name, variant.replacements);
}

juce::Drawable* IconLoader::getRawIcon (const IconSpec& variant)
{
    juce::SharedResourcePointer<IconCache> cache;
    // The returned shared pointer is dropped here, so only the cache's own copy keeps the drawable
    // alive.
    return getDrawable (*cache, variant.name, variant.replacements).get();
}
