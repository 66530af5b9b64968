/*
 * Builds one row per folder entry, pairing the platform icon of what the entry points to with its
 * name, and stacks the rows in a two-column grid whose height getPreferredHeight reports.
 */
#include "InstanceListView.h"

namespace juce
{
// JUCE's platform icon of a file, as its file browser shows it; an invalid image when the
// system has none.
Image juce_createIconForFile (const File& file);
} // namespace juce

InstanceListView::InstanceListView() = default;

InstanceListView::~InstanceListView()
{
    // Within a row the name goes before the icon.
    for (auto& row : rows)
        row.second.reset();

    rows.clear();
}

void InstanceListView::setFolder (const juce::File& folder)
{
    if (folder.getFullPathName().isEmpty())
        return;

    for (const auto& entry : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
    {
        // A link shows the icon of the file it points to; getLinkedTarget gives back the entry
        // itself when it is no link.
        const auto iconFile = entry.getLinkedTarget();
        const auto icon = juce::juce_createIconForFile (iconFile);

        auto image = std::make_unique<juce::ImageComponent>();

        // Without an icon the row keeps an empty image component, so each row still has two grid
        // items.
        if (icon.isValid())
            image->setImage (icon);

        addAndMakeVisible (*image);

        auto name = std::make_unique<Label> (juce::String());
        name->setText (entry.getFileNameWithoutExtension(), juce::dontSendNotification);
        addAndMakeVisible (*name);

        rows.emplace_back (std::move (image), std::move (name));
    }
}

int InstanceListView::getPreferredHeight() const
{
    const auto count = (int) rows.size();
    // With 24 px rows and 3 px gaps between them, three rows give 3*24 + 2*3 = 78, and no rows
    // give 0.
    return count * rowHeight + juce::jmax (count - 1, 0) * gap;
}

void InstanceListView::resized()
{
    using Track = juce::Grid::TrackInfo;
    using Fr = juce::Grid::Fr;

    juce::Grid grid;
    grid.templateColumns = { Track (juce::Grid::Px (iconWidth)), Track (Fr (1)) };
    grid.columnGap = juce::Grid::Px (gap);
    grid.rowGap = juce::Grid::Px (gap);

    for (auto& row : rows)
    {
        grid.templateRows.add (Track (Fr (1)));
        grid.items.add (juce::GridItem (*row.first));
        grid.items.add (juce::GridItem (*row.second));
    }

    // Laid out over the preferred height, so each Fr(1) row comes out exactly rowHeight tall,
    // whatever the component's own height.
    grid.performLayout ({ 0, 0, getWidth(), getPreferredHeight() });
}
