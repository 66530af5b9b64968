#include <juce_core/juce_core.h>

namespace juce
{
int juce_gtkWebkitMain (int argc, const char* argv[]);
}

// The plug-in's web views run here, one process each, started by the plug-in's JUCE from
// beside its library (see cmake/juce-patches) rather than in a fork of the host: JUCE's own
// web view main, which runs GTK and WebKit and talks to the plug-in through the two pipes
// its command line names.
int main (int argc, char* argv[])
{
    return juce::juce_gtkWebkitMain (argc, const_cast<const char**> (argv));
}
