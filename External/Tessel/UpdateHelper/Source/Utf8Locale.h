#pragma once

#include <clocale>
#include <cwchar>

// The C library's own UTF-8 decoder (it refuses overlong forms and surrogates) and its
// character classes for the current thread while this lives, whatever the process's locale.
class Utf8Locale
{
public:
    Utf8Locale() : locale (::newlocale (LC_CTYPE_MASK, "C.UTF-8", nullptr)), previous (locale != nullptr ? ::uselocale (locale) : nullptr) {}

    ~Utf8Locale()
    {
        if (locale == nullptr)
            return;

        ::uselocale (previous);
        ::freelocale (locale);
    }

    bool isAvailable() const noexcept { return locale != nullptr; }

    // The length of the UTF-8 sequence the bytes start with, and its character; 0 when they
    // start with a zero byte or with no UTF-8 sequence of a Unicode character. The C library
    // also takes the old five- and six-byte forms beyond U+10FFFF, which are no UTF-8 and
    // which JUCE reads as a shorter sequence.
    size_t decode (const char* bytes, size_t size, wchar_t& character) const noexcept
    {
        if (locale == nullptr)
            return 0;

        std::mbstate_t state {};
        const auto length = std::mbrtowc (&character, bytes, size, &state);

        if (length == (size_t) -1 || length == (size_t) -2 || length == 0 || (unsigned long) character > 0x10ffff)
            return 0;

        return length;
    }

private:
    locale_t locale;
    locale_t previous;

    Utf8Locale (const Utf8Locale&) = delete;
    Utf8Locale& operator= (const Utf8Locale&) = delete;
};
