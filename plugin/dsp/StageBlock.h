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
    // build may assume, AVX2, or AVX-512 (foundation, VL, BW and DQ), each where the
    // processor has it; in that order, each path wider than the one before.
    enum class VectorPath
    {
        baseline,
        avx2,
        avx512
    };

    // The widest path this processor runs, found once.
    static VectorPath fastestPath() noexcept;

    // The given path, or the widest this processor runs where it lacks that one.
    static VectorPath available (VectorPath wanted) noexcept;
};

// Mark the wider copies of a stage's block loop; flatten puts everything they call into
// them, so that all of it is compiled for those instructions. Elsewhere there is only the
// baseline copy.
#if defined(__GNUC__) && defined(__x86_64__)
 #define ZELK_WIDE_VECTORS 1
 #define ZELK_AVX2_FUNCTION __attribute__ ((target ("avx2"), flatten))
 #define ZELK_AVX512_FUNCTION __attribute__ ((target ("avx512f,avx512vl,avx512bw,avx512dq,prefer-vector-width=512"), flatten))
#else
 #define ZELK_WIDE_VECTORS 0
 #define ZELK_AVX2_FUNCTION
 #define ZELK_AVX512_FUNCTION
#endif
