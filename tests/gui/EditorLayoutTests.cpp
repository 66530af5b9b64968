/*
 * Checks the editor's layout. The parameterised test sets each listed width, with the height kept
 * in the base ratio, and compares the bounds of the editor, the waveform strip and the knob. The
 * second test checks the size, resizability, constrainer limits and look-and-feel that a newly
 * built editor has.
 */
#include <gtest/gtest.h>

#include "QuietProcessor.h"
#include "TestEnvironment.h"
#include "editor/AudioProcessorEditor.h"

namespace
{
// The bounds expected at one width: the editor itself, the waveform strip and the knob, each in
// the editor's coordinates.
struct LayoutCase
{
    int width;
    juce::Rectangle<int> editor, display, knob;
};

// GoogleTest calls this to name a failing case by its width instead of dumping the struct's bytes.
void PrintTo (const LayoutCase& layout, std::ostream* out) { *out << "width " << layout.width; }
} // namespace

class EditorLayout : public testing::TestWithParam<LayoutCase> {};

TEST_P (EditorLayout, ScalesTheStripAndTheKnobWithTheWidth)
{
    const auto& expected = GetParam();
    QuietProcessor processor;
    AudioProcessorEditor editor (processor);

    // Integer division rounds the base 146:220 ratio down. For example, width 200 gives 44000 /
    // 146 = 301, as in the second case.
    editor.setSize (expected.width, expected.width * 220 / 146);

    // Only the size is compared, so the editor's position does not matter.
    EXPECT_EQ (editor.getBounds().withZeroOrigin(), expected.editor);
    EXPECT_EQ (editor.waveformDisplay.getBounds(), expected.display);
    EXPECT_EQ (editor.knob.getBounds(), expected.knob);
}

INSTANTIATE_TEST_SUITE_P (Editor, EditorLayout, testing::Values (
    LayoutCase { 146, { 0, 0, 146, 220 }, { 8, 8, 130, 70 }, { 8, 86, 130, 130 } },
    LayoutCase { 200, { 0, 0, 200, 301 }, { 10, 10, 180, 95 }, { 11, 116, 178, 178 } },
    LayoutCase { 292, { 0, 0, 292, 440 }, { 16, 16, 260, 140 }, { 16, 172, 260, 260 } }));

TEST (Editor, BuildsAtTheBaseSizeWithItsLimitsAndRatio)
{
    QuietProcessor processor;
    AudioProcessorEditor editor (processor);

    EXPECT_EQ (editor.getWidth(), 146);
    EXPECT_EQ (editor.getHeight(), 220);
    EXPECT_TRUE (editor.isResizable());
    EXPECT_EQ (editor.getClassName(), "AudioProcessorEditor");

    auto* constrainer = editor.getConstrainer();
    EXPECT_EQ (constrainer->getMinimumWidth(), 146);
    EXPECT_EQ (constrainer->getMaximumWidth(), 292);
    EXPECT_EQ (constrainer->getMinimumHeight(), 220);
    EXPECT_EQ (constrainer->getMaximumHeight(), 440);
    // Width over height. The limits 146..292 and 220..440 both double, so either end of the range
    // keeps this ratio.
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 146.0 / 220.0);
    EXPECT_EQ (&editor.getLookAndFeel(), &editor.lookAndFeel);
}
