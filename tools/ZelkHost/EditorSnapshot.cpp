/*
 * Opens a plug-in's editor on an X11 display and drives it with scripted steps, while an
 * AudioFeeder thread keeps audio running at roughly real-time pace. run takes one of two paths. In
 * the first, it opens the editor reopenCount times and records the width each one settles at. In
 * the second, it opens the editor once, resizes it if asked, and runs steps of the form "name:
 * argument": waits, probes of threads and child processes, pixel waits, snapshots and made-up
 * input through XTest, stopping at the first error. Pixels are read from the X server with
 * XGetImage. On both paths the feeder is stopped and the plug-in's resources are released, and the
 * result is returned only if error stayed empty.
 */
#include "EditorSnapshot.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <dlfcn.h>
#include <unistd.h>

#include "DrumLoop.h"
#include "ProcessProbe.h"
#include "WavFiles.h"
#include "XErrorHandling.h"

namespace
{
constexpr double sampleRate = 44100.0;
constexpr int blockSize = 512;

// How long a step that waits for something gives up: "wait-file", "wait-colour",
// "wait-thread" and the menu steps; and how long a reopened editor's restore is waited for.
constexpr int waitLimitMilliseconds = 60000;

// Plays a looped buffer through the plug-in at about real-time pace, as a host's audio
// thread would while the editor is open.
class AudioFeeder : public juce::Thread
{
public:
    // Takes the loop by value and keeps it for the whole life of the thread.
    AudioFeeder (juce::AudioPluginInstance& pluginToFeed, juce::AudioBuffer<float> loopToPlay)
        : juce::Thread ("AudioFeeder"), plugin (pluginToFeed), loop (std::move (loopToPlay)) {}

    // Asks the thread to stop and waits up to two seconds for it.
    ~AudioFeeder() override { stopThread (2000); }

    void run() override
    {
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        int position = 0;

        while (! threadShouldExit())
        {
            // A mono loop feeds both channels through the jmin on the channel index; the modulo
            // wraps reads past the end, so a loop of any length plays seamlessly.
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < blockSize; ++i)
                    block.setSample (channel, i, loop.getSample (juce::jmin (channel, loop.getNumChannels() - 1),
                                                                 (position + i) % loop.getNumSamples()));

            position = (position + blockSize) % loop.getNumSamples();
            plugin.processBlock (block, midi);
            ++blocksProcessed;
            // About one block's duration, 1000 × 512 / 44100 ≈ 11 ms; the time spent processing is
            // not subtracted, so the pace is only roughly real time.
            wait ((int) (1000.0 * blockSize / sampleRate));
        }
    }

    // Written by the feeder thread and read by run when it finishes.
    std::atomic<int> blocksProcessed { 0 };

private:
    juce::AudioPluginInstance& plugin;
    juce::AudioBuffer<float> loop;
};

