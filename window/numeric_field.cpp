#include "window/numeric_field.h"

#include <charconv>
#include <string>
#include <system_error>

namespace varkon {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<double> field_number(std::string_view text) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && text[i] == ' ') ++i;

    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';

    const std::size_t mantissa_begin = i;
    bool any_digit = false;
    bool point_seen = false;
    for (; i < n; ++i) {
        if (is_digit(text[i])) {
            any_digit = true;
        } else if ((text[i] == '.' || text[i] == ',') && !point_seen) {
            point_seen = true;
        } else {
            break;
        }
    }
    if (!any_digit && !point_seen) return std::nullopt;

    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
        const std::size_t exponent_digits = i;
        while (i < n && is_digit(text[i])) ++i;
        if (i == exponent_digits) return std::nullopt;
    }
    if (i != n) return std::nullopt;

    // A mantissa without digits ("." or "-.") is zero whatever the exponent.
    if (!any_digit) return 0.0;

    // from_chars takes neither a leading "+" nor a mantissa without its
    // integer part written out, so hand it a normalised copy.
    std::string normal;
    if (negative) normal += '-';
    if (text[mantissa_begin] == '.' || text[mantissa_begin] == ',') normal += '0';
    normal.append(text.substr(mantissa_begin));
    for (char& c : normal)
        if (c == ',') c = '.';
    double value = 0;
    const auto [end, error] = std::from_chars(normal.data(), normal.data() + normal.size(), value);
    if (error != std::errc{} || end != normal.data() + normal.size()) return std::nullopt;
    return value;
}

}  // namespace varkon
