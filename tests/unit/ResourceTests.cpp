/*
 * Tests the lookup of embedded resources and the icons built from them. getResourceData finds
 * BinaryData entries by file name. The icon.png bytes are checked as a PNG header, and
 * BinaryData::getNamedResource is probed through its name hash. IconSpec collects colour
 * replacements in a map ordered by ColourLess, IconLoader::getCacheKey turns them into a key
 * string, and IconLoader::getIcon and getRawIcon keep their drawables in a shared IconCache,
 * checked through its drawables map and by painting the results.
 */
#include <gtest/gtest.h>

#include "BinaryData.h"
#include "Resources/IconLoader.h"
#include "Resources/ResourceData.h"

#include "ImageProbes.h"

using ImageProbes::coloursClose;

namespace
{
// The rule the resource table is generated with: hash = hash * 31 + byte (signed), unsigned 32-bit.
juce::uint32 nameHash (const char* name)
{
    // An empty name hashes to 0.
    juce::uint32 hash = 0;

    for (; *name != 0; ++name)
        hash = hash * 31 + (juce::uint32) (juce::int32) (signed char) *name;

    return hash;
}

// The caller must keep offset + 4 within the block.
juce::uint32 readBigEndian (const juce::MemoryBlock& block, size_t offset)
{
    const auto* bytes = static_cast<const juce::uint8*> (block.getData()) + offset;
    return ((juce::uint32) bytes[0] << 24) | ((juce::uint32) bytes[1] << 16) | ((juce::uint32) bytes[2] << 8) | bytes[3];
}

// A black 10 x 10 square on transparent ground, as a vector icon.
std::shared_ptr<juce::Drawable> blackSquare()
{
    // The two raw literals join into one SVG: a 10 px rectangle at 5..15 inside a 20 x 20 view
    // box.
    const auto svg = juce::parseXML (R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="20" viewBox="0 0 20 20">)"
                                     R"(<rect x="5" y="5" width="10" height="10" fill="#000000"/></svg>)");
    // The unique_ptr from createFromSVG is turned into the shared_ptr the cache stores.
    return std::shared_ptr<juce::Drawable> (juce::Drawable::createFromSVG (*svg).release());
}

// Draws the drawable centred and fitted into a transparent square image of size x size.
juce::Image paint (const juce::Drawable& drawable, int size)
{
    juce::Image image (juce::Image::ARGB, size, size, true);
    juce::Graphics g (image);
    drawable.drawWithin (g, { 0.0f, 0.0f, (float) size, (float) size }, juce::RectanglePlacement::centred, 1.0f);
    return image;
}
} // namespace

TEST (Resources, FileNamesFindTheirResourceWithDotsAsUnderscoresAndCaseKept)
{
    // Only the exact-case names icon.png and icon_png find data. Other names, including the empty
    // one, give an empty block.
    const struct { const char* name; bool found; } cases[]
    {
        { "icon.png", true }, { "icon_png", true }, { "Icon.png", false }, { "icon.PNG", false },
        { "DropDownArrow.svg", false }, { "Acknowledgements.txt", false }, { "", false },
    };

    for (const auto& c : cases)
    {
        const auto data = getResourceData (c.name);
        EXPECT_EQ (data.getSize(), c.found ? (size_t) BinaryData::icon_pngSize : 0u) << c.name;

        if (c.found)
        {
            EXPECT_EQ (std::memcmp (data.getData(), BinaryData::icon_png, data.getSize()), 0) << c.name;
        }
    }
}

TEST (Resources, TheIconIsA2048PixelSquareGreyscalePngWithAlpha)
{
    const auto data = getResourceData ("icon.png");
    // At least enough bytes for the signature and the header fields read below.
    ASSERT_GT (data.getSize(), 33u);

    EXPECT_EQ (std::memcmp (data.getData(), "\x89PNG\r\n\x1a\n", 8), 0);
    // The width and height sit at offsets 16 and 20, stored big-endian.
    EXPECT_EQ (readBigEndian (data, 16), 2048u);
    EXPECT_EQ (readBigEndian (data, 20), 2048u);
    EXPECT_EQ (static_cast<const char*> (data.getData())[24], 8) << "bit depth";
    EXPECT_EQ (static_cast<const char*> (data.getData())[25], 4) << "greyscale with alpha";
}

