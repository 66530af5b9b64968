/*
 * OverlayHost owns at most one OverlayModalDialog: show replaces a closable card after running its
 * onClose, and close runs onClose and then destroys the card. attachTo makes the dialog a child of
 * the host's parent, filling it, and the dialog listens to the owner and its content so that
 * resizes and virtual-keyboard changes run updateLayout again. updateLayout centres the content
 * inside a margin, never beyond its remembered size, and paint draws the backdrop and a shadowed
 * card cardBorder pixels around the content.
 */
#include "OverlayModalDialog.h"

#include "LookAndFeel/TesselColourIds.h"
#include "LookAndFeel/TesselColours.h"

OverlayHost::OverlayHost (juce::Component& ownerToFollow, juce::Component& parentToUse)
    : owner (ownerToFollow), parent (parentToUse)
{
}

OverlayHost::~OverlayHost()
{
    // The owner is going: its card goes without running its close callback.
    current.reset();
}

void OverlayHost::showOverlay (std::unique_ptr<juce::Component> content)
{
    show (std::make_unique<OverlayModalDialog> (std::move (content)));
}

void OverlayHost::show (std::unique_ptr<OverlayModalDialog> dialog)
{
    if (dialog == nullptr)
        return;

    if (current != nullptr && ! current->isClosable())
        return; // the new dialog and its content go here

    if (current != nullptr)
    {
        if (current->onClose)
            current->onClose();

        // The old card is moved out so that current is empty while it is destroyed, before the new
        // card is attached.
        auto previous = std::move (current);
        previous.reset();
    }

    current = std::move (dialog);
    // The card must be attached before it takes focus, since it joins the parent only in attachTo.
    current->attachTo (*this);
    current->grabKeyboardFocus();
}

void OverlayHost::close()
{
    if (current == nullptr)
        return;

    if (current->onClose)
        current->onClose();

    // Taken out first, so that whatever the dialog's destruction triggers sees no card.
    auto closing = std::move (current);
    closing.reset();
}

OverlayModalDialog::OverlayModalDialog (std::unique_ptr<juce::Component> contentToShow)
    : content (std::move (contentToShow))
{
    jassert (content != nullptr);

    setFocusContainerType (juce::Component::FocusContainerType::focusContainer);
    content->addComponentListener (this);
    addAndMakeVisible (*content);

    // The content's size at construction caps its card from then on, so the caller sizes it first;
    // later resizes of the content renew only the height.
    rememberedWidth = content->getWidth();
    rememberedHeight = content->getHeight();

    keyboardListener.stateChanged.connect<&OverlayModalDialog::updateLayout> (this);
}

OverlayModalDialog::~OverlayModalDialog()
{
    content->removeComponentListener (this);

    if (host != nullptr)
        host->getOwner().removeComponentListener (this);

    // The members go in reverse order: the keyboard listener, the content, then onClose.
}

void OverlayModalDialog::attachTo (OverlayHost& hostToUse)
{
    host = &hostToUse;

    setVisible (true);
    host->getParent().addChildComponent (this);
    host->getOwner().setAlwaysOnTop (true);
    host->getOwner().addComponentListener (this);
    setBounds (0, 0, host->getOwner().getWidth(), host->getOwner().getHeight());
    updateLayout();

    if (auto* handler = getAccessibilityHandler())
        handler->grabFocus();
}

void OverlayModalDialog::updateLayout()
{
    if (host == nullptr)
        return;

    auto& parent = host->getParent();
    setBounds (0, 0, parent.getWidth(), parent.getHeight());

    const auto scale = juce::Component::getApproximateScaleFactorForComponent (&parent);
    const auto width = (int) ((float) parent.getWidth() / scale);
    const auto height = (int) ((float) parent.getHeight() / scale);

    // Example: a 400 x 300 parent at scale 1 gives 5% of 400 = 20, limited to 10, so the margin is
    // 40; content remembered at 500 x 200 is set to 360 x 200 at (20, 50). The margin follows the
    // width alone.
    const auto margin = juce::jlimit (5, 10, juce::roundToInt ((float) width * 0.05f)) * 2 + 20;
    const auto contentWidth = juce::jmin (juce::jmax (0, width - margin), rememberedWidth);
    const auto contentHeight = juce::jmin (juce::jmax (0, height - margin), rememberedHeight);

    // While this is true, componentMovedOrResized ignores the content's resize, so the laid-out
    // size does not become the remembered height.
    layingOut = true;
    content->setBounds ((width - contentWidth) / 2, (height - contentHeight) / 2, contentWidth, contentHeight);
    layingOut = false;

    repaint();
}

void OverlayModalDialog::dismiss()
{
    if (host != nullptr)
        host->close();
}

void OverlayModalDialog::mouseUp (const juce::MouseEvent&)
{
    // Clicks reach the dialog itself only on the backdrop or the card's border.
    if (host != nullptr && closable)
        host->close();
}

void OverlayModalDialog::paint (juce::Graphics& g)
{
    g.fillAll (findColour (TesselColourIds::overlayBackdropColourId, false));

    const auto& contentProperties = content->getProperties();
    // A cardBackground property on the content holds the card colour as a packed ARGB number;
    // without one, the alert-window background colour is used.
    const auto cardColour = contentProperties.contains ("cardBackground")
                              ? juce::Colour ((juce::uint32) (juce::int64) contentProperties["cardBackground"])
                              : findColour (juce::AlertWindow::backgroundColourId, false);

    const auto card = content->getBounds().expanded (cardBorder).toFloat();
    juce::Path shape;
    // The radii are capped at half the card's sides, so that a card narrower than twice the border
    // still gets a valid rounded shape.
    shape.addRoundedRectangle (card.getX(), card.getY(), card.getWidth(), card.getHeight(),
                               juce::jmin ((float) cardBorder, card.getWidth() * 0.5f),
                               juce::jmin ((float) cardBorder, card.getHeight() * 0.5f),
                               true, true, true, true);

    // The shadow goes first so that the filled card covers its inner part.
    juce::DropShadow (juce::Colour (0x4c000000), 10, { 1, 1 }).drawForPath (g, shape);

    g.setColour (cardColour);
    g.fillPath (shape);

    if (outlined)
    {
        g.setColour (TesselColours::link);
        g.strokePath (shape, juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }
}

bool OverlayModalDialog::keyPressed (const juce::KeyPress& key)
{
    // Escape on a card that cannot close is not consumed, so it passes on to other key handlers.
    if (key.getKeyCode() == juce::KeyPress::escapeKey && closable)
    {
        dismiss();
        return true;
    }

    return false;
}

std::unique_ptr<juce::AccessibilityHandler> OverlayModalDialog::createAccessibilityHandler()
{
    return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::dialogWindow);
}

void OverlayModalDialog::componentMovedOrResized (juce::Component& component, bool, bool wasResized)
{
    // Moves alone and the card's own layout pass are ignored; any other resize of the content or
    // of the owner lays the card out again.
    if (! wasResized || layingOut)
        return;

    if (&component == content.get())
        rememberedHeight = content->getHeight();

    updateLayout();
}
