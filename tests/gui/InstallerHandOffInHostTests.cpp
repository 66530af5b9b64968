#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include "EditorColours.h"
#include "HostProgram.h"
#include "InstallerTestSupport.h"
#include "TestEnvironment.h"
#include "UpdateTestSupport.h"

#include <csignal>

#ifndef ZELK_TEST_BUILD_VST3
 #error "ZELK_TEST_BUILD_VST3 must name the test build of the plug-in"
#endif

// The test build of the plug-in in the host program under Xvfb: the user downloads an
// update from the compact card, the helper prepares, and the host unloads the plug-in.
namespace
{
constexpr auto installationId = "2b7e4c1d-9a3f-4e8b-8c6d-1f0a2e4b6c8d";
const juce::String installerBytes ("installer package");

// The compact card's "Download" button in the host's 146 x 220 editor: alone in the card's
// last row, below "Skip" and "Later".
constexpr auto downloadButton = "73,165";
} // namespace

TEST (InstallerHandOffInHost, UnloadingThePluginWhileTheHelperPreparesEndsTheHelperAndItsThread)
{
    TestInstallation installation (TestInstallation::Helper::none);
    const auto idFile = TestEnvironment::getSandbox().getChildFile ("helper.pid");
    idFile.deleteFile();
    installation.setHelperScript ("echo $$ > '" + idFile.getFullPathName() + "'\nexec sleep 600");

    UpdateTestServer server;
    ASSERT_TRUE (server.isRunning());
    const auto installer = UpdateTestHelpers::toBlock (installerBytes);
    server.setCase ("package", juce::JSON::parse ("{}"), installer);
    server.setCase ("notes", juce::JSON::parse (R"({"headers": [["Content-Type", "text/html"]]})"), UpdateTestHelpers::toBlock ("<html></html>"));

    const auto reply = UpdateTestHelpers::toBlock (R"({"uuid": ")" + juce::String (installationId)
        + R"(", "status": "ok", "version_available": 65537, "release_notes": ")" + server.getPageUrl ("notes", "1.0.1.html")
        + R"(", "download": ")" + server.getPageUrl ("package", "zelk.deb") + R"(", "sha256": ")"
        + juce::SHA256 (installer).toHexString() + R"(", "after_download_action": "install_update"})");
    server.setCase ("check", juce::JSON::parse (R"({"headers": [["X-Updater-Signature", ")" + UpdateTestKey::get().sign (reply) + R"("]]})"), reply);

    TestEnvironment::writeSetting ("UUID", installationId);
    ::setenv ("ZELK_TEST_UPDATE_URL", server.getCheckUrl ("check").toString (true).toRawUTF8(), 1);
    ::setenv ("ZELK_TEST_UPDATE_PUBLIC_KEY", UpdateTestKey::get().publicKeyText.toRawUTF8(), 1);

    const auto preparing = TestEnvironment::getArtefactsFolder().getChildFile ("update-card-preparing.png");
    preparing.deleteFile();
    const auto bundle = juce::File (ZELK_TEST_BUILD_VST3).getParentDirectory().getParentDirectory().getParentDirectory();

    // The card shows its border in its own colour once it has opened.
    const auto waitForCard = EditorColours::waitFor ({ 10, 60 }, EditorColours().card);

    const auto run = HostProgram::host ({ "editor", bundle.getFullPathName(), "--steps",
                                          waitForCard + ";click:" + juce::String (downloadButton) + ";wait-file:" + idFile.getFullPathName()
                                              + ";probe:preparing;snapshot:"
                                              + preparing.getFullPathName() });
    ::unsetenv ("ZELK_TEST_UPDATE_URL");
    ::unsetenv ("ZELK_TEST_UPDATE_PUBLIC_KEY");

    // The host closed the editor and unloaded the plug-in without hanging on the helper.
    ASSERT_EQ (run.exitCode, 0) << run.standardError;

    // The helper was preparing on the runner's thread when the host let the plug-in go.
    juce::StringArray threads;
    const auto result = run.json();

    if (const auto* names = result["probes"]["preparing"]["threads"].getArray())
        for (const auto& name : *names)
            threads.add (name.toString());

    EXPECT_TRUE (threads.contains ("Updater")) << threads.joinIntoString (", ");

    const auto helper = idFile.loadFileAsString().trim().getIntValue();
    ASSERT_GT (helper, 0);

    // No thread of the library is left, so the helper it waited for has been ended.
    EXPECT_NE (::kill (helper, 0), 0);

    const auto image = juce::ImageFileFormat::loadFrom (preparing);
    EXPECT_TRUE (image.isValid());
}
