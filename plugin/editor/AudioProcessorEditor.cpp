#include "AudioProcessorEditor.h"

#include "About/AboutDialog.h"
#include "AudioProcessor.h"

namespace
{
constexpr int waveformRefreshMilliseconds = 33;
constexpr int restoreWidthDelayMilliseconds = 100;
constexpr int saveWidthDelayMilliseconds = 500;
constexpr auto editorWidthKey = "editorWidth";
} // namespace

AudioProcessorEditor::AudioProcessorEditor (AudioProcessor& processorToEdit)
    : juce::AudioProcessorEditor (processorToEdit),
      pluginProcessor (&processorToEdit),
      overlays (*this, *this),
      waveformDisplay (&processorToEdit),
      knob (processorToEdit.parameters)
{
    setLookAndFeel (&lookAndFeel);

    addAndMakeVisible (waveformDisplay);
    addAndMakeVisible (knob);

    waveformDisplay.onAboutRequested = [this] { showAboutDialog(); };

    setResizable (true, true);
    setResizeLimits (baseWidth, baseHeight, maximumWidth, maximumHeight);
    getConstrainer()->setFixedAspectRatio ((double) baseWidth / (double) baseHeight);
    setSize (baseWidth, baseHeight);

    waveformTimer.tick.connect<&AudioProcessorEditor::updateWaveform> (this);
    waveformTimer.startTimer (waveformRefreshMilliseconds);

    lookAndFeel.colourSchemeChanged.connect<static_cast<void (juce::Component::*)()> (&juce::Component::repaint)> (this);

    saveWidthTimer.tick.connect<&AudioProcessorEditor::saveEditorWidth> (this);

    restoreWidthTimer.tick.connect<&AudioProcessorEditor::restoreEditorWidth> (this);
    restoreWidthTimer.startTimer (restoreWidthDelayMilliseconds);

    // Results found before the editor opened are shown a moment after it has; otherwise
    // a check that finishes while it is open shows its notice at once.
    if (processorToEdit.updateQuery.hasUpdates())
        Timer::callAfterDelay<&AudioProcessorEditor::showUpdateMessages> (this, updateNoticeDelayMilliseconds);
    else
        processorToEdit.updateQuery.updatesAvailable.connect<&AudioProcessorEditor::showUpdateMessages> (this);
}

AudioProcessorEditor::~AudioProcessorEditor()
{
    // The look-and-feel member goes before the component base: it must not be in use then.
    setLookAndFeel (nullptr);

    // A pending notice goes before the overlay host through which it would show its card.
    pendingUpdateDialog.reset();
}

void AudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void AudioProcessorEditor::resized()
{
    const auto width = getWidth();
    const auto height = getHeight();
    const auto scale = (float) width / (float) baseWidth;

    const auto margin = (int) (8.0f * scale);
    const auto stripHeight = juce::jmin (margin + (int) (70.0f * scale), height);
    const auto gap = juce::jmin ((int) (4.0f * scale), height - stripHeight);
    const auto knobSize = (int) (130.0f * scale);

    const auto displayTop = juce::jmin (margin, stripHeight);
    waveformDisplay.setBounds (margin, displayTop, juce::jmax (width - 2 * margin, 0), stripHeight - displayTop);

    const auto knobTop = stripHeight + gap + (height - stripHeight - gap - knobSize) / 2;
    knob.setBounds ((width - knobSize) / 2, knobTop, knobSize, knobSize);

    // Only the user's or the host's resizes are remembered, not the restore itself.
    if (widthRestored)
        saveWidthTimer.startTimer (saveWidthDelayMilliseconds);
}

void AudioProcessorEditor::updateWaveform()
{
    // With the audio stopped and the stack faded, there is nothing to redraw.
    if (waveformDisplay.pullFrame())
        waveformDisplay.repaint();
}

void AudioProcessorEditor::restoreEditorWidth()
{
    // A resize before the host has put the editor into its window reaches a window that the
    // host may not have made yet, and on Linux from the plug-in's own message thread, which
    // runs until the host attaches the view: the host can die of the X error. The timer
    // keeps trying until the editor is on screen, and the host's loop then runs this.
    if (! isReadyForResize())
        return;

    restoreWidthTimer.stopTimer();

    if (auto* window = dynamic_cast<juce::TopLevelWindow*> (getTopLevelComponent()))
        window->setUsingNativeTitleBar (true);

    auto width = baseWidth;

    if (auto* settings = pluginProcessor->appProperties.getUserSettings())
        width = settings->getIntValue (editorWidthKey, baseWidth);

    // A stored width that is not a number, not positive or out of range would give an
    // editor that cannot be seen or a window far too large: keep it within the limits.
    width = juce::jlimit (baseWidth, maximumWidth, width);

    setBounds (getX(), getY(), width, width * baseHeight / baseWidth);
    widthRestored = true;
}

bool AudioProcessorEditor::isReadyForResize() const
{
    auto* peer = getPeer();
    return peer != nullptr && isShowing() && peer->getNativeHandle() != nullptr;
}

void AudioProcessorEditor::saveEditorWidth()
{
    saveWidthTimer.stopTimer();
    pluginProcessor->storeSetting (editorWidthKey, getWidth());
}

void AudioProcessorEditor::showAboutDialog()
{
    // A card already shown (this one or an update card) stays.
    if (overlays.hasOverlay())
        return;

    overlays.showOverlay (std::make_unique<AboutDialog> (nullptr, false, "icon.png", false));
}

void AudioProcessorEditor::showUpdateMessages()
{
    auto& query = pluginProcessor->updateQuery;
    auto* settings = pluginProcessor->appProperties.getUserSettings();
    const auto latest = query.getLatestVersion();

    // A version the user skipped, or an older one, counts as no newer version.
    if (latest.version > 0 && latest.version > UpdateMessageViewer::getSkippedVersion (settings))
    {
        pendingUpdateDialog = UpdateMessageViewer::showUpdate (latest, overlays, settings);
        query.clearUpdates();
        return;
    }

    const auto messages = query.getMessages();

    if (! messages.empty())
    {
        pendingUpdateDialog = UpdateMessageViewer::showMessage (messages.front(), overlays);
        query.clearUpdates();
    }
}
