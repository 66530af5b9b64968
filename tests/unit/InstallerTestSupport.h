#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <sys/types.h>

#include "Update/UpdateInstallerLauncher.h"

// The registry stand-in file of one test: values written into the sandbox, named through
// ZELK_REGISTRY_FILE for this process and every program it starts.
class TestRegistry
{
public:
    TestRegistry();

    // view: "32" or "64"; type: "REG_SZ" or "REG_DWORD".
    TestRegistry& set (const juce::String& valueName, const juce::String& view, const juce::String& data,
                       const juce::String& type = "REG_SZ");
    void clear();

    juce::File getFile() const { return file; }

private:
    void write();

    juce::File file;
    juce::XmlElement registry { "REGISTRY" };
};

// A product installation in a temporary system root, as the product's installer leaves
// it: the helper (the build made for the tests) in the installation folder, the plug-in
// bundle in its VST3 folder, and the registry values that name them. The helper runs with
// ZELK_TEST_SYSROOT set to the root, so it installs there and nowhere else.
class TestInstallation
{
public:
    enum class Helper
    {
        real,       // the update helper the build made for the tests
        none
    };

    explicit TestInstallation (Helper helper = Helper::real);
    ~TestInstallation();

    juce::File getRoot() const          { return root; }
    juce::File getInstallFolder() const { return installFolder; }
    juce::File getHelper() const        { return installFolder.getChildFile (UpdateInstallerLauncher::helperFileName); }
    juce::File getPluginBundle() const  { return vst3Folder.getChildFile ("Zelk.vst3"); }
    TestRegistry& getRegistry()         { return registry; }

    // Puts a shell script in the helper's place.
    void setHelperScript (const juce::String& body);

    // Sets up the package database in the root, so that the helper's installation runs.
    void createPackageDatabase();

private:
    juce::File root, installFolder, vst3Folder;
    TestRegistry registry;
};

// A program run by a test that ends it when it goes.
class TestProcess
{
public:
    TestProcess (const juce::File& program, const juce::StringArray& arguments);
    ~TestProcess();

    pid_t getId() const noexcept { return id; }
    bool hasMapped (const juce::File& file) const;
    void end();

private:
    pid_t id = -1;
};

namespace InstallerTestHelpers
{
// Only as root does the helper start its waiting instance without asking anyone.
bool helperElevatesWithoutPrompt();

// Runs the message loop until the launcher has reported, or the time is up.
std::optional<UpdateInstallerLauncher::Result> waitForResult (UpdateInstallerLauncher& launcher, int timeoutMilliseconds = 60000);

// The helper instances in mode "/WAIT" started for an installer in this test's sandbox.
std::vector<pid_t> findWaitingHelpers();

// Ends those instances, as every test must that caused one.
void endWaitingHelpers();

// Runs the message loop until no helper instance of this test's sandbox runs any more.
bool waitForHelpersToEnd (int timeoutMilliseconds);

// A Debian package that installs the given file with the given text.
juce::File makePackage (const juce::File& folder, const juce::String& installedPath, const juce::String& content);

// The file names in the folder, sorted.
juce::StringArray listNames (const juce::File& folder);
} // namespace InstallerTestHelpers
