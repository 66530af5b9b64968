/*
 * Sets up a per-process sandbox folder, points HOME, XDG_CONFIG_HOME and TMPDIR into it and aims
 * the proxy variables at a closed loopback port. The settings helpers read and write the settings
 * file inside that sandbox, the message-loop helpers pump JUCE's loop in 5 ms slices, and
 * CapturingLogger collects log lines while installed. enterSandbox must run first, as the rest
 * builds on the path it stores.
 */
#include "TestEnvironment.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Empty until enterSandbox runs.
juce::File sandbox;

// Root's temporary folder is /tmp/zelk-0 whatever the environment says. A test process that
// runs as root gets a folder of its own mounted there, in a mount namespace of its own that
// its children share: concurrent tests never meet in it, and the machine's folder (only the
// empty mount point) is left alone.
void mountOwnRootTemporaryFolder()
{
    // Only a process running as root gets its own mount; others return at once.
    if (::geteuid() != 0)
        return;

    const auto own = sandbox.getChildFile ("root tmp").getFullPathName();
    constexpr auto mountPoint = "/tmp/zelk-0";
    ::mkdir (own.toRawUTF8(), 0700);
    ::mkdir (mountPoint, 0700);

    struct stat info {};

    // lstat does not follow links, so the mount point must itself be a root-owned directory;
    // making / recursively private keeps the bind mount out of the machine's namespace. Any
    // failure only prints a warning.
    if (::lstat (mountPoint, &info) != 0 || ! S_ISDIR (info.st_mode) || info.st_uid != 0
        || ::unshare (CLONE_NEWNS) != 0
        || ::mount (nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
        || ::mount (own.toRawUTF8(), mountPoint, nullptr, MS_BIND, nullptr) != 0)
    {
        std::fprintf (stderr, "warning: no private %s for this test process; tests running at once may share it\n", mountPoint);
    }
}
} // namespace

void TestEnvironment::enterSandbox()
{
    const auto* base = std::getenv ("TMPDIR");
    // TMPDIR is read before it is replaced below; unset or empty falls back to /tmp.
    juce::String pattern = juce::String (base != nullptr && *base != 0 ? base : "/tmp") + "/zelk-test-XXXXXX";
    // mkdtemp rewrites the X's in place, so it gets a writable copy including the terminating NUL.
    std::vector<char> buffer (pattern.toRawUTF8(), pattern.toRawUTF8() + pattern.getNumBytesAsUTF8() + 1);

    if (::mkdtemp (buffer.data()) == nullptr)
        std::abort();

    sandbox = juce::File (juce::String::fromUTF8 (buffer.data()));

    for (const auto* name : { "home", "config", "tmp" })
        sandbox.getChildFile (name).createDirectory();

    ::setenv ("HOME", sandbox.getChildFile ("home").getFullPathName().toRawUTF8(), 1);
    ::setenv ("XDG_CONFIG_HOME", sandbox.getChildFile ("config").getFullPathName().toRawUTF8(), 1);
    ::setenv ("TMPDIR", sandbox.getChildFile ("tmp").getFullPathName().toRawUTF8(), 1);
    // Runs after sandbox is set, since it mounts a folder inside it.
    mountOwnRootTemporaryFolder();

    // Requests to anything but loopback go to a proxy address where nothing listens, so a
    // plug-in's update check never leaves the machine, not even as a name lookup.
    for (const auto* name : { "http_proxy", "https_proxy", "HTTPS_PROXY", "ALL_PROXY", "all_proxy" })
        ::setenv (name, "http://127.0.0.1:9", 1);

    for (const auto* name : { "no_proxy", "NO_PROXY" })
        ::setenv (name, "127.0.0.1,localhost,::1", 1);
}

juce::File TestEnvironment::getSandbox()
{
    return sandbox;
}

juce::File TestEnvironment::getSettingsFile()
{
    return sandbox.getChildFile ("config/Zelk/Zelk.settings");
}

void TestEnvironment::writeSetting (const juce::String& key, const juce::String& rawValue)
{
    // The file is rewritten with this one value, so other settings in it are dropped.
    juce::XmlElement settings ("PROPERTIES");
    auto* value = settings.createNewChildElement ("VALUE");
    value->setAttribute ("name", key);
    value->setAttribute ("val", rawValue);

    const auto file = getSettingsFile();
    file.getParentDirectory().createDirectory();
    settings.writeTo (file);
}

juce::String TestEnvironment::readSetting (const juce::String& key)
{
    // Returns the first matching value, or an empty string when the key, the file or valid XML is
    // missing.
    if (const auto settings = juce::parseXML (getSettingsFile()))
        for (auto* value : settings->getChildWithTagNameIterator ("VALUE"))
            if (value->getStringAttribute ("name") == key)
                return value->getStringAttribute ("val");

    return {};
}

juce::File TestEnvironment::getArtefactsFolder()
{
    const juce::File folder (ZELK_TEST_ARTEFACTS_DIR);
    folder.createDirectory();
    return folder;
}

bool TestEnvironment::runMessageLoopUntil (std::function<bool()> condition, int timeoutMilliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMilliseconds;

    // The condition is checked before any dispatch, so one already true returns at once; on
    // time-out the result is false.
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return false;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    return true;
}

void TestEnvironment::runMessageLoopFor (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

    while (juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
}

CapturingLogger::CapturingLogger()
    : previous (juce::Logger::getCurrentLogger())
{
    // The previous logger is restored on destruction, so nested instances must end in reverse
    // order.
    juce::Logger::setCurrentLogger (this);
}

CapturingLogger::~CapturingLogger()
{
    juce::Logger::setCurrentLogger (previous);
}

juce::StringArray CapturingLogger::getLines() const
{
    // getLines, clear and logMessage all take the lock, so logging can run while lines are read or
    // cleared; getLines returns a copy.
    const juce::ScopedLock scopedLock (lock);
    return lines;
}

void CapturingLogger::clear()
{
    const juce::ScopedLock scopedLock (lock);
    lines.clear();
}

void CapturingLogger::logMessage (const juce::String& message)
{
    const juce::ScopedLock scopedLock (lock);
    lines.add (message);
}
