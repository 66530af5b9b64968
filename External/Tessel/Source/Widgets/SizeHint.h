#pragma once

#include "Core/Nano.h"

// One dimension of a widget's size rule, read the way juce::StretchableLayoutManager
// reads its item sizes: a positive value is in pixels, a negative one is a proportion of
// the whole (-1 = all of it).
struct SizeSpec
{
    SizeSpec() = default;

    SizeSpec& withMinimum (float newMinimum) noexcept      { minimum = newMinimum;     return *this; }
    SizeSpec& withMaximum (float newMaximum) noexcept      { maximum = newMaximum;     return *this; }
    SizeSpec& withPreferred (float newPreferred) noexcept  { preferred = newPreferred; return *this; }

    SizeSpec& fixed (float size) noexcept
    {
        minimum = maximum = preferred = size;
        return *this;
    }

    bool operator== (const SizeSpec& other) const noexcept
    {
        return minimum == other.minimum && maximum == other.maximum && preferred == other.preferred;
    }

    bool operator!= (const SizeSpec& other) const noexcept  { return ! (*this == other); }

    float minimum = 0.0f;
    float maximum = -1.0f;
    float preferred = -1.0f;
};

// Mixin for widgets that tell a row or column layout how large they like to be, one
// SizeSpec per direction, and announce when they change their mind.
class SizeHint
{
public:
    virtual ~SizeHint() = default;

    virtual void setSizeHint (bool isVertical, const SizeSpec& sizeSpec);
    virtual SizeSpec getSizeHint (bool isVertical) const;

    Nano::Signal<void()> sizeHintChanged;

protected:
    SizeHint() = default;

private:
    SizeSpec horizontal;
    SizeSpec vertical;
};