TEST (Resources, TheTableIsLookedUpByTheNamesHash)
{
    EXPECT_EQ (nameHash ("icon_png"), 0xd4093963u);

    // "po" + 31 less in the last letter keeps the hash: the same entry answers.
    EXPECT_EQ (nameHash ("icon_poH"), 0xd4093963u);
    int size = -1;
    // The lookup goes by hash, so the colliding name gets icon.png's data and size.
    EXPECT_EQ (BinaryData::getNamedResource ("icon_poH", size), BinaryData::icon_png);
    EXPECT_EQ (size, BinaryData::icon_pngSize);

    size = -1;
    EXPECT_EQ (BinaryData::getNamedResource (nullptr, size), nullptr);
    // A failed lookup sets the size to 0 and returns null.
    EXPECT_EQ (size, 0);

    size = -1;
    EXPECT_EQ (BinaryData::getNamedResource ("icon_pnh", size), nullptr);
    EXPECT_EQ (size, 0);
}

TEST (IconVariants, BlackIsReplacedByTheFirstColourGiven)
{
    IconSpec variant ("icon.png");
    EXPECT_TRUE (variant.replacements.empty());

    // withColour returns the same spec, so calls chain. The second call leaves black's first
    // replacement as it is.
    auto& chained = variant.withColour (juce::Colours::white).withColour (juce::Colours::red);
    EXPECT_EQ (&chained, &variant);
    ASSERT_EQ (variant.replacements.size(), 1u);
    EXPECT_EQ (variant.replacements.begin()->first, juce::Colour (0xff000000));
    EXPECT_EQ (variant.replacements.begin()->second, juce::Colours::white);
}

TEST (IconVariants, ColoursAreOrderedByTheirPremultipliedValue)
{
    const struct { juce::uint32 colour, premultiplied; } cases[]
    {
        { 0xff123456, 0xff123456 }, { 0x00ffffff, 0 }, { 0x00123456, 0 }, { 0x80ff0000, 0x807f0000 }, { 0x01ffffff, 0x01010101 },
    };

    // All fully transparent colours map to 0.
    for (const auto& c : cases)
        EXPECT_EQ (ColourLess::premultiplied (juce::Colour (c.colour)), c.premultiplied) << std::hex << c.colour;

    const ColourLess less;
    EXPECT_FALSE (less (juce::Colour (0x00ff0000), juce::Colour (0x0000ff00)));
    // Transparent colours compare equal both ways, so the map keeps them under one key.
    EXPECT_FALSE (less (juce::Colour (0x0000ff00), juce::Colour (0x00ff0000))) << "transparent colours are one key";
    EXPECT_TRUE (less (juce::Colour (0x80ff0000), juce::Colour (0xff000000)));
}

TEST (IconCacheKeys, ListEveryReplacementInTheMapsOrder)
{
    EXPECT_EQ (IconLoader::getCacheKey ({}), "");
    EXPECT_EQ ("icon.png" + IconLoader::getCacheKey (IconSpec ("icon.png").withColour (juce::Colours::white).replacements),
               "icon.png###FF000000=>FFFFFFFF");

    const ColourReplacements two { { juce::Colour (0xff000000), juce::Colour (0xff00ff00) },
                                   { juce::Colour (0x80ff0000), juce::Colour (0x00000000) } };
    // The key is "##" followed by "#from=>to" for each replacement. 80FF0000 comes first because
    // its premultiplied value, 0x807f0000, is below 0xff000000.
    EXPECT_EQ (IconLoader::getCacheKey (two), "###80FF0000=>00000000#FF000000=>FF00FF00");
}

TEST (IconCaches, EachVariantIsBuiltOnceFromTheCachedPlainIcon)
{
    juce::SharedResourcePointer<IconCache> cache;
    // The cache is shared between tests, so it is cleared to make the counts start at zero.
    cache->drawables.clear();

    const auto plain = IconLoader::getIcon ("icon.png");
    ASSERT_NE (plain, nullptr);
    // The PNG's drawable bounds match its 2048 pixel size.
    EXPECT_EQ (plain->getDrawableBounds(), juce::Rectangle<float> (0.0f, 0.0f, 2048.0f, 2048.0f));

    const auto white = IconLoader::getIcon (IconSpec ("icon.png").withColour (juce::Colours::white));
    const auto whiteAgain = IconLoader::getIcon (IconSpec ("icon.png").withColour (juce::Colours::white));
    const auto red = IconLoader::getIcon (IconSpec ("icon.png").withColour (juce::Colours::red));

    EXPECT_EQ (white, whiteAgain);
    EXPECT_NE (white, red);
    EXPECT_NE (white, plain);
    EXPECT_EQ (IconLoader::getIcon ("icon.png"), plain) << "the plain icon is parsed once";
    // getRawIcon returns the pointer held by the same cached red variant.
    EXPECT_EQ (IconLoader::getRawIcon (IconSpec ("icon.png").withColour (juce::Colours::red)), red.get());

    // Three entries: the plain icon and the white and red variants. whiteAgain was served from the
    // cache.
    EXPECT_EQ (cache->drawables.size(), 3);
    EXPECT_TRUE (cache->drawables.contains ("icon.png###FF000000=>FFFFFFFF"));
    EXPECT_TRUE (cache->drawables.contains ("icon.png###FF000000=>FFFF0000"));
}

