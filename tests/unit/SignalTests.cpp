#include <gtest/gtest.h>

#include <stdexcept>

#include "Core/Object.h"

namespace
{
// A receiver that records its calls into a shared journal and can be told to destroy
// something while a signal fires.
struct Receiver : public Object
{
    Receiver (std::vector<juce::String>& journalToUse, juce::String receiverName)
        : journal (journalToUse), name (std::move (receiverName)) {}

    juce::String getClassName() const override { return "Receiver"; }

    void onFire (int value)
    {
        journal.push_back (name + ":" + juce::String (value));

        if (onCall != nullptr)
            onCall();
    }

    std::vector<juce::String>& journal;
    juce::String name;
    std::function<void()> onCall;
};

// Owns a signal, so a slot can destroy the signal by destroying its owner.
struct Sender
{
    Nano::Signal<void (int)> fired;
};

// The processor is connected one-sided: it is not an Object.
struct PlainReceiver
{
    void onFire (int value) { values.push_back (value); }
    std::vector<int> values;
};

// A sender whose signal has two receivers, the newer one connected last (so it runs first).
struct TwoReceivers
{
    TwoReceivers()
    {
        sender->fired.connect<&Receiver::onFire> (&older);
        sender->fired.connect<&Receiver::onFire> (&newer);
    }

    std::vector<juce::String> journal;
    std::unique_ptr<Sender> sender = std::make_unique<Sender>();
    Receiver older { journal, "older" }, newer { journal, "newer" };
};

int countNodes (const Nano::Observer& observer)
{
    int count = 0;

    for (auto* node = observer.head; node != nullptr; node = node->next)
        ++count;

    return count;
}
} // namespace

TEST (Signal, FiringWithoutSlotsDoesNothing)
{
    Nano::Signal<void (int)> signal;
    signal.fire (1);
    EXPECT_TRUE (signal.isEmpty());
}

TEST (Signal, SlotsRunNewestConnectionFirstAndTwiceConnectedRunsTwice)
{
    std::vector<juce::String> journal;
    Nano::Signal<void (int)> signal;
    Receiver first (journal, "first"), second (journal, "second");

    signal.connect<&Receiver::onFire> (&first);
    signal.connect<&Receiver::onFire> (&second);
    signal.connect<&Receiver::onFire> (&first);
    signal.fire (7);

    EXPECT_EQ (journal, (std::vector<juce::String> { "first:7", "second:7", "first:7" }));
    EXPECT_EQ (countNodes (signal), 3);
    EXPECT_EQ (countNodes (first), 2);
}

struct DestructionCase
{
    const char* name;
    // The slot of receiver r0 destroys either its own receiver or the signal.
    bool slotDestroysTheSignal;
    std::vector<juce::String> expectedJournal;
};

// Receivers are connected in the order r2, r1, r0, so the fire order is r0, r1, r2.
static void PrintTo (const DestructionCase& testCase, std::ostream* out) { *out << testCase.name; }

class DestructionDuringFire : public testing::TestWithParam<DestructionCase> {};

TEST_P (DestructionDuringFire, LeavesTheRemainingConnectionsIntact)
{
    const auto& testCase = GetParam();
    std::vector<juce::String> journal;

    auto sender = std::make_unique<Sender>();
    std::vector<std::unique_ptr<Receiver>> receivers;

    for (auto name : { "r0", "r1", "r2" })
        receivers.push_back (std::make_unique<Receiver> (journal, name));

    if (testCase.slotDestroysTheSignal)
    {
        // Allowed only for the last connection in the list: the oldest one.
        sender->fired.connect<&Receiver::onFire> (receivers[0].get());
        receivers[0]->onCall = [&] { sender.reset(); };
    }
    else
    {
        for (int i = 2; i >= 0; --i)
            sender->fired.connect<&Receiver::onFire> (receivers[(size_t) i].get());

        receivers[0]->onCall = [&] { receivers[0].reset(); };
    }

    sender->fired.fire (1);
    EXPECT_EQ (journal, testCase.expectedJournal);

    if (sender != nullptr)
    {
        journal.clear();
        sender->fired.fire (2);
        EXPECT_EQ (journal, (std::vector<juce::String> { "r1:2", "r2:2" }));
        EXPECT_EQ (countNodes (sender->fired), 2);
    }
    else
    {
        EXPECT_TRUE (receivers[0]->isEmpty()) << "the receiver must no longer name the signal";
    }
}

