#pragma once

#include <clocale>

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

private:
    locale_t locale;
    locale_t previous;

    Utf8Locale (const Utf8Locale&) = delete;
    Utf8Locale& operator= (const Utf8Locale&) = delete;
};
