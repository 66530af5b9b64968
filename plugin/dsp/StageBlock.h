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

    template <typename Stage>
    static void run (Stage& stage, const float* const* input, float* const* output, int firstChannel,
                     int numChannels, int numSamples, VectorPath path);

private:
    template <typename Stage>
    static void runAvx2 (Stage& stage, const float* const* input, float* const* output, int firstChannel,
                         int numChannels, int numSamples);

    template <typename Stage>
    static void runAvx512 (Stage& stage, const float* const* input, float* const* output, int firstChannel,
                           int numChannels, int numSamples);
};

// Mark the wider copies of a stage's block loop; flatten puts everything they call into
// them, so that all of it is compiled for those instructions. Elsewhere there is only the
// baseline copy.
#if defined(__GNUC__) && defined(__x86_64__)
 #define ZELK_WIDE_VECTORS 1
 #define ZELK_AVX2_FUNCTION __attribute__ ((target ("avx2"), flatten))
 #if defined(__clang__)
  // clang ignores a whole target list that holds a vector width; it takes the width apart.
  #define ZELK_AVX512_FUNCTION __attribute__ ((target ("avx512f,avx512vl,avx512bw,avx512dq"), min_vector_width (512), flatten))
 #else
  #define ZELK_AVX512_FUNCTION __attribute__ ((target ("avx512f,avx512vl,avx512bw,avx512dq,prefer-vector-width=512"), flatten))
 #endif
#else
 #define ZELK_WIDE_VECTORS 0
 #define ZELK_AVX2_FUNCTION
 #define ZELK_AVX512_FUNCTION
#endif

// Runs a stage's processChannels compiled for the chosen path. Each wider copy is its own
// function with the target set, and flatten compiles the stage's loops into it; StageBase
// calls run from a stage's process.
template <typename Stage>
void StageBlock::run (Stage& stage, const float* const* input, float* const* output, int firstChannel,
                      int numChannels, int numSamples, VectorPath path)
{
   #if ZELK_WIDE_VECTORS
    if (path == VectorPath::avx512)
        return runAvx512 (stage, input, output, firstChannel, numChannels, numSamples);

    if (path == VectorPath::avx2)
        return runAvx2 (stage, input, output, firstChannel, numChannels, numSamples);
   #else
    (void) path;
   #endif

    stage.processChannels (input, output, firstChannel, numChannels, numSamples);
}

template <typename Stage>
ZELK_AVX2_FUNCTION void StageBlock::runAvx2 (Stage& stage, const float* const* input, float* const* output,
                                             int firstChannel, int numChannels, int numSamples)
{
    stage.processChannels (input, output, firstChannel, numChannels, numSamples);
}

template <typename Stage>
ZELK_AVX512_FUNCTION void StageBlock::runAvx512 (Stage& stage, const float* const* input, float* const* output,
                                                 int firstChannel, int numChannels, int numSamples)
{
    stage.processChannels (input, output, firstChannel, numChannels, numSamples);
}

