#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "Core/Object.h"
#include "Widgets/Label.h"

#include <memory>
#include <utility>
#include <vector>

// The programs that must be closed before an update can be installed: one row per entry
// of the folder that the update helper fills, with the program's icon and name.
class InstanceListView : public juce::Component,
                         public Object
{
public:
    static constexpr int rowHeight = 24;
    static constexpr int iconWidth = 24;
    static constexpr int gap = 3;

    InstanceListView();
    ~InstanceListView() override;

    juce::String getClassName() const override { return "InstanceListView"; }

    // Appends one row per entry of the folder, in the order the folder lists them.
    void setFolder (const juce::File& folder);

    int getPreferredHeight() const;

    void resized() override;

    std::vector<std::pair<std::unique_ptr<juce::ImageComponent>, std::unique_ptr<Label>>> rows;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InstanceListView)
};
