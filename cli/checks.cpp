#include "cli/checks.h"

#include <filesystem>
#include <system_error>

namespace varkon::cli {

namespace {

namespace fs = std::filesystem;

// The path the system would open, as far as it exists; the rest as written.
fs::path resolved(const std::string& name) {
    std::error_code ec;
    fs::path path = fs::absolute(name, ec);
    if (ec) path = name;
    fs::path canonical = fs::weakly_canonical(path, ec);
    return ec ? path.lexically_normal() : canonical;
}

}  // namespace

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
