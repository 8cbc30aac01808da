// The registry of the temporary files of the saves under way, in fixed storage with lock-free atomics only.

#include "files/live_temporaries.h"

#include <array>
#include <atomic>
#include <cstring>
#include <system_error>

namespace varkon {

namespace {

// An entry goes free → filling → held; then back to free when its save ends,
// or held → removing → removed when a handler takes it first.
enum State : int { free_entry, filling, held, removing, removed };

struct Entry {
    std::atomic<int> state{free_entry};
    char path[4096] = {};
};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler reads the states");

// As many saves at once as a program makes: one at a time here, a few in the window.
std::array<Entry, 16> entries;

}  // namespace

LiveTemporary::LiveTemporary(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    if (ec) absolute = path;
    const std::string& text = absolute.native();
    if (text.size() >= sizeof Entry::path) return;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        int expected = free_entry;
        if (!entries[i].state.compare_exchange_strong(expected, filling, std::memory_order_acquire)) continue;
        std::memcpy(entries[i].path, text.c_str(), text.size() + 1);
        entries[i].state.store(held, std::memory_order_release);
        slot_ = static_cast<int>(i);
        return;
    }
}

LiveTemporary::~LiveTemporary() {
    if (slot_ < 0) return;
    std::atomic<int>& state = entries[static_cast<std::size_t>(slot_)].state;
    int expected = held;
    if (state.compare_exchange_strong(expected, free_entry, std::memory_order_acq_rel)) return;
    // A handler on another thread took the entry: its path stays as it is until the handler is done with it.
    while (state.load(std::memory_order_acquire) == removing) {}
    state.store(free_entry, std::memory_order_release);
}

void remove_live_temporaries(int (*remove)(const char* path)) noexcept {
    for (Entry& entry : entries) {
        int expected = held;
        if (!entry.state.compare_exchange_strong(expected, removing, std::memory_order_acquire)) continue;
        remove(entry.path);
        entry.state.store(removed, std::memory_order_release);
    }
}

}  // namespace varkon
