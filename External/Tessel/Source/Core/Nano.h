#pragma once

#include <type_traits>
#include <utility>

namespace Nano
{

// Identifies one slot: the receiving object and a forwarding function made for the
// bound member function. The function pointer is stored type-erased so that one node
// type serves signals of every signature.
struct Function
{
    using ErasedFunction = void (*)();

    void* instance = nullptr;
    ErasedFunction function = nullptr;

    bool operator== (const Function& other) const noexcept
    {
        return instance == other.instance && function == other.function;
    }

    bool operator!= (const Function& other) const noexcept { return ! (*this == other); }

    template <auto Method, typename Receiver, typename... Args>
    static Function bind (Receiver* receiver) noexcept
    {
        return { static_cast<void*> (receiver),
                 reinterpret_cast<ErasedFunction> (&forward<Method, Receiver, Args...>) };
    }

    template <typename... Args>
    void call (Args... args) const
    {
        reinterpret_cast<void (*) (void*, Args...)> (function) (instance, args...);
    }

private:
    template <auto Method, typename Receiver, typename... Args>
    static void forward (void* receiver, Args... args)
    {
        (static_cast<Receiver*> (receiver)->*Method) (args...);
    }
};

// A list of connections. A receiver's list names the signals it is connected to; a
// signal's list names its slots. Whoever owns an observer calls removeAll when it is
// destroyed, which also unlinks the mirror node on every peer.
class Observer
{
public:
    struct Node
    {
        Function function;
        Observer* peer = nullptr;
        Node* next = nullptr;
    };

    Observer() = default;
    ~Observer() { removeAll(); }

    // Nodes are owned by exactly one list: a copy would free them twice.
    Observer (const Observer&) = delete;
    Observer& operator= (const Observer&) = delete;

    void insert (const Function& function, Observer* peer)
    {
        head = new Node { function, peer, head };
    }

    void remove (const Function& function, Observer* peer) noexcept
    {
        for (auto** link = &head; *link != nullptr; link = &(*link)->next)
        {
            auto* node = *link;

            if (node->function == function && node->peer == peer)
            {
                *link = node->next;
                delete node;
                return;
            }
        }
    }

    void removeAll() noexcept
    {
        while (head != nullptr)
        {
            auto* node = head;
            head = node->next;

            if (node->peer != this)
                node->peer->remove (node->function, this);

            delete node;
        }
    }

    bool isEmpty() const noexcept { return head == nullptr; }

    Node* head = nullptr;
};

template <typename Signature>
class Signal;

// Slots run newest connection first. The next node is read before each call, so a slot
// may destroy its own receiver while the signal fires; a slot that destroys the signal
// itself (or its owner) ends the firing, whichever connections were still to come.
template <typename... Args>
class Signal<void (Args...)> : public Observer
{
public:
    Signal() = default;

    ~Signal()
    {
        if (destroyedWhileFiring != nullptr)
            *destroyedWhileFiring = true;

        removeAll();
    }

    Signal (const Signal&) = delete;
    Signal& operator= (const Signal&) = delete;

    // A receiver that is itself an observer (every Object) gets a mirror node, so the
    // connection ends with whichever side goes first. Any other receiver is connected
    // one-sided and must outlive the signal.
    template <auto Method, typename Receiver>
    void connect (Receiver* receiver)
    {
        const auto function = Function::bind<Method, Receiver, Args...> (receiver);

        if constexpr (std::is_base_of_v<Observer, Receiver>)
        {
            auto* receiverObserver = static_cast<Observer*> (receiver);
            insert (function, receiverObserver);
            receiverObserver->insert (function, this);
        }
        else
        {
            insert (function, this);
        }
    }

    void fire (Args... args) const
    {
        // A flag on this stack frame tells the loop that the signal has gone; a firing that
        // is nested in this one hands the news on before it returns.
        bool destroyed = false;
        const FiringScope scope (*this, destroyed);

        for (auto* node = head; node != nullptr;)
        {
            auto* next = node->next;
            node->function.template call<Args...> (args...);

            if (destroyed)
                return;

            node = next;
        }
    }

private:
    // Sets the flag pointer for one firing and restores it however the firing ends, a slot
    // that throws included: a flag left pointing into a finished stack frame would be
    // written by a later destruction.
    struct FiringScope
    {
       #if defined (__GNUC__) && ! defined (__clang__) && __GNUC__ >= 12
        // GCC cannot see that the destructor takes the flag's address back out.
        #pragma GCC diagnostic push
        #pragma GCC diagnostic ignored "-Wdangling-pointer"
       #endif
        FiringScope (const Signal& signalToWatch, bool& destroyedFlag) noexcept
            : signal (signalToWatch),
              destroyed (destroyedFlag),
              outerFlag (std::exchange (signalToWatch.destroyedWhileFiring, &destroyedFlag))
        {
        }
       #if defined (__GNUC__) && ! defined (__clang__) && __GNUC__ >= 12
        #pragma GCC diagnostic pop
       #endif

        ~FiringScope()
        {
            // A signal that went is not touched again; the news goes to the outer firing.
            if (destroyed)
            {
                if (outerFlag != nullptr)
                    *outerFlag = true;
            }
            else
            {
                signal.destroyedWhileFiring = outerFlag;
            }
        }

        FiringScope (const FiringScope&) = delete;
        FiringScope& operator= (const FiringScope&) = delete;

        const Signal& signal;
        bool& destroyed;
        bool* const outerFlag;
    };

    mutable bool* destroyedWhileFiring = nullptr;
};

} // namespace Nano
