#include "cli/checks.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <system_error>

namespace varkon::cli {

namespace {

namespace fs = std::filesystem;

// from_chars takes no leading "+"; accept one, but not "+-5".
std::optional<std::string_view> without_plus(std::string_view text) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') return std::nullopt;
    }
    return text;
}

// The path the system would open, as far as it exists; the rest as written.
fs::path resolved(const std::string& name) {
    std::error_code ec;
    fs::path path = fs::absolute(name, ec);
    if (ec) path = name;
    fs::path canonical = fs::weakly_canonical(path, ec);
    return ec ? path.lexically_normal() : canonical;
}

}  // namespace

std::optional<double> parse_decimal(std::string_view text) {
    const auto digits = without_plus(text);
    if (!digits) return std::nullopt;
    double value = 0;
    const char* const end = digits->data() + digits->size();
    const auto [stop, ec] = std::from_chars(digits->data(), end, value);
    if (ec != std::errc() || stop != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<long> parse_whole(std::string_view text) {
    const auto digits = without_plus(text);
    if (!digits) return std::nullopt;
    long value = 0;
    const char* const end = digits->data() + digits->size();
    const auto [stop, ec] = std::from_chars(digits->data(), end, value, 10);
    if (ec != std::errc() || stop != end) return std::nullopt;
    return value;
}

bool same_file(const std::string& a, const std::string& b) {
    std::error_code ec;
    if (fs::equivalent(a, b, ec) && !ec) return true;
    return resolved(a) == resolved(b);
}

StepLimit::StepLimit(std::optional<long> max_steps)
    : bound_(max_steps.value_or(default_bound)), by_default_(!max_steps) {}

std::string StepLimit::message() const {
    const std::string within = "the stop condition was not met within " + std::to_string(bound_) + " steps";
    return by_default_ ? within + " (the default bound; --max-steps N sets another)" : "--max-steps: " + within;
}

}  // namespace varkon::cli
