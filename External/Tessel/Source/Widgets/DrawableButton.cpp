/*
 * A JUCE drawable button whose images come from named icons, optionally tinted with the button's
 * text colours. It can draw a drop-down arrow over itself and turns mouse and click events into
 * signals. Each setter stores its value and then has colourChanged rebuild the images.
 * colourChanged also runs when the parent hierarchy changes, so colours found through parents are
 * picked up. With drag detection on, a press that moves past the threshold gives no click. A click
 * fires clicked, then toggled, then opens any attached menu.
 */
#include "DrawableButton.h"

#include "LookAndFeel/TesselColourIds.h"
#include "PopupMenu.h"
#include "Resources/IconLoader.h"

namespace
{
// The icon for a name, tinted with the colour when one is given, otherwise as loaded.
const juce::Drawable* iconIn (const juce::String& name, std::optional<juce::Colour> colour)
{
    IconSpec variant (name);

    if (colour.has_value())
        variant.withColour (*colour);

    return IconLoader::getRawIcon (variant);
}
} // namespace

DrawableButton::DrawableButton (const juce::String& name)
    : juce::DrawableButton (name, juce::DrawableButton::ImageOnButtonBackground)
{
    addListener (this);
    setEdgeIndent (1);
}

DrawableButton::~DrawableButton()
{
    removeListener (this);
}

void DrawableButton::setIconName (const juce::String& newIconName)
{
    iconName = newIconName;
    colourChanged();
}

void DrawableButton::setRecolourIcon (bool shouldRecolour)
{
    recolourIcon = shouldRecolour;
    colourChanged();
}

const juce::String& DrawableButton::getCurrentIconName() const noexcept
{
    // The toggled name when one is set, else the normal one; colourChanged uses it as the
    // toggled-on image.
    return toggledIconName.isNotEmpty() ? toggledIconName : iconName;
}

void DrawableButton::setToggledIconName (const juce::String& newName)
{
    toggledIconName = newName;
    colourChanged();
}

void DrawableButton::setShowsDropDownArrow (bool shouldShow)
{
    showsDropDownArrow = shouldShow;
    lookAndFeelChanged();
    repaint();
}

void DrawableButton::setAttachedMenu (std::shared_ptr<PopupMenu> menu)
{
    attachedMenu = std::move (menu);
}

void DrawableButton::colourChanged()
{
    repaint();

    if (iconName.isEmpty())
        return;

    // Without recolouring, both images are the icons as loaded: iconName for the normal state, the
    // current name for toggled-on.
    if (! recolourIcon)
    {
        setImages (iconIn (iconName, {}), nullptr, nullptr, nullptr, iconIn (getCurrentIconName(), {}));
        return;
    }

    // The normal icon is tinted with the off text colour and the toggled-on icon with the on
    // colour, each searched for up through the parents.
    const auto off = findColour (juce::TextButton::textColourOffId, true);
    const auto on = findColour (juce::TextButton::textColourOnId, true);

    // A hover image only for a hover colour set on this very button.
    const juce::Drawable* over = nullptr;

    if (isColourSpecified (TesselColourIds::iconOverColourId))
        over = iconIn (iconName, findColour (TesselColourIds::iconOverColourId, true));

    setImages (iconIn (iconName, off), over, nullptr, nullptr, iconIn (getCurrentIconName(), on));
}

void DrawableButton::parentHierarchyChanged()
{
    colourChanged();
}

void DrawableButton::lookAndFeelChanged()
{
    juce::DrawableButton::lookAndFeelChanged();

    if (! showsDropDownArrow)
        return;

    const auto icon = IconLoader::getIcon ("DropDownArrow.svg");
    // Each button gets its own copy because paintOverChildren recolours the arrow in place. A
    // missing icon leaves no arrow, so nothing is painted.
    arrow = icon != nullptr ? std::shared_ptr<juce::Drawable> (icon->createCopy().release()) : nullptr;
}

void DrawableButton::paintOverChildren (juce::Graphics& g)
{
    if (! showsDropDownArrow || getStyle() != juce::DrawableButton::ImageOnButtonBackground || arrow == nullptr)
        return;

    // The button's own copy keeps the colour it was first painted in until the next
    // look-and-feel change brings a fresh one.
    arrow->replaceColour (juce::Colour (0xff000000), findColour (juce::ComboBox::arrowColourId, false));
    arrow->drawWithin (g, getLocalBounds().reduced (2).toFloat(), juce::RectanglePlacement::centred, 1.0f);
}

void DrawableButton::mouseDown (const juce::MouseEvent& event)
{
    dragged = false;
    juce::DrawableButton::mouseDown (event);

    if (isEnabled())
        pressed.fire();
}

void DrawableButton::mouseDrag (const juce::MouseEvent& event)
{
    juce::DrawableButton::mouseDrag (event);

    // The distance is rounded before the comparison, so a drag counts only once it is at least
    // half a pixel beyond dragThreshold.
    if (juce::roundToInt (event.position.getDistanceFrom (event.mouseDownPosition)) > dragThreshold)
        dragged = true;
}

void DrawableButton::mouseUp (const juce::MouseEvent& event)
{
    // A click's slot may delete the button.
    const juce::Component::SafePointer<DrawableButton> stillHere (this);
    juce::DrawableButton::mouseUp (event);

    if (stillHere == nullptr)
        return;

    if (isEnabled())
    {
        released.fire();

        // released's slot may have deleted the button, so it is checked again before the second
        // signal.
        if (stillHere != nullptr)
            releasedWithModifiers.fire (event.mods);
    }
    else
    {
        releasedWhileDisabled.fire();
    }
}

void DrawableButton::internalClickCallback (const juce::ModifierKeys& modifiers)
{
    // The base click, with any toggle it makes, is skipped, so no clicked, toggled or menu follows
    // a drag.
    if (dragDetection && dragged)
        return;

    juce::DrawableButton::internalClickCallback (modifiers);
}

void DrawableButton::buttonClicked (juce::Button*)
{
    const juce::Component::SafePointer<DrawableButton> stillHere (this);
    clicked.fire();

    if (stillHere == nullptr)
        return;

    toggled.fire (getToggleState());

    // The menu opens asynchronously, anchored to this button, and only if the toggled slots left
    // the button alive.
    if (stillHere != nullptr && attachedMenu != nullptr)
        attachedMenu->showAsync (juce::PopupMenu::Options().withTargetComponent (this));
}
