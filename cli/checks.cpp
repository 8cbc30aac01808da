// The bound on a run's steps, by default or from --max-steps, and the message of a run that reaches it.

#include "cli/checks.h"

namespace varkon::cli {

StepLimit::StepLimit(std::optional<long> max_steps)
    : bound_(max_steps.value_or(default_bound)), by_default_(!max_steps) {}

std::string StepLimit::message() const {
    const std::string within = "the stop condition was not met within " + std::to_string(bound_) + " steps";
    return by_default_ ? within + " (the default bound; --max-steps N sets another)" : "--max-steps: " + within;
}

}  // namespace varkon::cli
