// The command line's own decisions, where a run of the program cannot reach
// them in reasonable time (the default step bound) or shows them only in part.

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

TEST(Numbers, WholeNumbersAreDecimal) {
    const std::vector<std::pair<std::string, std::optional<long>>> cases{
        {"010", 10}, {"+7", 7}, {"-3", -3}, {"0", 0}, {"0x10", std::nullopt}, {"1e3", std::nullopt},
        {"", std::nullopt}, {"+-1", std::nullopt}, {"12 ", std::nullopt}, {"99999999999999999999", std::nullopt},
    };
    for (const auto& [text, value] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(varkon::cli::parse_whole(text), value);
    }
}

TEST(Numbers, DecimalNumbersAreFiniteAndDecimal) {
    const std::vector<std::pair<std::string, std::optional<double>>> cases{
        {"010", 10.0}, {"+2.5", 2.5}, {"-40", -40.0}, {"1e3", 1000.0}, {"0x10", std::nullopt},
        {"nan", std::nullopt}, {"inf", std::nullopt}, {"1e999", std::nullopt}, {"", std::nullopt},
        {"+-1", std::nullopt}, {"5 mm", std::nullopt},
    };
    for (const auto& [text, value] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(varkon::cli::parse_decimal(text), value);
    }
}

}  // namespace
