#pragma once
// Bounds how many password hashes run at once: each takes 64 MiB and about a tenth of a second of a core,
// so a crowd of logins must not run them all together. A request waits for its turn only so long; then it
// is answered "busy" instead of hashing after its client has given up.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>

class HashGate {
  public:
    // Half the cores, and no more hashes than fit in kMemoryBudget.
    static constexpr size_t kMemoryBudget = 192u << 20;
    static constexpr size_t kMemoryPerHash = 64u << 20;
    static size_t DefaultSlots();

    explicit HashGate(size_t slots);

    // Held while a hash runs; gives its slot back when it goes.
    class Pass {
      public:
        explicit Pass(HashGate& gate) : _gate(&gate) {}
        Pass(Pass&& other) noexcept : _gate(other._gate) { other._gate = nullptr; }
        Pass& operator=(Pass&&) = delete;
        ~Pass();

      private:
        HashGate* _gate;
    };

    // A pass when a slot is free within `wait`; null when the wait ran out.
    std::optional<Pass> Enter(std::chrono::milliseconds wait);

    size_t Slots() const { return _slots; }
    // For tests and the log: passes handed out, refusals, and the most held at once.
    size_t Entered() const;
    size_t Refused() const;
    size_t Peak() const;

  private:
    void Leave();

    const size_t _slots;
    mutable std::mutex _mutex;
    std::condition_variable _freed;
    size_t _held = 0;
    size_t _entered = 0;
    size_t _refused = 0;
    size_t _peak = 0;
};
