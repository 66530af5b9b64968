#pragma once

#include <cstdint>
#include <cstring>

#include "StageBlock.h"

// The value that a stage's recursive loop carries for one channel (a float) or for two
// channels at once (two floats in one vector register, so that both channels' filters
// cost the instructions of one). The operations are the same for both, lane by lane, so a
// channel sounds the same whether it runs alone or beside another.
template <size_t numLanes>
struct LanePack;

template <>
struct LanePack<1>
{
    using Type = float;

    static Type broadcast (float v) noexcept                                { return v; }
    static Type load (const StageBlock::Run* runs, size_t i) noexcept       { return runs[0][i]; }
    static Type load (const float* const* channels, size_t i) noexcept      { return channels[0][i]; }
    static void store (StageBlock::Run* runs, size_t i, Type v) noexcept    { runs[0][i] = v; }
    static void store (float* const* channels, size_t i, Type v) noexcept   { channels[0][i] = v; }
    static float lane (Type v, size_t) noexcept                             { return v; }
    static Type loadInterleaved (const float* values, size_t i) noexcept    { return values[i]; }
    static void storeInterleaved (float* values, size_t i, Type v) noexcept { values[i] = v; }

    static Type abs (Type v) noexcept
    {
        std::uint32_t bits;
        std::memcpy (&bits, &v, sizeof (bits));
        bits &= 0x7fffffffu;
        std::memcpy (&v, &bits, sizeof (bits));
        return v;
    }

    static Type select (bool condition, Type ifTrue, Type ifFalse) noexcept { return condition ? ifTrue : ifFalse; }
};

#if defined(__GNUC__)
template <>
struct LanePack<2>
{
    using Type = float __attribute__ ((vector_size (8)));
    using Mask = std::int32_t __attribute__ ((vector_size (8)));

    static Type broadcast (float v) noexcept                                { return Type { v, v }; }
    static Type load (const StageBlock::Run* runs, size_t i) noexcept       { return Type { runs[0][i], runs[1][i] }; }
    static Type load (const float* const* channels, size_t i) noexcept      { return Type { channels[0][i], channels[1][i] }; }
    static float lane (Type v, size_t index) noexcept                       { return v[index]; }

    // Sample i of two channels stored side by side.
    static Type loadInterleaved (const float* values, size_t i) noexcept
    {
        Type v;
        std::memcpy (&v, values + 2 * i, sizeof (v));
        return v;
    }

    static void storeInterleaved (float* values, size_t i, Type v) noexcept { std::memcpy (values + 2 * i, &v, sizeof (v)); }

    static void store (StageBlock::Run* runs, size_t i, Type v) noexcept
    {
        runs[0][i] = v[0];
        runs[1][i] = v[1];
    }

    static void store (float* const* channels, size_t i, Type v) noexcept
    {
        channels[0][i] = v[0];
        channels[1][i] = v[1];
    }

    static Type abs (Type v) noexcept { return (Type) ((Mask) v & 0x7fffffff); }

    static Type select (Mask condition, Type ifTrue, Type ifFalse) noexcept { return condition ? ifTrue : ifFalse; }
};
#endif
