#include "ReplyJson.h"

bool ReplyJson::isWithinReaderLimits (const juce::String& text)
{
    int depth = 0;
    bool inString = false, escaped = false;
    auto p = text.getCharPointer();

    const auto skipDigits = [&p]
    {
        int count = 0;

        for (; p.isDigit(); ++p)
            ++count;

        return count;
    };

    while (! p.isEmpty())
    {
        const auto c = *p;

        if (inString)
        {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;

            ++p;
        }
        else if (c == '-' || p.isDigit())
        {
            // JUCE's reader takes the character after a minus sign (and spaces) for a digit
            // unseen, and reads on past the end of the text when it is none.
            if (c == '-')
            {
                ++p;

                while (p.isWhitespace())
                    ++p;

                if (! p.isDigit())
                    return false;
            }

            if (skipDigits() > maximumIntegerDigits)
                return false;

            if (*p == '.')
            {
                ++p;
                skipDigits();
            }

            if (*p == 'e' || *p == 'E')
            {
                ++p;

                if (*p == '+' || *p == '-')
                    ++p;

                // Leading zeros of the exponent do not count.
                while (*p == '0')
                    ++p;

                if (skipDigits() > maximumExponentDigits)
                    return false;
            }
        }
        else
        {
            if (c == '"')
            {
                inString = true;
            }
            else if (c == '\'')
            {
                // JUCE's reader would take the rest up to the next one as a string that this
                // scan never sees.
                return false;
            }
            else if (c == '[' || c == '{')
            {
                if (++depth > maximumNestingDepth)
                    return false;
            }
            else if (c == ']' || c == '}')
            {
                // Below the outer level the count would no longer follow the reader's.
                if (--depth < 0)
                    return false;
            }

            ++p;
        }
    }

    return true;
}

juce::var ReplyJson::parse (const juce::String& text)
{
    // Beyond what the reader takes soundly is treated as a reply that is no JSON.
    return isWithinReaderLimits (text) ? juce::JSON::parse (text) : juce::var();
}
