/*
 * Runs dpkg -i on the package against the system root and waits for it to end. dpkg gets the
 * system root's child environment plus a noninteractive frontend.
 */
#include "PackageInstaller.h"

#include "Platform/Process/ProcessSpawner.h"
#include "SystemRoot.h"

namespace
{
constexpr auto dpkgPath = "/usr/bin/dpkg";
}

bool PackageInstaller::install (const juce::File& package)
{
    const juce::StringArray arguments { "dpkg",
                                        "--root=" + SystemRoot::get().getFullPathName(),
                                        "--force-confdef",
                                        "--force-confold",
                                        "-i",
                                        package.getFullPathName() };

    ProcessSpawner::Options options;
    options.environment = SystemRoot::getChildEnvironment();
    options.environment->add ("DEBIAN_FRONTEND=noninteractive");

    const auto child = ProcessSpawner::start (juce::File (dpkgPath), arguments, options);

    return child > 0 && ProcessSpawner::waitForExit (child).exitedWith (0);
}
