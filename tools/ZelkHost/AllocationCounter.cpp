#include "AllocationCounter.h"

#include <atomic>
#include <cerrno>
#include <cstddef>

namespace
{
thread_local bool countingOnThisThread = false;
std::atomic<std::uint64_t> numAllocations { 0 };

void noteAllocation()
{
    if (countingOnThisThread)
        numAllocations.fetch_add (1, std::memory_order_relaxed);
}
} // namespace

bool AllocationCounter::isAvailable()
{
    return ZELK_ALLOCATION_COUNTER != 0;
}

std::uint64_t AllocationCounter::getCount()
{
    return numAllocations.load();
}

AllocationCounter::Scope::Scope()
{
    countingOnThisThread = true;
}

AllocationCounter::Scope::~Scope()
{
    countingOnThisThread = false;
}

#if ZELK_ALLOCATION_COUNTER
// The program's own definitions of the C allocator's entry points come before the C library's
// for every library in the process; each counts and then hands over to glibc's allocator,
// which free() and the entry points not defined here use as well.
extern "C"
{
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void* __libc_memalign (std::size_t, std::size_t);

void* malloc (std::size_t size) noexcept
{
    noteAllocation();
    return __libc_malloc (size);
}

void* calloc (std::size_t count, std::size_t size) noexcept
{
    noteAllocation();
    return __libc_calloc (count, size);
}

void* realloc (void* memory, std::size_t size) noexcept
{
    noteAllocation();
    return __libc_realloc (memory, size);
}

void* memalign (std::size_t alignment, std::size_t size) noexcept
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}

void* aligned_alloc (std::size_t alignment, std::size_t size) noexcept
{
    noteAllocation();
    return __libc_memalign (alignment, size);
}

int posix_memalign (void** memory, std::size_t alignment, std::size_t size) noexcept
{
    if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
        return EINVAL;

    noteAllocation();

    if (auto* allocated = __libc_memalign (alignment, size))
    {
        *memory = allocated;
        return 0;
    }

    return ENOMEM;
}
}
#endif
