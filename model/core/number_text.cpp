// Locale-independent number text read by the file, option and field rules, whatever locale the toolkit sets.

#include "model/core/number_text.h"

#include <algorithm>
#include <string>
#include <system_error>

namespace varkon {

namespace {

// The length of the optional exponent at the front of `t`, or npos for an
// exponent mark without digits.
std::size_t exponent_length(std::string_view t) {
    if (t.empty() || (t[0] != 'E' && t[0] != 'e')) return 0;
    std::size_t i = 1;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    const std::size_t digits_begin = i;
    while (i < t.size() && is_decimal_digit(t[i])) ++i;
    return i == digits_begin ? std::string_view::npos : i;
}

// The value of text of real syntax; from_chars ignores the locale but takes
// no leading "+".
FileNumber real_value(std::string_view t) {
    if (t.front() == '+') t.remove_prefix(1);
    FileNumber number;
    const char* const last = t.data() + t.size();
    const auto [ptr, ec] = std::from_chars(t.data(), last, number.value);
    if (ec == std::errc::result_out_of_range)
        number.fault = FileNumber::Fault::out_of_range;
    else if (ec != std::errc{} || ptr != last)
        number.fault = FileNumber::Fault::syntax;
    return number;
}

std::optional<double> value_of(std::string_view text) {
    if (!has_real_syntax(text)) return std::nullopt;
    const FileNumber number = real_value(text);
    if (number.fault != FileNumber::Fault::none) return std::nullopt;
    return number.value;
}

}  // namespace

bool has_real_syntax(std::string_view t) {
    std::size_t i = 0;
    const std::size_t n = t.size();
    if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
    std::size_t digits = 0;
    for (; i < n && is_decimal_digit(t[i]); ++i) ++digits;
    if (i < n && t[i] == '.') {
        ++i;
        for (; i < n && is_decimal_digit(t[i]); ++i) ++digits;
    }
    if (digits == 0) return false;
    const std::size_t exponent = exponent_length(t.substr(i));
    return exponent != std::string_view::npos && i + exponent == n;
}

FileNumber file_number(std::string_view token) {
    if (token.size() > file_number_limit || !has_real_syntax(token)) return {0, FileNumber::Fault::syntax};
    return real_value(token);
}

std::optional<long long> file_count(std::string_view t) {
    if (t.empty() || t.size() > file_count_limit) return std::nullopt;
    const bool hex = t.front() == '$';
    const bool negative = t.front() == '-';
    if (hex || negative || t.front() == '+') t.remove_prefix(1);
    if (t.empty()) return std::nullopt;
    constexpr long long limit = 2147483648LL;  // magnitude just outside the signed 32-bit range
    long long magnitude = 0;
    for (const char c : t) {
        if (hex ? !is_hex_digit(c) : !is_decimal_digit(c)) return std::nullopt;
        const int digit = is_decimal_digit(c) ? c - '0' : (c | 0x20) - 'a' + 10;
        magnitude = magnitude * (hex ? 16 : 10) + digit;
        if (magnitude > limit) return std::nullopt;
    }
    if (!negative && magnitude == limit) return std::nullopt;
    return negative ? -magnitude : magnitude;
}

std::optional<double> parse_decimal(std::string_view text, DecimalMark mark) {
    if (mark == DecimalMark::point || text.find(',') == std::string_view::npos) return value_of(text);
    std::string with_point(text);
    for (char& c : with_point)
        if (c == ',') c = '.';
    return value_of(with_point);
}

std::optional<long> parse_whole(std::string_view text) {
    // from_chars takes no leading "+"; accept one, but not "+-5".
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') return std::nullopt;
    }
    long value = 0;
    const char* const end = text.data() + text.size();
    const auto [stop, ec] = std::from_chars(text.data(), end, value, 10);
    if (ec != std::errc() || stop != end) return std::nullopt;
    return value;
}

std::optional<double> field_number(std::string_view text) {
    text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
    // A mantissa of a lone decimal mark reads as 0 here, whatever the exponent.
    std::string_view rest = text;
    if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) rest.remove_prefix(1);
    if (!rest.empty() && (rest.front() == '.' || rest.front() == ',') &&
        exponent_length(rest.substr(1)) == rest.size() - 1)
        return 0.0;
    return parse_decimal(text, DecimalMark::point_or_comma);
}

}  // namespace varkon