TEST (IconCaches, AMissingIconIsRememberedAndItsVariantsAreNot)
{
    juce::SharedResourcePointer<IconCache> cache;
    cache->drawables.clear();

    EXPECT_EQ (IconLoader::getIcon ("DropDownArrow.svg"), nullptr);
    EXPECT_EQ (IconLoader::getIcon (IconSpec ("DropDownArrow.svg").withColour (juce::Colours::white)), nullptr);
    EXPECT_EQ (IconLoader::getRawIcon (IconSpec ("DropDownArrow.svg").withColour (juce::Colours::red)), nullptr);

    // Only the plain name is stored, holding a null, and the failed variants leave no entries.
    EXPECT_EQ (cache->drawables.size(), 1);
    EXPECT_TRUE (cache->drawables.contains ("DropDownArrow.svg"));
    EXPECT_EQ (cache->drawables["DropDownArrow.svg"], nullptr);
}

TEST (IconCaches, TheCacheLivesWhileAnybodyHoldsIt)
{
    std::shared_ptr<juce::Drawable> kept;

    {
        juce::SharedResourcePointer<IconCache> holder;
        holder->drawables.clear();
        kept = IconLoader::getIcon ("icon.png");
        EXPECT_EQ (holder->drawables.size(), 1);
    }

    // The last holder went: a new cache starts empty, while the handed-out icon lives on.
    juce::SharedResourcePointer<IconCache> fresh;
    // When the last SharedResourcePointer goes, the cache goes with it; the new holder gets an
    // empty one.
    EXPECT_EQ (fresh->drawables.size(), 0);
    ASSERT_NE (kept, nullptr);
    // The shared_ptr that was handed out keeps its drawable alive after the cache is gone.
    EXPECT_FALSE (kept->getDrawableBounds().isEmpty());
}

TEST (IconCaches, ARecolouredVectorIconIsPaintedInTheNewColour)
{
    juce::SharedResourcePointer<IconCache> cache;
    cache->drawables.clear();
    // The vector square is stored under a name of its own, so the variant is built from it.
    cache->drawables.set ("square.svg", blackSquare());

    const auto white = IconLoader::getIcon (IconSpec ("square.svg").withColour (juce::Colours::white));
    ASSERT_NE (white, nullptr);

    const auto drawAsIs = [] (const juce::Drawable& drawable)
    {
        juce::Image image (juce::Image::ARGB, 20, 20, true);
        juce::Graphics g (image);
        // Drawn at the origin at scale 1, pixels match SVG units: (10, 10) is inside the 5..15
        // square, and (3, 3) and (16, 16) are outside it.
        drawable.drawAt (g, 0.0f, 0.0f, 1.0f);
        return image;
    };

    const auto image = drawAsIs (*white);
    EXPECT_TRUE (coloursClose (image.getPixelAt (10, 10), juce::Colours::white));
    EXPECT_EQ (image.getPixelAt (3, 3).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (16, 16).getAlpha(), 0);

    // The cached plain icon keeps its black.
    EXPECT_TRUE (coloursClose (drawAsIs (*IconLoader::getIcon ("square.svg")).getPixelAt (10, 10), juce::Colours::black));
}

TEST (IconCaches, ThePngIconShowsABlackSpeakerAndArcsOnTransparentGround)
{
    juce::SharedResourcePointer<IconCache> cache;
    const auto icon = IconLoader::getIcon ("icon.png");
    ASSERT_NE (icon, nullptr);

    // The 2048 px icon is scaled down into 256 px, and the probe points are in that 256 px image.
    const auto image = paint (*icon, 256);
    EXPECT_EQ (image.getPixelAt (5, 5).getAlpha(), 0) << "transparent corner";
    EXPECT_TRUE (coloursClose (image.getPixelAt (45, 120), juce::Colours::black)) << "the speaker's magnet";
    EXPECT_TRUE (coloursClose (image.getPixelAt (128, 128), juce::Colours::black)) << "the cone";
    EXPECT_TRUE (coloursClose (image.getPixelAt (215, 128), juce::Colours::black)) << "the outer arc";
    EXPECT_EQ (image.getPixelAt (203, 128).getAlpha(), 0) << "between the arcs";
}
