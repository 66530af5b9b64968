/*
 * Opens a plugin editor in its own desktop window, right-clicks its waveform display and checks
 * the popup menu once in the dark scheme and once in the light one. EditorOnDesktop builds, shows
 * and optionally focuses an editor, pumping the message loop until it is visible. rightClick hands
 * a synthetic right-button press straight to the display. expectMenuInScheme snapshots the open
 * menu and probes its pixels. The test then shows and destroys a second editor, which must leave
 * the menu alone, and finally destroys the first editor, which must take its menu with it.
 */
#include <gtest/gtest.h>

#include "QuietProcessor.h"
#include "TestEnvironment.h"
#include "editor/AudioProcessorEditor.h"

#include "../unit/ImageProbes.h"

namespace
{
void rightClick (WaveformDisplay& display)
{
    const auto now = juce::Time::getCurrentTime();
    const juce::Point<float> point (20.0f, 20.0f);

    // The event is built by hand and passed to mouseDown directly, so no operating-system pointer
    // is involved; one time stamp serves as both event and press time, with a click count of 1.
    display.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), point,
                                         juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier),
                                         juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                         juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                         juce::MouseInputSource::defaultTiltY, &display, &display, now, point, now, 1, false));
}

// An editor in a window of its own, as a host shows it.
struct EditorOnDesktop
{
    EditorOnDesktop (int x, bool takeFocus)
    {
        editor = std::make_unique<AudioProcessorEditor> (processor);
        editor->setTopLeftPosition (x, 100);
        editor->addToDesktop (0);
        editor->setVisible (true);
        // Only the first editor asks for focus; the second one in the test is brought forward
        // without it.
        editor->toFront (takeFocus);
        TestEnvironment::runMessageLoopUntil ([this] { return editor->isShowing(); });

        // JUCE closes menus of a process that is not in front.
        if (takeFocus)
            TestEnvironment::runMessageLoopUntil ([] { return juce::Process::isForegroundProcess(); });
    }

    // Declared before editor, so members are destroyed in reverse order and the editor goes before
    // the processor it was built with.
    QuietProcessor processor;
    std::unique_ptr<AudioProcessorEditor> editor;
};
// Checks the open menu's background and text against the scheme, and keeps a picture of it.
void expectMenuInScheme (juce::Component& menu, bool dark, const char* artefact)
{
    const auto image = menu.createComponentSnapshot (menu.getLocalBounds());
    ImageProbes::saveArtefact (image, TestEnvironment::getArtefactsFolder().getChildFile (artefact));

    const auto background = dark ? juce::Colour (0xff29292b) : juce::Colour (0xfff7f7f7);
    const auto text = dark ? juce::Colour (0xffdddddd) : juce::Colour (0xff000000);
    // One pixel, 4 in from the right edge at half height, must match the scheme's background.
    EXPECT_TRUE (ImageProbes::coloursClose (image.getPixelAt (image.getWidth() - 4, image.getHeight() / 2), background)) << artefact;

    int textPixels = 0;

    // Every pixel near the text colour is counted, and more than 10 must match, so some text is
    // drawn in the scheme's colour.
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (ImageProbes::coloursClose (image.getPixelAt (x, y), text, 40))
                ++textPixels;

    EXPECT_GT (textPixels, 10) << artefact;
}
} // namespace

TEST (WaveformMenu, IsDrawnInTheEditorsSchemeAndClosesWithItsOwnEditorOnly)
{
    for (const auto dark : { true, false })
    {
        auto editor = std::make_unique<EditorOnDesktop> (100, true);
        editor->editor->lookAndFeel.setDarkMode (dark);

        rightClick (editor->editor->waveformDisplay);
        // A SafePointer turns null when the menu component is deleted, which is how the later
        // checks see whether it closed.
        juce::Component::SafePointer<juce::Component> menu (editor->editor->waveformDisplay.getOpenMenu());
        ASSERT_NE (menu, nullptr);
        // After the message loop has run, the menu must still exist, so it was not dismissed as
        // soon as it opened.
        TestEnvironment::runMessageLoopFor (200);
        ASSERT_NE (menu, nullptr);

        expectMenuInScheme (*menu, dark, dark ? "waveform-menu-dark.png" : "waveform-menu-light.png");

        // Another instance's editor closing leaves this menu open.
        {
            // Opened without focus and destroyed at the end of this block.
            EditorOnDesktop other (400, false);
            TestEnvironment::runMessageLoopFor (100);
        }

        TestEnvironment::runMessageLoopFor (100);
        ASSERT_NE (menu, nullptr);
        EXPECT_TRUE (menu->isVisible());
        EXPECT_EQ (editor->editor->waveformDisplay.getOpenMenu(), menu.getComponent());

        // Its own editor closing closes it at once.
        editor.reset();
        // Straight after reset, before the message loop runs again, the menu is already gone or
        // hidden; deletion may still wait for the loop, which the next check awaits.
        EXPECT_TRUE (menu == nullptr || ! menu->isVisible());
        EXPECT_TRUE (TestEnvironment::runMessageLoopUntil ([&] { return menu == nullptr; }));
    }
}
