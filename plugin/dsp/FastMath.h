#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

// Polynomial stand-ins for the library's atan, sin, cos and exp, written as straight-line
// code with selects instead of branches, so that loops over arrays of them vectorise.
// Each one's largest error over its range is bounded by the tests (FastMathTests).
struct FastMath
{
    // atan (n / m) for n >= 0 and m > 0, without working out n / m first: the ratio is
    // brought into |t| <= tan (pi / 8) by atan (r) = pi / 4 + atan ((r - 1) / (r + 1)) and
    // atan (r) = pi / 2 - atan (-1 / r), each a ratio of n and m, so there is one division
    // in all; then the odd polynomial of degree 9. Within 2.5e-7 of the library's.
    static inline float atanOfRatio (float n, float m) noexcept
    {
        const auto beyondTanThreeEighthsPi = n > 2.41421356f * m;
        const auto beyondTanEighthPi = n > 0.41421356f * m;

        // Every candidate is worked out whatever the ratio and chosen by selects.
        const auto difference = n - m;
        const auto sum = n + m;
        const auto minusM = -m;
        const auto numerator = beyondTanThreeEighthsPi ? minusM : (beyondTanEighthPi ? difference : n);
        const auto denominator = beyondTanThreeEighthsPi ? n : (beyondTanEighthPi ? sum : m);
        const auto offset = beyondTanThreeEighthsPi ? 1.57079637f : (beyondTanEighthPi ? 0.785398185f : 0.0f);

        const auto t = numerator / denominator;
        const auto z = t * t;
        const auto p = (((0.0805374449538f * z - 0.138776856032f) * z + 0.199777106478f) * z - 0.333329491539f) * z * t + t;
        return offset + p;
    }

    // atan (x) for every float x, within 2.5e-7 of the library's.
    static inline float atan (float x) noexcept
    {
        return std::copysign (atanOfRatio (std::abs (x), 1.0f), x);
    }

    // sin (2 pi phase) for a phase in cycles from 0 up to (not including) 1, within 2e-7 of
    // the library's. The phase is folded onto -1/4 ... 1/4 in double precision, where the
    // folding is exact, and the odd Taylor series to the 11th power runs in single.
    static inline float sinOfCycles (double phase) noexcept
    {
        const auto lowered = phase - 1.0;
        const auto r = phase >= 0.5 ? lowered : phase;
        const auto fromHalf = 0.5 - r;
        const auto fromMinusHalf = -0.5 - r;
        const auto folded = r > 0.25 ? fromHalf : (r < -0.25 ? fromMinusHalf : r);

        const auto x = (float) (folded * 6.283185307179586);
        const auto z = x * x;
        const auto p = ((((-2.50521084e-8f * z + 2.75573192e-6f) * z - 1.98412698e-4f) * z + 8.33333333e-3f) * z
                        - 1.66666667e-1f) * z;
        return p * x + x;
    }

    // cos (x) for x within 0 ... pi / 2, within 2e-7 of the library's: the even Taylor
    // series to the 12th power.
    static inline float cosOfQuarterTurn (float x) noexcept
    {
        const auto z = x * x;
        return (((((2.08767570e-9f * z - 2.75573192e-7f) * z + 2.48015873e-5f) * z - 1.38888889e-3f) * z
                 + 4.16666667e-2f) * z - 0.5f) * z + 1.0f;
    }

    // exp (x) for x within -87 ... 0, within 3 units in the last place of the library's:
    // x = n ln 2 + r with |r| <= ln 2 / 2, the Taylor series of exp (r) to the 7th power,
    // and 2 to the n put together from its bits.
    static inline float expOfNegative (float x) noexcept
    {
        x = x < -87.0f ? -87.0f : x;
        const auto scaled = x * 1.44269504f + 0.5f;
        auto n = (int) scaled;
        n -= scaled < (float) n ? 1 : 0;

        // ln 2 in two parts, so that n ln 2 comes off x without rounding.
        const auto r = (x - (float) n * 0.693359375f) + (float) n * 2.12194440e-4f;
        const auto p = ((((((1.98412698e-4f * r + 1.38888889e-3f) * r + 8.33333333e-3f) * r + 4.16666667e-2f) * r
                          + 1.66666667e-1f) * r + 0.5f) * r + 1.0f) * r + 1.0f;

        const auto bits = (std::uint32_t) (n + 127) << 23;
        float twoToTheN;
        std::memcpy (&twoToTheN, &bits, sizeof (twoToTheN));
        return p * twoToTheN;
    }

    // std::round in single precision (halves away from zero), with the same result for
    // every input, infinities and NaN included: the whole part (adding and taking off 2^23
    // rounds to a whole number, one too many when it rounded up), plus one where the rest
    // is a half or more. Every float from 2^23 on is whole already.
    static inline float roundHalfAway (float v) noexcept
    {
        const auto a = std::abs (v);
        const auto nearest = (a + 8388608.0f) - 8388608.0f;
        const auto roundedDown = nearest - 1.0f;
        const auto whole = nearest > a ? roundedDown : nearest;
        const auto rest = a - whole;
        const auto rounded = whole + (rest >= 0.5f ? 1.0f : 0.0f);
        return std::copysign (a < 8388608.0f ? rounded : a, v);
    }
};
