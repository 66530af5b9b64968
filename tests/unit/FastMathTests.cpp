/*
 * Checks each FastMath approximation against the standard library's function, worked out in
 * double. largestError samples steps + 1 evenly spaced arguments across a range and returns the
 * largest absolute or relative difference. Each test bounds that figure and pins a few exact
 * points. The rounding test instead compares bit patterns with std::round, over chosen edge values
 * and then 100000 seeded random ones.
 */
#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <limits>

#include "dsp/FastMath.h"

// The polynomial stand-ins against the library's functions, worked out in double, over
// their whole ranges: the bounds below are what the engine's accuracy rests on.
namespace
{
// The largest distance from the library's value over evenly spaced arguments.
template <typename Approximation, typename Exact>
double largestError (double from, double to, int steps, Approximation&& approximation, Exact&& exact, bool relative = false)
{
    double largest = 0.0;

    // Both ends are included: steps = 400000 gives 400001 samples, the first at from and the last
    // at to.
    for (int i = 0; i <= steps; ++i)
    {
        const auto x = from + (to - from) * i / steps;
        const auto expected = exact (x);
        // The float result is widened to double before subtracting, so the difference itself is
        // not rounded to float.
        auto error = std::abs ((double) approximation (x) - expected);

        // Relative mode divides by |expected|. In this file only the exponential uses it, and its
        // exact value is never zero.
        if (relative)
            error /= std::abs (expected);

        largest = std::max (largest, error);
    }

    return largest;
}

TEST (FastMath, AtanStaysWithinItsBoundEverywhere)
{
    const auto approximation = [] (double x) { return FastMath::atan ((float) x); };
    // The argument is rounded to float first, as the approximation receives it, so the bound
    // measures the function alone and not the rounding of its input.
    const auto exact = [] (double x) { return std::atan ((double) (float) x); };

    // Besides the wide range, the two narrow windows are sampled 0.03 / 400000 = 7.5e-8 apart. The
    // last two ranges reach arguments far out on both sides.
    for (const auto& [from, to] : { std::pair { -3.0, 3.0 }, std::pair { 0.4, 0.43 }, std::pair { 2.4, 2.43 },
                                    std::pair { 3.0, 1.0e4 }, std::pair { -1.0e7, -1.0e4 } })
        EXPECT_LT (largestError (from, to, 400000, approximation, exact), 2.5e-7) << from << " ... " << to;

    EXPECT_EQ (FastMath::atan (0.0f), 0.0f);
    // 1.5707964f is the float nearest π/2, the limit of atan at infinity.
    EXPECT_FLOAT_EQ (FastMath::atan (std::numeric_limits<float>::infinity()), 1.5707964f);
    EXPECT_FLOAT_EQ (FastMath::atan (-std::numeric_limits<float>::infinity()), -1.5707964f);
    EXPECT_TRUE (std::isnan (FastMath::atan (std::numeric_limits<float>::quiet_NaN())));

    // Exact equality, so atan must be odd to the bit for tiny, middling and large arguments.
    for (const auto x : { 1.0e-30f, 0.3f, 0.41421357f, 1.0f, 2.4142137f, 77.0f })
        EXPECT_EQ (FastMath::atan (-x), -FastMath::atan (x)) << x;
}

TEST (FastMath, SineOfAPhaseInCyclesStaysWithinItsBound)
{
    const auto approximation = [] (double phase) { return FastMath::sinOfCycles (phase); };
    // 6.283185307179586 turns cycles into radians, one cycle being 2π.
    const auto exact = [] (double phase) { return std::sin (phase * 6.283185307179586); };

    // Stops just short of 1.0, so one million and one phases in [0, 1) are sampled.
    EXPECT_LT (largestError (0.0, 1.0 - 1.0e-12, 1000000, approximation, exact), 2.0e-7);
    EXPECT_EQ (FastMath::sinOfCycles (0.0), 0.0f);
    EXPECT_FLOAT_EQ (FastMath::sinOfCycles (0.25), 1.0f);
    EXPECT_FLOAT_EQ (FastMath::sinOfCycles (0.75), -1.0f);
}

TEST (FastMath, CosineOfAQuarterTurnStaysWithinItsBound)
{
    const auto approximation = [] (double x) { return FastMath::cosOfQuarterTurn ((float) x); };
    const auto exact = [] (double x) { return std::cos ((double) (float) x); };

    EXPECT_LT (largestError (0.0, 1.5707964, 200000, approximation, exact), 2.0e-7);
    EXPECT_EQ (FastMath::cosOfQuarterTurn (0.0f), 1.0f);
}

TEST (FastMath, ExpOfANegativeArgumentStaysWithinItsBound)
{
    const auto approximation = [] (double x) { return FastMath::expOfNegative ((float) x); };
    const auto exact = [] (double x) { return std::exp ((double) (float) x); };

    // Relative: three units in the last place.
    EXPECT_LT (largestError (-87.0, 0.0, 500000, approximation, exact, true), 3.0 * 6.0e-8);
    // The narrower range is sampled again, 4 / 200000 = 2e-5 apart rather than 87 / 500000 ≈
    // 1.7e-4.
    EXPECT_LT (largestError (-4.0, 0.0, 200000, approximation, exact, true), 3.0 * 6.0e-8);
    EXPECT_EQ (FastMath::expOfNegative (0.0f), 1.0f);
}

TEST (FastMath, RoundingMatchesTheLibraryForEveryKindOfValue)
{
    // memcmp below compares bit patterns, so the sign of zero counts: -0.49999997 must round to
    // -0.0, not 0.0. 8388608 is 2^23, from which every float is whole, and 1.0e-40f is subnormal.
    const float values[] { 0.0f, -0.0f, 0.5f, -0.5f, 1.5f, 2.5f, -2.5f, 0.49999997f, -0.49999997f, 8388607.5f,
                           8388608.0f, -8388609.0f, 1.0e20f, -3.0e38f, std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity(), 1.0e-40f };

    for (const auto v : values)
    {
        const auto expected = std::round (v);
        const auto actual = FastMath::roundHalfAway (v);
        EXPECT_EQ (std::memcmp (&actual, &expected, sizeof (float)), 0) << v << ": " << actual << " instead of " << expected;
    }

    juce::Random random (0x51);

    for (int i = 0; i < 100000; ++i)
    {
        // Uniform in [-70000, 70000), since nextFloat lies in [0, 1).
        const auto v = (random.nextFloat() * 2.0f - 1.0f) * 70000.0f;
        // ASSERT stops at the first mismatch instead of reporting up to 100000 of them.
        ASSERT_EQ (FastMath::roundHalfAway (v), std::round (v)) << v;
    }

    // NaN is checked apart because it compares equal to nothing, itself included.
    EXPECT_TRUE (std::isnan (FastMath::roundHalfAway (std::numeric_limits<float>::quiet_NaN())));
}
} // namespace
