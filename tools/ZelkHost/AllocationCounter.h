#pragma once

#include <cstdint>

// Counts the heap allocations that a thread makes while it has counting switched on. Every
// allocation of the process, the loaded plug-in's included, goes through the C allocator's
// entry points, which AllocationCounter.cpp puts in front of the C library's own; so the host
// can show that the plug-in allocates nothing on the thread that runs its processing.
class AllocationCounter
{
public:
    // False in sanitizer builds, whose runtime owns the allocator.
    static bool isAvailable();

    static std::uint64_t getCount();

    // Counting is on for the thread that made this while it exists.
    class Scope
    {
    public:
        Scope();
        ~Scope();

        Scope (const Scope&) = delete;
        Scope& operator= (const Scope&) = delete;
    };
};
