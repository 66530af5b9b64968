/*
 * Checks that the editor's about request shows the about card only when no other overlay is shown,
 * and never replaces a shown one.
 */
#include <gtest/gtest.h>

#include "About/AboutDialog.h"
#include "QuietProcessor.h"
#include "editor/AudioProcessorEditor.h"

TEST (EditorAbout, TheRequestShowsTheCardOnceAndNeverOverAnotherCard)
{
    QuietProcessor processor;

    {
        AudioProcessorEditor editor (processor);
        ASSERT_TRUE (editor.waveformDisplay.onAboutRequested != nullptr);

        // Calls the waveform display's callback directly, as its menu would.
        editor.waveformDisplay.onAboutRequested();
        ASSERT_TRUE (editor.overlays.hasOverlay());

        auto* shown = editor.overlays.getCurrent();
        auto* card = dynamic_cast<AboutDialog*> (&shown->getContent());
        ASSERT_NE (card, nullptr);
        EXPECT_EQ (card->uuidField, nullptr);
        EXPECT_EQ (card->icon.getIconName(), "icon.png");

        // A second request while the card is shown must leave the same overlay current.
        editor.showAboutDialog();
        EXPECT_EQ (editor.overlays.getCurrent(), shown) << "a second request leaves the shown card";
    }

    {
        // Another card, such as an update notice, stays in front.
        AudioProcessorEditor editor (processor);
        auto other = std::make_unique<juce::Component>();
        other->setSize (100, 50);
        auto* otherContent = other.get();
        // A plain component shown as overlay first; the about request below must leave it in
        // front.
        editor.overlays.showOverlay (std::move (other));

        editor.showAboutDialog();
        ASSERT_TRUE (editor.overlays.hasOverlay());
        EXPECT_EQ (&editor.overlays.getCurrent()->getContent(), otherContent);
    }
}
