#pragma once
// The temporary files of the saves under way (files/safe_file), so that a
// signal that ends the program can remove them first. The front end installs
// the handler; the registry keeps fixed storage and lock-free atomics only, so
// that the handler may read it whenever the signal arrives.

#include <filesystem>

namespace varkon {

// Holds `path`, made absolute, in the registry while it lives: from before
// the file exists until it is renamed or removed. A path longer than the
// storage of an entry, or one more than the registry holds at once, is not
// held; its save still removes it on every error, but a signal leaves it.
class LiveTemporary {
public:
    explicit LiveTemporary(const std::filesystem::path& path);
    ~LiveTemporary();
    LiveTemporary(const LiveTemporary&) = delete;
    LiveTemporary& operator=(const LiveTemporary&) = delete;

private:
    int slot_ = -1;  // -1: not held
};

// Calls `remove` with every path held, each once, and holds them no longer.
// Async-signal-safe when `remove` is: a signal handler passes unlink.
void remove_live_temporaries(int (*remove)(const char* path)) noexcept;

}  // namespace varkon
