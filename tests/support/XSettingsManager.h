#pragma once

// The desktop's settings daemon as X clients find it: the owner of the screen's XSETTINGS
// selection, with the settings it publishes on its window.
namespace XSettingsManager
{
// Runs the message loop until a manager owns the default screen's selection and has
// published its settings, as JUCE reads them; false if none has within a generous time.
bool waitUntilPublished();
} // namespace XSettingsManager
