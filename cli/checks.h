#pragma once
// How long the command line lets a run go on. Options are numbers by the
// rules of model/core/number_text (parse_decimal, parse_whole).

#include <optional>
#include <string>

#include "files/safe_file.h"
#include "model/core/number_text.h"

namespace varkon::cli {

// The number of steps after which the command line gives up on a run.
class StepLimit {
public:
    // Generous: a thick bar with a long cooling-time stop takes millions of steps.
    static constexpr long default_bound = 50'000'000;

    // `max_steps` is --max-steps when given.
    explicit StepLimit(std::optional<long> max_steps);

    long bound() const { return bound_; }
    bool by_default() const { return by_default_; }  // no --max-steps given
    bool reached(long steps_done) const { return steps_done >= bound_; }
    // Why the run was given up, naming the option that sets the bound.
    std::string message() const;

private:
    long bound_;
    bool by_default_;
};

}  // namespace varkon::cli
