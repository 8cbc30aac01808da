#pragma once
// What the command line decides before and around a run: numbers as a user
// types them, outputs that would destroy an input, and how long a run may go on.

#include <optional>
#include <string>
#include <string_view>

namespace varkon::cli {

// A decimal number as a user types it (an optional leading "+"); nan, inf,
// hexadecimal and trailing text are not numbers here.
std::optional<double> parse_decimal(std::string_view text);

// A whole decimal number: "010" is ten, never eight.
std::optional<long> parse_whole(std::string_view text);

// Whether the two names reach one file: the same path however it is written
// (./a.dat and a.dat), a link and its target, two hard links.
bool same_file(const std::string& a, const std::string& b);

// The number of steps after which the command line gives up on a run.
class StepLimit {
public:
    // Generous: a thick bar with a long cooling-time stop takes millions of steps.
    static constexpr long default_bound = 50'000'000;

    // `max_steps` is --max-steps when given.
    explicit StepLimit(std::optional<long> max_steps);

    long bound() const { return bound_; }
    bool reached(long steps_done) const { return steps_done >= bound_; }
    // Why the run was given up, naming the option that sets the bound.
    std::string message() const;

private:
    long bound_;
    bool by_default_;
};

}  // namespace varkon::cli
