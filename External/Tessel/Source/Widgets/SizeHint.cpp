#include "SizeHint.h"

void SizeHint::setSizeHint (bool isVertical, const SizeSpec& spec)
{
    (isVertical ? vertical : horizontal) = spec;
    sizeHintChanged.fire();
}

SizeSpec SizeHint::getSizeHint (bool isVertical) const
{
    return isVertical ? vertical : horizontal;
}
