#pragma once
// The operating system's side of every file the program writes or reads:
// errors in the words users know, and the one safe way to replace a file.

#include <cstdio>
#include <memory>
#include <string>

namespace varkon {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// FileError for errno `error` on `file_name`: "File not found: …",
// "File access denied: …", or the system's own wording.
[[noreturn]] void throw_system_error(int error, const std::string& file_name);

// Replaces `file_name` with `content` through a temporary file beside it,
// renamed over the target only when complete, so a failed or interrupted save
// leaves the old file as it was and two writers never mix their contents.
// A device or pipe is written in place; a missing folder is named as such.
void write_file_safely(const std::string& file_name, const std::string& content);

}  // namespace varkon
