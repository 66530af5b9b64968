#include "UrlLauncher.h"

#include "Core/LogLine.h"

#include <optional>
#include <string>

#if JUCE_LINUX || JUCE_BSD
 #include <csignal>
 #include <fcntl.h>
 #include <sys/wait.h>
 #include <unistd.h>

extern char** environ;
#endif

namespace
{
constexpr auto logTag = "UrlLauncher";

bool holdsForbiddenCharacter (const juce::String& text)
{
    for (auto pointer = text.getCharPointer(); ! pointer.isEmpty(); ++pointer)
    {
        const auto c = *pointer;

        if (c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == '"' || c == '\'' || c == '`')
            return true;
    }

    return false;
}

// The scheme in ASCII lower case, or nothing when it holds a character a scheme may not
// have. Compared as ASCII only: JUCE's case-insensitive compare follows the locale, which
// in a UTF-8 locale folds "\u017f" to "s" and "\u0131" to "i".
std::optional<std::string> lowerCaseSchemeOf (const juce::String& address)
{
    std::string scheme;

    for (auto pointer = address.getCharPointer(); *pointer != ':'; ++pointer)
    {
        const auto c = *pointer;
        const auto isLetter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const auto isDigit = c >= '0' && c <= '9';

        if (! (isLetter || isDigit || c == '+' || c == '-' || c == '.'))
            return {};

        scheme += (char) (c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }

    return scheme;
}

int schemeOf (const juce::String& address)
{
    const auto scheme = lowerCaseSchemeOf (address);

    if (scheme == "http")    return UrlLauncher::http;
    if (scheme == "https")   return UrlLauncher::https;
    if (scheme == "mailto")  return UrlLauncher::mailto;
    return 0;
}

void refuse (const juce::String& what, const juce::String& why)
{
    LogLine (logTag) << "refused" << why << what.replaceCharacters ("\r\n\t", "   ").quoted();
}

#if JUCE_LINUX || JUCE_BSD
// The opener as found through PATH, looked up here because the child may not allocate.
juce::File findOpener()
{
    for (const auto& folder : juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", {}), ":", {}))
    {
        if (! juce::File::isAbsolutePath (folder))
            continue;

        const auto candidate = juce::File (folder).getChildFile ("xdg-open");

        if (candidate.existsAsFile() && ::access (candidate.getFullPathName().toRawUTF8(), X_OK) == 0)
            return candidate;
    }

    return {};
}
#endif
} // namespace

bool UrlLauncher::isAcceptable (const juce::String& address, int allowedSchemes)
{
    if (address.isEmpty() || holdsForbiddenCharacter (address))
        return false;

    const auto scheme = schemeOf (address);

    if (scheme == 0 || (scheme & allowedSchemes) == 0)
        return false;

    if (scheme == mailto)
        return address.fromFirstOccurrenceOf (":", false, false).containsChar ('@');

    // A web address names its host: "scheme://host...".
    const auto rest = address.fromFirstOccurrenceOf (":", false, false);
    return rest.startsWith ("//") && rest.substring (2).upToFirstOccurrenceOf ("/", false, false)
                                                      .upToFirstOccurrenceOf ("?", false, false)
                                                      .upToFirstOccurrenceOf ("#", false, false)
                                                      .isNotEmpty();
}

bool UrlLauncher::open (const juce::String& address, int allowedSchemes)
{
    if (! isAcceptable (address, allowedSchemes))
    {
        refuse (address, "address");
        return false;
    }

    return launch (address);
}

bool UrlLauncher::showFolder (const juce::File& folder)
{
    const auto path = folder.getFullPathName();

    if (path.isEmpty() || holdsForbiddenCharacter (path) || ! folder.isDirectory())
    {
        refuse (path, "folder");
        return false;
    }

    return launch (path);
}

bool UrlLauncher::launch (const juce::String& argument)
{
   #if JUCE_LINUX || JUCE_BSD
    const auto opener = findOpener();

    if (opener == juce::File())
    {
        LogLine (logTag) << "no xdg-open found through PATH";
        return false;
    }

    // Everything the child needs is made before the fork: after it, in a process with
    // other threads, only async-signal-safe calls are allowed.
    const auto openerPath = opener.getFullPathName();
    const char* arguments[] = { "xdg-open", argument.toRawUTF8(), nullptr };
    const auto* openerName = openerPath.toRawUTF8();

    sigset_t noSignals;
    sigemptyset (&noSignals);

    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset (&defaultAction.sa_mask);

    const auto middle = ::fork();

    if (middle < 0)
    {
        LogLine (logTag) << "cannot start xdg-open";
        return false;
    }

    if (middle == 0)
    {
        // The middle process starts the opener in a session of its own and ends at once,
        // so the opener belongs to init, which reaps it, and not to the host.
        ::setsid();

        const auto nullDevice = ::open ("/dev/null", O_RDWR);

        if (nullDevice >= 0)
        {
            ::dup2 (nullDevice, 0);
            ::dup2 (nullDevice, 1);
            ::dup2 (nullDevice, 2);

            if (nullDevice > 2)
                ::close (nullDevice);
        }

        if (::fork() == 0)
        {
            // The host may ignore signals, or block them on this thread, and exec keeps
            // both: the opener and the browser it starts get the defaults. The handlers go
            // first, so that no host handler runs here once the signals are unblocked.
            for (int signalNumber = 1; signalNumber < NSIG; ++signalNumber)
                ::sigaction (signalNumber, &defaultAction, nullptr);

            ::sigprocmask (SIG_SETMASK, &noSignals, nullptr);

           #if defined (__GLIBC__) && (__GLIBC__ > 2 || __GLIBC_MINOR__ >= 34)
            ::close_range (3, ~0u, 0);
           #endif
            ::execve (openerName, const_cast<char* const*> (arguments), environ);
            ::_exit (127);
        }

        ::_exit (0);
    }

    int status = 0;

    while (::waitpid (middle, &status, 0) < 0 && errno == EINTR) {}

    return true;
   #else
    return juce::Process::openDocument (argument, {});
   #endif
}
