#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "Core/Timer.h"
#include "Update/UpdateMessageViewer.h"
#include "Widgets/OverlayModalDialog.h"
#include "GrelKnob.h"
#include "LookAndFeel.h"
#include "WaveformDisplay.h"

class AudioProcessor;

// The plug-in's editor: the waveform strip over the knob, resizable at a fixed ratio from
// 146 x 220 to 292 x 440, remembering its width in the settings file.
class AudioProcessorEditor : public juce::AudioProcessorEditor,
                             public Object
{
public:
    static constexpr int baseWidth = 146;
    static constexpr int baseHeight = 220;
    static constexpr int maximumWidth = 292;
    static constexpr int maximumHeight = 440;

    explicit AudioProcessorEditor (AudioProcessor& processorToEdit);
    ~AudioProcessorEditor() override;

    juce::String getClassName() const override { return "AudioProcessorEditor"; }

    void paint (juce::Graphics& g) override;
    void resized() override;

    void updateWaveform();
    void restoreEditorWidth();

    // Whether the editor is on screen in the host's window, so that it may resize it.
    bool isReadyForResize() const;
    void saveEditorWidth();
    void showAboutDialog();
    void showUpdateMessages();

    static constexpr int updateNoticeDelayMilliseconds = 500;

    AudioProcessor* pluginProcessor = nullptr;
    OverlayHost overlays;
    std::shared_ptr<UpdateMessageViewer::FutureMessageDialog> pendingUpdateDialog;
    LookAndFeel lookAndFeel;
    Timer waveformTimer;
    Timer restoreWidthTimer;
    Timer saveWidthTimer;
    WaveformDisplay waveformDisplay;
    GrelKnob knob;
    bool widthRestored = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioProcessorEditor)
};
