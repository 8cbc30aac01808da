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

// A number as a message repeats it: up to 15 significant digits, no trailing
// zeros, exponent form only for very large or small values ("612.4", "0.0001",
// "1e+308").
inline std::string short_text(double value) {
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    return std::string(buffer, result.ptr);
}

}  // namespace varkon
