#include "EditorSnapshot.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "DrumLoop.h"
#include "ScriptedInput.h"
#include "WavFiles.h"

namespace
{
constexpr double sampleRate = 44100.0;
constexpr int blockSize = 512;

// Plays a looped buffer through the plug-in at about real-time pace, as a host's audio
// thread would while the editor is open.
class AudioFeeder : public juce::Thread
{
public:
    AudioFeeder (juce::AudioPluginInstance& pluginToFeed, juce::AudioBuffer<float> loopToPlay)
        : juce::Thread ("AudioFeeder"), plugin (pluginToFeed), loop (std::move (loopToPlay)) {}

    ~AudioFeeder() override { stopThread (2000); }

    void run() override
    {
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        int position = 0;

        while (! threadShouldExit())
        {
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < blockSize; ++i)
                    block.setSample (channel, i, loop.getSample (juce::jmin (channel, loop.getNumChannels() - 1),
                                                                 (position + i) % loop.getNumSamples()));

            position = (position + blockSize) % loop.getNumSamples();
            plugin.processBlock (block, midi);
            ++blocksProcessed;
            wait ((int) (1000.0 * blockSize / sampleRate));
        }
    }

    std::atomic<int> blocksProcessed { 0 };

private:
    juce::AudioPluginInstance& plugin;
    juce::AudioBuffer<float> loop;
};

juce::AudioBuffer<float> loadLoop (const juce::File& file)
{
    juce::AudioBuffer<float> buffer;
    double fileRate = 0.0;

    if (file != juce::File() && WavFiles::read (file, buffer, fileRate) && buffer.getNumSamples() > 0)
        return buffer;

    return DrumLoop::generate (sampleRate, 2, 2.0);
}

// What the X server shows in the given area of a window, children included.
juce::Image captureWindowArea (unsigned long window, juce::Rectangle<int> area)
{
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr || area.isEmpty())
        return {};

    XSync (display, False);
    auto* xImage = XGetImage (display, (Window) window, area.getX(), area.getY(),
                              (unsigned int) area.getWidth(), (unsigned int) area.getHeight(), AllPlanes, ZPixmap);
    juce::Image image;

    if (xImage != nullptr)
    {
        image = juce::Image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

        const auto channelOf = [] (unsigned long pixel, unsigned long mask)
        {
            int shift = 0;
            while (mask != 0 && (mask & 1) == 0) { mask >>= 1; ++shift; }
            return (juce::uint8) (((pixel >> shift) & mask) * 255 / juce::jmax (1ul, mask));
        };

        for (int y = 0; y < area.getHeight(); ++y)
            for (int x = 0; x < area.getWidth(); ++x)
            {
                const auto pixel = XGetPixel (xImage, x, y);
                pixels.setPixelColour (x, y, juce::Colour (channelOf (pixel, xImage->red_mask),
                                                           channelOf (pixel, xImage->green_mask),
                                                           channelOf (pixel, xImage->blue_mask)));
            }

        XDestroyImage (xImage);
    }

    XCloseDisplay (display);
    return image;
}

void runMessageLoopFor (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

    while (juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
}
} // namespace

juce::var EditorSnapshot::run (PluginHost& host, const Options& options, juce::String& error)
{
    auto& plugin = host.getInstance();

    juce::AudioProcessor::BusesLayout stereo;
    stereo.inputBuses.add (juce::AudioChannelSet::stereo());
    stereo.outputBuses.add (juce::AudioChannelSet::stereo());
    plugin.setBusesLayout (stereo);
    plugin.setRateAndBufferSizeDetails (sampleRate, blockSize);
    plugin.prepareToPlay (sampleRate, blockSize);

    auto feeder = std::make_unique<AudioFeeder> (plugin, loadLoop (options.audioFile));
    feeder->startThread();

    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditorIfNeeded());
    auto* result = new juce::DynamicObject();
    const juce::var resultHolder (result);

    if (editor == nullptr)
    {
        error = "the plug-in has no editor";
    }
    else
    {
        editor->setTopLeftPosition (0, 0);
        editor->addToDesktop (0);
        editor->setVisible (true);
        runMessageLoopFor (options.settleMilliseconds);

        result->setProperty ("openedWidth", editor->getWidth());
        result->setProperty ("openedHeight", editor->getHeight());

        if (options.width > 0)
        {
            editor->setSize (options.width, editor->getHeight() * options.width / juce::jmax (1, editor->getWidth()));
            runMessageLoopFor (options.settleMilliseconds);
        }

        result->setProperty ("width", editor->getWidth());
        result->setProperty ("height", editor->getHeight());

        if (options.imageFile != juce::File())
        {
            const auto image = captureWindowArea ((unsigned long) editor->getWindowHandle(), editor->getLocalBounds());
            options.imageFile.deleteFile();
            juce::FileOutputStream out (options.imageFile);
            juce::PNGImageFormat png;
            const auto written = image.isValid() && out.openedOk() && png.writeImageToStream (image, out);
            result->setProperty ("snapshot", written);

            if (! written)
                error = "cannot capture the editor into " + options.imageFile.getFullPathName();
        }

        if (! options.steps.isEmpty())
            result->setProperty ("steps", ScriptedInput::run (*editor, options.steps, captureWindowArea, runMessageLoopFor));

        // Closing the editor while audio still runs, as a host does when its window closes.
        editor.reset();
        runMessageLoopFor (200);
    }

    result->setProperty ("blocksProcessed", feeder->blocksProcessed.load());
    feeder.reset();
    plugin.releaseResources();
    return error.isEmpty() ? resultHolder : juce::var();
}