INSTANTIATE_TEST_SUITE_P (Signal, DestructionDuringFire, testing::Values (
    DestructionCase { "ReceiverDestroysItself", false, { "r0:1", "r1:1", "r2:1" } },
    DestructionCase { "LastSlotDestroysTheSignal", true, { "r0:1" } }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (Signal, SlotThatDestroysTheSignalEndsTheFiringEvenWithConnectionsLeft)
{
    TwoReceivers pair;

    // The newer slot runs first and destroys the signal: the older one must not run on a
    // freed list, and both receivers are left disconnected.
    pair.newer.onCall = [&] { pair.sender.reset(); };
    pair.sender->fired.fire (1);

    EXPECT_EQ (pair.journal, (std::vector<juce::String> { "newer:1" }));
    EXPECT_TRUE (pair.older.isEmpty());
    EXPECT_TRUE (pair.newer.isEmpty());
}

TEST (Signal, DestroyedInANestedFiringEndsTheOuterFiringToo)
{
    TwoReceivers pair;

    // The first call fires again; within that nested firing the signal is destroyed.
    int depth = 0;
    pair.newer.onCall = [&]
    {
        if (++depth == 1)
            pair.sender->fired.fire (2);
        else
            pair.sender.reset();
    };

    pair.sender->fired.fire (1);
    EXPECT_EQ (pair.journal, (std::vector<juce::String> { "newer:1", "newer:2" }));
}

TEST (Signal, ASlotThatThrowsLeavesNothingOfItsFiringBehind)
{
    TwoReceivers pair;

    // The first call fires again and catches what that nested firing throws, then destroys
    // the signal. The nested firing is over, so the destruction must reach the outer one,
    // which ends at once: the older slot never runs on the freed list.
    int depth = 0;
    pair.newer.onCall = [&]
    {
        if (++depth == 1)
        {
            try
            {
                pair.sender->fired.fire (2);
            }
            catch (const std::runtime_error&)
            {
            }

            pair.sender.reset();
        }
        else
        {
            throw std::runtime_error ("slot failed");
        }
    };

    pair.sender->fired.fire (1);

    EXPECT_EQ (pair.journal, (std::vector<juce::String> { "newer:1", "newer:2" }));
    EXPECT_TRUE (pair.older.isEmpty());
    EXPECT_TRUE (pair.newer.isEmpty());
}

TEST (Signal, DestroyingEitherSideFirstLeavesTheOtherClean)
{
    std::vector<juce::String> journal;

    {
        auto signal = std::make_unique<Nano::Signal<void (int)>>();
        auto receiver = std::make_unique<Receiver> (journal, "r");
        signal->connect<&Receiver::onFire> (receiver.get());

        receiver.reset();
        EXPECT_TRUE (signal->isEmpty());
        signal->fire (1);
        EXPECT_TRUE (journal.empty());
    }

    {
        auto signal = std::make_unique<Nano::Signal<void (int)>>();
        auto receiver = std::make_unique<Receiver> (journal, "r");
        signal->connect<&Receiver::onFire> (receiver.get());

        signal.reset();
        EXPECT_TRUE (receiver->isEmpty());
    }
}

TEST (Signal, NonObjectReceiverIsConnectedOneSidedUntilTheSignalGoes)
{
    PlainReceiver receiver;

    {
        Nano::Signal<void (int)> signal;
        signal.connect<&PlainReceiver::onFire> (&receiver);
        EXPECT_EQ (signal.head->peer, &signal);

        signal.fire (3);
        signal.fire (4);
    }

    EXPECT_EQ (receiver.values, (std::vector<int> { 3, 4 }));
}

TEST (Object, DestroyedFiresOnceWithTheObjectPointer)
{
    std::vector<juce::String> journal;
    auto receiver = std::make_unique<Receiver> (journal, "r");
    Object* destroyedObject = nullptr;
    int calls = 0;

    struct Watcher : public Object
    {
        juce::String getClassName() const override { return "Watcher"; }
        void onDestroyed (Object* object) { ++*calls; *seen = object; }
        int* calls = nullptr;
        Object** seen = nullptr;
    } watcher;

    watcher.calls = &calls;
    watcher.seen = &destroyedObject;
    receiver->destroyed.connect<&Watcher::onDestroyed> (&watcher);

    Object* asObject = receiver.get();
    receiver.reset();

    EXPECT_EQ (calls, 1);
    EXPECT_EQ (destroyedObject, asObject);
    EXPECT_TRUE (watcher.isEmpty());
}

TEST (ObjectPointer, BecomesNullWithItsTargetAndCopiesAreIndependent)
{
    std::vector<juce::String> journal;

    const ObjectPointer empty (nullptr);
    EXPECT_EQ (empty.get(), nullptr);
    EXPECT_TRUE (empty.isEmpty());

    auto target = std::make_unique<Receiver> (journal, "t");
    ObjectPointer pointer (target.get());
    auto copy = std::make_unique<ObjectPointer> (pointer);
    EXPECT_EQ (copy->get(), target.get());
    EXPECT_EQ (copy->getAs<Receiver>(), target.get());

    // Destroying one pointer first leaves the other connected.
    copy.reset();
    EXPECT_EQ (countNodes (target->destroyed), 1);

    const ObjectPointer second (pointer);
    target.reset();
    EXPECT_EQ (pointer.get(), nullptr);
    EXPECT_EQ (second.get(), nullptr);
    EXPECT_TRUE (pointer.isEmpty());
}
