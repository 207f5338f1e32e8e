/*
 * Counts running hashes under one mutex: Enter takes a slot or gives up after the wait, and the
 * Pass it returns calls Leave when destroyed, which wakes one waiter.
 */
#include "HashGate.h"

#include <algorithm>
#include <thread>

size_t HashGate::DefaultSlots() {
    // hardware_concurrency may return 0 when the count is unknown.
    size_t cores = std::max(1u, std::thread::hardware_concurrency());
    // The budget allows 192 / 64 = 3, so 16 cores give 3 and one core gives 1.
    return std::clamp<size_t>(cores / 2, 1, kMemoryBudget / kMemoryPerHash);
}

HashGate::HashGate(size_t slots) : _slots(std::max<size_t>(slots, 1)) {}

HashGate::Pass::~Pass() {
    if (_gate) _gate->Leave();
}

std::optional<HashGate::Pass> HashGate::Enter(std::chrono::milliseconds wait) {
    std::unique_lock lock(_mutex);
    if (!_freed.wait_for(lock, wait, [this] { return _held < _slots; })) {
        ++_refused;
        return std::nullopt;
    }
    ++_held;
    ++_entered;
    _peak = std::max(_peak, _held);
    return std::optional<Pass>(std::in_place, *this);
}

void HashGate::Leave() {
    {
        std::lock_guard lock(_mutex);
        --_held;
    }
    _freed.notify_one();
}

size_t HashGate::Entered() const {
    std::lock_guard lock(_mutex);
    return _entered;
}

size_t HashGate::Refused() const {
    std::lock_guard lock(_mutex);
    return _refused;
}

size_t HashGate::Peak() const {
    std::lock_guard lock(_mutex);
    return _peak;
}
