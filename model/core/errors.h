#pragma once
// One exception family for everything a user can cause: bad files, bad fields,
// runs that cannot go on. The library never prints and never aborts; the window
// shows what() in a message box, the command-line front end maps it to an exit code.

#include <stdexcept>
#include <string>

namespace varkon {

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A run refused before it starts or stopped by something it met on the way
// (unusable table times, a NaN in the field, an index out of range).
class RunError : public Error {
public:
    using Error::Error;
};

// A file that cannot be read or written, or whose contents are not what the
// format allows. The message names the file; `line` (1-based, 0 when not
// known) says where in it.
class FileError : public Error {
public:
    explicit FileError(const std::string& message, int line = 0) : Error(message), line_(line) {}
    int line() const { return line_; }

private:
    int line_;
};

// Text of the toolkit-style range error, kept for the messages users know.
inline constexpr const char* range_check_error = "Range check error";

}  // namespace varkon
