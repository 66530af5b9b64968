/*
 * Replaces the global operator new and delete family and pthread_mutex_lock, so that every
 * allocation and lock passes through counters. Counting happens only on a thread inside a
 * CountingScope. The first test checks that the counters catch a known allocation and lock. The
 * second runs AudioProcessor::processBlock, in stereo and then mono, on counting threads over
 * prebuilt blocks of several sizes while a parameter moves, and expects both counts to stay at
 * zero.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>

#include "AudioProcessor.h"
#include "TestSignals.h"

// Every heap allocation and every mutex lock in this test program passes through the
// counters below; only those made on a thread that has switched counting on are counted,
// so the audio thread can be watched while the rest of the program goes on as usual.
namespace
{
// thread_local, so every thread starts with counting off and only the scoped thread counts.
thread_local bool countingOnThisThread = false;
// Atomic, because counting threads add to it and the test thread reads it after join.
std::atomic<int> numAllocations { 0 };
std::atomic<int> numLocks { 0 };

void* allocate (std::size_t size)
{
    if (countingOnThisThread)
        ++numAllocations;

    // A request for zero bytes asks malloc for one, and a null from malloc becomes bad_alloc, as a
    // throwing operator new must.
    if (auto* memory = std::malloc (size == 0 ? 1 : size))
        return memory;

    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    if (countingOnThisThread)
        ++numAllocations;

    void* memory = nullptr;

    // posix_memalign needs an alignment of at least sizeof(void*), so smaller requests are raised.
    // A non-zero return means failure.
    if (::posix_memalign (&memory, std::max (sizeof (void*), (std::size_t) alignment), size == 0 ? 1 : size) != 0)
        throw std::bad_alloc();

    return memory;
}
} // namespace

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
// The nothrow forms turn bad_alloc into a null result.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { try { return allocate (size); } catch (...) { return nullptr; } }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { try { return allocate (size); } catch (...) { return nullptr; } }
void* operator new (std::size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }
// Every delete form uses free, which takes memory from both malloc and posix_memalign.
void operator delete (void* memory) noexcept { std::free (memory); }
void operator delete[] (void* memory) noexcept { std::free (memory); }
void operator delete (void* memory, std::size_t) noexcept { std::free (memory); }
void operator delete[] (void* memory, std::size_t) noexcept { std::free (memory); }
void operator delete (void* memory, std::align_val_t) noexcept { std::free (memory); }
void operator delete[] (void* memory, std::align_val_t) noexcept { std::free (memory); }
void operator delete (void* memory, std::size_t, std::align_val_t) noexcept { std::free (memory); }
void operator delete[] (void* memory, std::size_t, std::align_val_t) noexcept { std::free (memory); }

extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    using LockFunction = int (*) (pthread_mutex_t*);
    // RTLD_NEXT finds the next definition, the C library's, and the static local looks it up only
    // once.
    static const auto realLock = (LockFunction) ::dlsym (RTLD_NEXT, "pthread_mutex_lock");

    if (countingOnThisThread)
        ++numLocks;

    return realLock (mutex);
}

namespace
{
// Counting is on for the current thread while a CountingScope is alive.
struct CountingScope
{
    CountingScope() { countingOnThisThread = true; }
    ~CountingScope() { countingOnThisThread = false; }
};

TEST (ProcessBlock, CountersSeeAllocationsAndLocks)
{
    numAllocations = 0;
    numLocks = 0;

    // The work runs on its own thread, which is joined before the counters are read, so that only
    // this thread's calls count.
    std::thread ([]
    {
        const CountingScope counting;
        const auto text = std::make_unique<std::string> (100, 'x');
        std::mutex mutex;
        // The test expects locking a std::mutex to reach the pthread_mutex_lock above.
        const std::lock_guard<std::mutex> lock (mutex);
    }).join();

    EXPECT_GE (numAllocations.load(), 1);
    EXPECT_GE (numLocks.load(), 1);
}

// The host's audio thread must never wait for the allocator or for a lock, whatever
// the block size, the knob movement or the layout.
TEST (ProcessBlock, AllocatesNothingAndTakesNoLock)
{
    // Stereo first, then mono, each with a new processor.
    for (const auto numChannels : { 2, 1 })
    {
        AudioProcessor processor;
        const auto layout = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        ASSERT_TRUE (processor.setBusesLayout ({ { layout }, { layout } }));
        processor.prepareToPlay (48000.0, 512);

        auto* knob = processor.parameters.getParameter ("grel");
        const auto input = TestSignals::makeDrums (numChannels, 48000, 48000.0);
        juce::MidiBuffer midi;

        // Buffers are made up front: only processBlock runs while counting.
        std::vector<juce::AudioBuffer<float>> blocks;

        // Starts step by 512 and lengths cycle 512, 64, 0, 333 (index 4 is 512 again). The loop
        // ends when fewer than 512 samples remain.
        for (int start = 0, index = 0; start + 512 <= input.getNumSamples(); start += 512, ++index)
            blocks.push_back (TestSignals::copyOf (input, start, std::array<int, 4> { 512, 64, 0, 333 }[(size_t) index % 4]));

        // The counters are reset after setup, so building the processor and the blocks is not
        // counted.
        numAllocations = 0;
        numLocks = 0;

        for (size_t i = 0; i < blocks.size(); ++i)
        {
            // Every 20th block the knob is set on the test thread, which does not count, to (i %
            // 60) / 60: 0 at i = 0, 1/3 at 20, 2/3 at 40, and 0 again at 60.
            if (i % 20 == 0)
                knob->setValueNotifyingHost ((float) (i % 60) / 60.0f);

            // A new counting thread for each block, captured by reference and joined before the
            // next block.
            std::thread ([&]
            {
                const CountingScope counting;
                processor.processBlock (blocks[i], midi);
            }).join();
        }

        EXPECT_EQ (numAllocations.load(), 0) << numChannels << " channels";
        EXPECT_EQ (numLocks.load(), 0) << numChannels << " channels";
        // processBlock is also expected to have left a waveform frame to take.
        EXPECT_TRUE (processor.waveformBuffer.take().has_value());
    }
}
} // namespace
