/*
 * Finds the widest vector path the processor runs once, on the first call, and caps a requested
 * path at it; builds without wide vectors always get the baseline.
 */
#include "StageBlock.h"

StageBlock::VectorPath StageBlock::fastestPath() noexcept
{
   #if ZELK_WIDE_VECTORS
    static const auto path = []
    {
        __builtin_cpu_init();

        if (__builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512vl")
            && __builtin_cpu_supports ("avx512bw") && __builtin_cpu_supports ("avx512dq"))
            return VectorPath::avx512;

        return __builtin_cpu_supports ("avx2") ? VectorPath::avx2 : VectorPath::baseline;
    }();

    return path;
   #else
    return VectorPath::baseline;
   #endif
}

StageBlock::VectorPath StageBlock::available (VectorPath wanted) noexcept
{
    // Relies on the enum's order from narrowest to widest: asking for avx512 on an AVX2-only
    // processor gives avx2.
    return (int) wanted <= (int) fastestPath() ? wanted : fastestPath();
}