// Falls back to a two-second generated loop when no file is given, the file can't be read or it
// has no samples.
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
    // Opens its own connection for each capture; returns an empty image when there is no display
    // or the area is empty.
    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr || area.isEmpty())
        return {};

    // Makes the server handle all pending requests before the pixels are read.
    XSync (display, False);
    auto* xImage = XGetImage (display, (Window) window, area.getX(), area.getY(),
                              (unsigned int) area.getWidth(), (unsigned int) area.getHeight(), AllPlanes, ZPixmap);
    juce::Image image;

    if (xImage != nullptr)
    {
        image = juce::Image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

        // Moves a channel mask down to bit 0 and scales the value to 0 to 255, e.g. mask 0xff0000
        // shifts by 16 and value 0xff gives 255, and a 5-bit mask value 31 also gives 255; jmax
        // prevents a division by zero when the mask is zero.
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

// Clicks and keys as a user's, through the X server's XTest extension (loaded at run time,
// so the host program needs it only where scripts use it).
class XInput
{
public:
    // The display is opened only when all three XTest functions resolve, so isAvailable means that
    // every input method can be called.
    XInput()
    {
        library = ::dlopen ("libXtst.so.6", RTLD_LAZY);

        if (library != nullptr)
        {
            fakeMotion = reinterpret_cast<FakeMotion> (::dlsym (library, "XTestFakeMotionEvent"));
            fakeButton = reinterpret_cast<FakeButton> (::dlsym (library, "XTestFakeButtonEvent"));
            fakeKey = reinterpret_cast<FakeKey> (::dlsym (library, "XTestFakeKeyEvent"));
        }

        if (fakeMotion != nullptr && fakeButton != nullptr && fakeKey != nullptr)
            display = XOpenDisplay (nullptr);
    }

    ~XInput()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    bool isAvailable() const noexcept { return display != nullptr; }

    void click (juce::Point<int> screenPosition, unsigned int button = 1)
    {
        // Screen -1 means the pointer's current screen; the press and release are each sent with a
        // 20 ms delay, in milliseconds as XTest takes it.
        fakeMotion (display, -1, screenPosition.x, screenPosition.y, 0);
        XSync (display, False);
        fakeButton (display, button, True, 20);
        fakeButton (display, button, False, 20);
        XSync (display, False);
    }

    void moveTo (juce::Point<int> screenPosition)
    {
        fakeMotion (display, -1, screenPosition.x, screenPosition.y, 0);
        XSync (display, False);
    }

    // The top-most mapped override-redirect window other than the editor's own: JUCE's
    // popup menus are windows of that kind. Zero when none is open.
    Window findMenuWindow (Window editorWindow, juce::Rectangle<int>& bounds)
    {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        Window found = 0;

        // XQueryTree lists the root's children from the bottom of the stacking order to the top,
        // so the loop scans from the end and stops at the top-most match.
        if (XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &count) == 0)
            return 0;

        for (auto i = (int) count - 1; i >= 0 && found == 0; --i)
        {
            XWindowAttributes attributes;

            if (children[i] != editorWindow && XGetWindowAttributes (display, children[i], &attributes) != 0
                && attributes.map_state == IsViewable && attributes.override_redirect)
            {
                found = children[i];
                // Position and size relative to the root window, i.e. screen coordinates.
                bounds = { attributes.x, attributes.y, attributes.width, attributes.height };
            }
        }

        if (children != nullptr)
            XFree (children);

        return found;
    }

    // Takes an X keysym name such as "Return"; returns false when the name is unknown, without
    // sending anything.
    bool key (const juce::String& keysymName)
    {
        const auto keysym = XStringToKeysym (keysymName.toRawUTF8());

        if (keysym == NoSymbol)
            return false;

        const auto code = XKeysymToKeycode (display, keysym);
        fakeKey (display, code, True, 0);
        fakeKey (display, code, False, 20);
        XSync (display, False);
        return true;
    }

private:
    using FakeMotion = int (*) (Display*, int, int, int, unsigned long);
    using FakeButton = int (*) (Display*, unsigned int, Bool, unsigned long);
    using FakeKey = int (*) (Display*, unsigned int, Bool, unsigned long);

    void* library = nullptr;
    Display* display = nullptr;
    FakeMotion fakeMotion = nullptr;
    FakeButton fakeButton = nullptr;
    FakeKey fakeKey = nullptr;
};

// The names of this process's threads and its child processes.
juce::var probeProcess()
{
    juce::Array<juce::var> threads, children;

    for (const auto& name : ProcessProbe::getThreadNames())
        threads.add (name);

    for (auto child : ProcessProbe::getChildProcesses())
        children.add (child);

    auto* probe = new juce::DynamicObject();
    probe->setProperty ("threads", threads);
    probe->setProperty ("children", children);
    return probe;
}

bool writeSnapshot (juce::AudioProcessorEditor& editor, const juce::File& file);

// Dispatches messages in slices of up to 10 ms until the deadline, so the loop can end up to one
// slice late.
void runMessageLoopFor (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

    while (juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
}

// Something the plug-in does in its own time: the steps go on as soon as it has happened,
// however slow the machine, and give up only after a generous limit.
bool runMessageLoopUntil (const std::function<bool()>& condition)
{
    // The condition is checked before each slice, so one that is already true returns at once
    // without dispatching.
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) waitLimitMilliseconds;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return false;

        runMessageLoopFor (10);
    }

    return true;
}

// Compares each colour channel with a tolerance of 8; alpha is not compared.
bool coloursClose (juce::Colour a, juce::Colour b)
{
    constexpr int tolerance = 8;
    return std::abs (a.getRed() - b.getRed()) <= tolerance
        && std::abs (a.getGreen() - b.getGreen()) <= tolerance
        && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}
} // namespace

namespace
{
bool writeSnapshot (juce::AudioProcessorEditor& editor, const juce::File& file)
{
    // Captures only the editor's own area, taken from its native window.
    const auto image = captureWindowArea ((unsigned long) editor.getWindowHandle(), editor.getLocalBounds());
    // JUCE's FileOutputStream appends to an existing file, so the old file is deleted first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    return image.isValid() && out.openedOk() && png.writeImageToStream (image, out);
}
} // namespace

