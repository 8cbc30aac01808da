// The command line's own decisions, where a run of the program cannot reach
// them in reasonable time (the default step bound) or shows them only in part.
// Its numbers are model/core/number_text's rules, tested in tests/model.

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/checks.h"

namespace {

using varkon::cli::StepLimit;

struct StepLimitCase {
    std::optional<long> max_steps;
    long steps_done;
    bool reached;
    std::string message;
};

TEST(StepLimit, GivesUpAtItsBoundAndSaysWhichBoundItWas) {
    const std::string default_message =
        "the stop condition was not met within 50000000 steps (the default bound; --max-steps N sets another)";
    const std::vector<StepLimitCase> cases{
        {std::nullopt, 0, false, default_message},
        {std::nullopt, 10'000'000, false, default_message},  // a long run is still allowed
        {std::nullopt, 49'999'999, false, default_message},
        {std::nullopt, 50'000'000, true, default_message},
        {5, 4, false, "--max-steps: the stop condition was not met within 5 steps"},
        {5, 5, true, "--max-steps: the stop condition was not met within 5 steps"},
        {80'000'000, 50'000'000, false, "--max-steps: the stop condition was not met within 80000000 steps"},
        {80'000'000, 80'000'000, true, "--max-steps: the stop condition was not met within 80000000 steps"},
    };
    for (const StepLimitCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.max_steps.value_or(-1) << " after " << c.steps_done);
        const StepLimit limit(c.max_steps);
        EXPECT_EQ(limit.reached(c.steps_done), c.reached);
        EXPECT_EQ(limit.message(), c.message);
    }
}

}  // namespace
