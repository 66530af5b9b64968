#include "WaveformDisplay.h"

#include <algorithm>

#include "AudioProcessor.h"
#include "LookAndFeel/TesselColours.h"

namespace
{
const juce::Colour background { 0xff3b3b3b };
const juce::Colour inputColour { 0x80666666 };
constexpr float cornerRadius = 4.0f;
constexpr float stackStep = 8.0f;
constexpr float strokeThickness = 1.5f;

// A misbehaving upstream plug-in can send NaN or infinity; such points are drawn flat
// rather than handed to the path renderer.
WaveformDisplay::Points finitePoints (const WaveformDisplay::Points& points)
{
    auto result = points;

    for (auto& point : result)
        if (! std::isfinite (point))
            point = 0.0f;

    return result;
}

void pushFront (std::deque<WaveformDisplay::Points>& history, const WaveformDisplay::Points& points)
{
    history.push_front (points);

    while (history.size() > WaveformDisplay::maxHistory)
        history.pop_back();
}

bool isFlat (const WaveformDisplay::Points& points)
{
    return std::all_of (points.begin(), points.end(), [] (float point) { return point == 0.0f; });
}

// How far a stroke may reach beyond its points: half its thickness, and up to three times
// the thickness at a sharp mitred joint, with room for antialiasing.
constexpr float strokeReach = 3.0f * strokeThickness + 2.0f;

// Rebuilds the path through the points in place, so that its storage is reused.
void buildTracePath (juce::Path& path, const WaveformDisplay::Points& points, juce::Rectangle<float> area,
                     float baseline, float amplitude)
{
    path.clear();

    for (size_t i = 0; i < points.size(); ++i)
    {
        const auto x = area.getX() + (float) i / (float) (points.size() - 1) * area.getWidth();
        const auto y = baseline - amplitude * points[i];

        if (i == 0)
            path.startNewSubPath (x, y);
        else
            path.lineTo (x, y);
    }
}
} // namespace

WaveformDisplay::WaveformDisplay (AudioProcessor* processorToShow)
    : processor (processorToShow)
{
}

WaveformDisplay::~WaveformDisplay()
{
    dismissOpenMenu();
}

bool WaveformDisplay::pullFrame()
{
    return applyFrame (processor->waveformBuffer.take());
}

bool WaveformDisplay::applyFrame (const std::optional<WaveformFrame>& frame)
{
    if (frame.has_value() && frame->peak >= silenceThreshold)
    {
        level = 1.0f;
        currentInput = finitePoints (frame->input);
        currentOutput = finitePoints (frame->output);
        pushFront (inputHistory, currentInput);
        pushFront (outputHistory, currentOutput);
        return true;
    }

    // Already faded out and flat: a quiet tick changes nothing.
    if (level <= 0.0f && inputHistory.empty() && outputHistory.empty() && isFlat (currentInput) && isFlat (currentOutput))
        return false;

    // Silence, or no block since the last tick: the stack fades and the traces lie flat.
    level -= levelDecrement;

    if (level <= 0.0f)
    {
        level = 0.0f;
        inputHistory.clear();
        outputHistory.clear();
    }

    currentInput.fill (0.0f);
    currentOutput.fill (0.0f);
    return true;
}

juce::Rectangle<float> WaveformDisplay::getTraceArea() const
{
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();
    return { 8.0f, 12.0f, juce::jmax (width - 16.0f, 0.0f), juce::jmax (height - 24.0f, 0.0f) };
}

void WaveformDisplay::paint (juce::Graphics& g)
{
    g.setColour (background);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), cornerRadius);

    const auto area = getTraceArea();
    drawTrace (g, inputColour, area, false);
    drawTrace (g, TesselColours::accent, area, true);
}

void WaveformDisplay::resized()
{
}

void WaveformDisplay::drawTrace (juce::Graphics& g, juce::Colour colour, juce::Rectangle<float> area, bool output) const
{
    // A trace area without width or height has nothing to show.
    if (area.isEmpty())
        return;

    const auto amplitude = 0.4f * area.getHeight();
    const auto baseline = area.getY() + 0.7f * area.getHeight();
    const auto& history = output ? outputHistory : inputHistory;
    const juce::PathStrokeType stroke (strokeThickness);
    const auto repainted = g.getClipBounds().toFloat();
    juce::Path path;

    const auto strokeFrame = [&] (const Points& points, float frameBaseline, juce::Colour frameColour)
    {
        // A fully transparent frame, or one wholly outside the area being repainted (stacked
        // frames leave the top of the display), would change no pixel.
        if (frameColour.getAlpha() == 0)
            return;

        const auto [lowest, highest] = std::minmax_element (points.begin(), points.end());
        const auto top = frameBaseline - amplitude * *highest;
        const auto reach = juce::Rectangle<float> (area.getX(), top, area.getWidth(), amplitude * (*highest - *lowest))
                               .expanded (strokeReach);

        if (! reach.intersects (repainted))
            return;

        // The renderer builds each stroke's edge table as tall as the clip: clipped to the
        // stroke's own reach, which holds all of its pixels, the table stays small.
        const juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (reach.getSmallestIntegerContainer());
        buildTracePath (path, points, area, frameBaseline, amplitude);
        g.setColour (frameColour);
        g.strokePath (path, stroke);
    };

    for (auto n = (int) history.size() - 1; n >= 0; --n)
    {
        const auto fade = (1.0f - (float) n / 11.0f) * 0.25f * level;
        strokeFrame (history[(size_t) n], baseline - (float) (n + 1) * stackStep, colour.withMultipliedAlpha (fade));
    }

    strokeFrame (output ? currentOutput : currentInput, baseline, colour);
}

void WaveformDisplay::mouseDown (const juce::MouseEvent& event)
{
    if (! event.mods.isPopupMenu())
        return;

    juce::PopupMenu menu;
    menu.addItem (juce::translate ("About Zelk..."), true, false,
                  [display = juce::Component::SafePointer<WaveformDisplay> (this)]
                  {
                      if (display != nullptr)
                          display->showAboutFromMenu();
                  });

    // Drawn by the editor's look-and-feel, which goes with the editor.
    menu.setLookAndFeel (&getLookAndFeel());
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this));

    // JUCE opens the menu window at once as the top-most modal component; one that uses
    // this look-and-feel is this display's menu.
    auto* modal = juce::Component::getCurrentlyModalComponent();
    openMenu = modal != nullptr && &modal->getLookAndFeel() == &getLookAndFeel() ? modal : nullptr;
}

void WaveformDisplay::dismissOpenMenu()
{
    // Only this display's menu closes: other instances in the same host share JUCE's list
    // of open menus. The menu lets go of the look-and-feel before that goes, and JUCE
    // deletes the window once it has left its modal state.
    if (auto* menu = openMenu.getComponent())
    {
        menu->setLookAndFeel (nullptr);
        menu->exitModalState (0);
        menu->setVisible (false);
    }

    openMenu = nullptr;
}

void WaveformDisplay::showAboutFromMenu()
{
    if (onAboutRequested != nullptr)
        onAboutRequested();
}