juce::var EditorSnapshot::run (PluginHost& host, const Options& options, juce::String& error)
{
    auto& plugin = host.getInstance();

    juce::AudioProcessor::BusesLayout stereo;
    stereo.inputBuses.add (juce::AudioChannelSet::stereo());
    stereo.outputBuses.add (juce::AudioChannelSet::stereo());
    // The result of setBusesLayout is not checked; the rate and block size then match what
    // AudioFeeder uses.
    plugin.setBusesLayout (stereo);
    plugin.setRateAndBufferSizeDetails (sampleRate, blockSize);
    plugin.prepareToPlay (sampleRate, blockSize);

    auto feeder = std::make_unique<AudioFeeder> (plugin, loadLoop (options.audioFile));
    feeder->startThread();

    auto* result = new juce::DynamicObject();
    // The var holds a reference to the result object, so the object is freed when an empty var is
    // returned instead.
    const juce::var resultHolder (result);
    juce::Array<juce::var> reopenedWidths;

    for (int i = 0; i < options.reopenCount; ++i)
    {
        // Each reopened editor is destroyed at the end of its iteration; a null editor ends the
        // loop early, and the shorter width list is reported as an error below.
        std::unique_ptr<juce::AudioProcessorEditor> reopened (plugin.createEditorIfNeeded());

        if (reopened == nullptr)
            break;

        const auto openingWidth = reopened->getWidth();
        // Gives the editor this long before it goes on screen.
        runMessageLoopFor (options.attachDelayMilliseconds);
        reopened->setTopLeftPosition (0, 0);
        reopened->addToDesktop (0);
        reopened->setVisible (true);

        // The editor restores its stored width once it is on screen.
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) waitLimitMilliseconds;

        // Waits until the width differs from the one it opened with; if it never changes, the
        // opening width is recorded after the time limit.
        while (reopened->getWidth() == openingWidth && juce::Time::getMillisecondCounter() < end)
            runMessageLoopFor (10);

        reopenedWidths.add (reopened->getWidth());
    }

    result->setProperty ("reopenedWidths", reopenedWidths);

    // When reopening was asked for, no single editor is opened and no steps run.
    std::unique_ptr<juce::AudioProcessorEditor> editor (options.reopenCount > 0 ? nullptr : plugin.createEditorIfNeeded());

    if (options.reopenCount > 0)
    {
        if (reopenedWidths.size() < options.reopenCount)
            error = "the plug-in has no editor";
    }
    else if (editor == nullptr)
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
            // Keeps the aspect ratio, e.g. 800 by 400 resized to width 1200 gives height 400 ×
            // 1200 / 800 = 600.
            editor->setSize (options.width, editor->getHeight() * options.width / juce::jmax (1, editor->getWidth()));
            runMessageLoopFor (options.settleMilliseconds);
        }

        result->setProperty ("width", editor->getWidth());
        result->setProperty ("height", editor->getHeight());

        auto* probes = new juce::DynamicObject();
        result->setProperty ("probes", probes);
        std::unique_ptr<XInput> input;

        juce::Array<juce::var> stepMilliseconds;

        for (const auto& step : options.steps)
        {
            const auto stepStart = juce::Time::getMillisecondCounterHiRes();
            // "click: 10,20" gives name "click" and argument "10,20"; a step with no colon is all
            // name with an empty argument.
            const auto name = step.upToFirstOccurrenceOf (":", false, false).trim();
            const auto argument = step.fromFirstOccurrenceOf (":", false, false).trim();

            if (name == "wait")
            {
                // The argument is in milliseconds; an empty or non-numeric argument waits 0 ms.
                runMessageLoopFor (argument.getIntValue());
            }
            else if (name == "wait-file")
            {
                // Something the plug-in does in the background shows itself by writing a file:
                // "path" or "path,minimum size"; the name may hold wildcards.
                const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (argument.upToFirstOccurrenceOf (",", false, false));
                // With no size given, getLargeIntValue returns 0 and the minimum becomes 1, so an
                // empty file does not count as written.
                const auto minimumSize = juce::jmax ((juce::int64) 1, argument.fromFirstOccurrenceOf (",", false, false).getLargeIntValue());

                if (! runMessageLoopUntil ([&]
                    {
                        // The file name is used as a wildcard pattern within its parent directory.
                        for (const auto& found : file.getParentDirectory().findChildFiles (juce::File::findFiles, false, file.getFileName()))
                            if (found.getSize() >= minimumSize)
                                return true;

                        return false;
                    }))
                    error = "nothing was written to " + argument;
            }
            else if (name == "wait-thread")
            {
                if (! runMessageLoopUntil ([&] { return ProcessProbe::getThreadNames().contains (argument); }))
                    error = "no thread named " + argument + " started";
            }
            else if (name == "probe")
            {
                probes->setProperty (argument, probeProcess());
            }
            else if (name == "close")
            {
                // Times how long the editor takes to destroy itself; after this, only the steps
                // checked above the editor test can still run.
                const auto start = juce::Time::getMillisecondCounterHiRes();
                editor.reset();
                result->setProperty ("closeMilliseconds", juce::Time::getMillisecondCounterHiRes() - start);
            }
            else if (editor == nullptr)
            {
                error = "no editor for the step " + step;
            }
            else if (name == "wait-colour")
            {
                // A card or page that opens in its own time shows itself by its colour at a point.
                const auto fields = juce::StringArray::fromTokens (argument, ",", {});
                // The argument is "x,y,rrggbb", with the point in editor coordinates and the
                // colour given as hex.
                const juce::Rectangle<int> pixel (fields[0].getIntValue(), fields[1].getIntValue(), 1, 1);
                // Full alpha is added, because the captured image has no alpha channel.
                const auto wanted = juce::Colour ((juce::uint32) (0xff000000 | (juce::uint32) fields[2].getHexValue32()));
                const auto window = (unsigned long) editor->getWindowHandle();

                // Captures a fresh 1 by 1 area from the server on every check.
                if (! runMessageLoopUntil ([&] { return coloursClose (captureWindowArea (window, pixel).getPixelAt (0, 0), wanted); }))
                    error = "the editor never showed " + fields[2] + " at " + fields[0] + "," + fields[1];
            }
            else if (name == "snapshot")
            {
                if (! writeSnapshot (*editor, juce::File::getCurrentWorkingDirectory().getChildFile (argument)))
                    error = "cannot capture the editor into " + argument;
            }
            else if (name == "click" || name == "right-click" || name == "move" || name == "key"
                     || name == "click-menu" || name == "snapshot-menu")
            {
                // Created at the first input step and kept for the later ones.
                if (input == nullptr)
                    input = std::make_unique<XInput>();

                // The argument's "x,y" is turned from editor coordinates into screen coordinates,
                // which XTest expects.
                const auto point = editor->localPointToGlobal (juce::Point<int> (argument.upToFirstOccurrenceOf (",", false, false).getIntValue(),
                                                                                 argument.fromFirstOccurrenceOf (",", false, false).getIntValue()));
                // A menu opens in its own time after the click that asks for it.
                juce::Rectangle<int> menuBounds;
                Window menu = 0;

                // Menu steps act on the top-most popup, which an earlier step must already have
                // opened; they wait for it up to the time limit.
                if (name.endsWith ("-menu") && input->isAvailable())
                    runMessageLoopUntil ([&]
                    {
                        menu = input->findMenuWindow ((Window) editor->getWindowHandle(), menuBounds);
                        return menu != 0;
                    });

                if (! input->isAvailable())
                {
                    error = "the display has no XTest extension";
                }
                else if (name == "key")
                {
                    if (! input->key (argument))
                        error = "no such key: " + argument;
                }
                else if (name.endsWith ("-menu") && menu == 0)
                {
                    error = "no popup menu is open for the step " + step;
                }
                else if (name == "snapshot-menu")
                {
                    // The menu's bounds are in screen coordinates, so the area is read from the
                    // menu window's own origin.
                    const auto image = captureWindowArea ((unsigned long) menu, menuBounds.withZeroOrigin());
                    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (argument);
                    file.deleteFile();
                    juce::FileOutputStream out (file);

                    if (! (image.isValid() && out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out)))
                        error = "cannot capture the menu into " + argument;
                }
                else if (name == "click-menu")
                {
                    // The menu highlights the item under the pointer on its own timer: the
                    // pointer rests there before the click.
                    input->moveTo (menuBounds.getCentre());
                    runMessageLoopFor (150);
                    input->click (menuBounds.getCentre());
                }
                else if (name == "move")
                {
                    input->moveTo (point);
                }
                else
                {
                    // X button 3 is the right button.
                    input->click (point, name == "click" ? 1u : 3u);
                }

                // Gives the editor 100 ms to react after each input step.
                runMessageLoopFor (100);
            }
            else
            {
                error = "unknown step " + step;
            }

            // The step's time is recorded even when it failed, before the loop stops.
            stepMilliseconds.add (juce::Time::getMillisecondCounterHiRes() - stepStart);

            if (error.isNotEmpty())
                break;
        }

        result->setProperty ("stepMilliseconds", stepMilliseconds);

        // The final image is taken only if every step succeeded and no "close" step destroyed the
        // editor.
        if (error.isEmpty() && editor != nullptr && options.imageFile != juce::File())
        {
            const auto written = writeSnapshot (*editor, options.imageFile);
            result->setProperty ("snapshot", written);

            if (! written)
                error = "cannot capture the editor into " + options.imageFile.getFullPathName();
        }

        // Closing the editor while audio still runs, as a host does when its window closes.
        editor.reset();
        // Lets messages from the teardown run while audio is still being fed.
        runMessageLoopFor (200);
    }

    // Read before the feeder is destroyed.
    result->setProperty ("blocksProcessed", feeder->blocksProcessed.load());
    result->setProperty ("xErrors", getNumXErrors());
    // Stops the audio thread before resources are released, so processBlock is not running while
    // they are freed.
    feeder.reset();
    plugin.releaseResources();
    return error.isEmpty() ? resultHolder : juce::var();
}
