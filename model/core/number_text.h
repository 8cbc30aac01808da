#pragma once
// Locale-independent number text, both ways: the window toolkit sets the
// process locale from the environment, so printf-style formatting could write
// "612,4" and strtod could stop at a "." it no longer takes.

#include <charconv>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace varkon {

// --- Writing -----------------------------------------------------------------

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

// A number to `digits` (1..17) significant digits, no trailing zeros,
// exponent form only for very large or small values ("0.14031",
// "2.2478e-05"): for values that a fixed number of decimals would show as 0.
inline std::string significant_text(double value, int digits) {
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, digits);
    return std::string(buffer, result.ptr);
}

// --- Reading -----------------------------------------------------------------
//
// Every rule below reads a real number written as
//     [+-] digits [. digits] [(E|e) [+-] digits], with at least one mantissa digit,
// and nothing else: no blanks around it, no "inf" or "nan", no hexadecimal. A
// value beyond the range of a double, or one that would round to zero, is no
// number. The rules differ only where their texts differ: files are read as
// stored files have always been read, a command line's options with "."
// only, and window fields also with a decimal comma.

constexpr bool is_decimal_digit(char c) { return c >= '0' && c <= '9'; }
constexpr bool is_hex_digit(char c) { return is_decimal_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Whether `token` is written as a real number (the syntax above; the value is not read).
bool has_real_syntax(std::string_view token);

// A number of a grade or quenchant file, or why the token is none.
struct FileNumber {
    enum class Fault { none, syntax, out_of_range };
    double value = 0;
    Fault fault = Fault::none;
};

// A file token longer than this is no number, whatever it holds: no stored
// file writes one, and a message quotes at most this much of it.
inline constexpr std::size_t file_number_limit = 64;
FileNumber file_number(std::string_view token);

// The point count of a quenchant file: [+-] decimal digits or "$" hexadecimal
// digits, at most file_count_limit characters, inside the signed 32-bit range;
// nothing for any other token.
inline constexpr std::size_t file_count_limit = 32;
std::optional<long long> file_count(std::string_view token);

// Whether a typed number may use a decimal comma: users of a decimal-comma
// locale type "2,5", and dropping the comma would silently make it 25.
enum class DecimalMark { point, point_or_comma };

// A number as a user types it, on a command line (the default) or in a field
// of the Studies page.
std::optional<double> parse_decimal(std::string_view text, DecimalMark mark = DecimalMark::point);

// A whole decimal number as a user types it, [+-] digits: "010" is ten, never
// eight; nothing beyond the range of a long.
std::optional<long> parse_whole(std::string_view text);

// The number a window's input field stands for: parse_decimal with a decimal
// comma, after optional leading blanks, and a mantissa that is a lone decimal
// mark ("." or "-,", with or without an exponent) stands for 0 there.
std::optional<double> field_number(std::string_view text);

}  // namespace varkon
