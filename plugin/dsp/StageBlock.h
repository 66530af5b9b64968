#pragma once

#include <array>

// The engine runs its stages over runs of up to StageBlock::maxLength samples, one stage at
// a time and one or two channels at a time, with each stage's settings for every sample of
// the run worked out before it.
struct StageBlock
{
    static constexpr int maxLength = 256;

    // One value per sample of a run.
    using Run = std::array<float, maxLength>;

    // Which instructions a stage's loops run with: the x86-64 baseline (SSE2) that every
    // build may assume, or AVX2 where the processor has it.
    enum class VectorPath
    {
        baseline,
        wide
    };

    // The widest path this processor runs, found once.
    static VectorPath fastestPath() noexcept;
};

// Marks the AVX2 copy of a stage's block loop; flatten puts everything it calls into it, so
// that all of it is compiled for AVX2. Elsewhere there is only the baseline copy.
#if defined(__GNUC__) && defined(__x86_64__)
 #define ZELK_WIDE_VECTORS 1
 #define ZELK_WIDE_VECTOR_FUNCTION __attribute__ ((target ("avx2"), flatten))
#else
 #define ZELK_WIDE_VECTORS 0
 #define ZELK_WIDE_VECTOR_FUNCTION
#endif
