/*
 * Keeps one SizeSpec per direction; each set fires sizeHintChanged, even when the spec is
 * unchanged.
 */
#include "SizeHint.h"

void SizeHint::setSizeHint (bool isVertical, const SizeSpec& sizeSpec)
{
    (isVertical ? vertical : horizontal) = sizeSpec;
    sizeHintChanged.fire();
}

SizeSpec SizeHint::getSizeHint (bool isVertical) const
{
    return isVertical ? vertical : horizontal;
}
