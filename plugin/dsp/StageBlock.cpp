#include "StageBlock.h"

StageBlock::VectorPath StageBlock::fastestPath() noexcept
{
   #if ZELK_WIDE_VECTORS
    static const auto path = []
    {
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx2") ? VectorPath::wide : VectorPath::baseline;
    }();

    return path;
   #else
    return VectorPath::baseline;
   #endif
}
