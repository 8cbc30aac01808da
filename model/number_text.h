#pragma once
// Locale-independent number text: the window toolkit sets the process locale
// from the environment, so printf-style formatting could write "612,4".

#include <charconv>
#include <string>

namespace varkon {

// Fixed-point text with `decimals` decimals, correctly rounded from the binary
// value, "-" for negative values, no padding.
inline std::string fixed_text(double value, int decimals) {
    char buffer[400];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return std::string(buffer, result.ptr);
}

}  // namespace varkon
