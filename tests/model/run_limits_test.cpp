// Runs that must refuse, or end with a clear error, instead of reporting a
// plainly wrong answer as success; and runs close to the limits that must stay
// physical.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <string>

#include "model/quench/Vk_calc.h"
#include "model_fixture.h"
#include "model/quench/quench_run.h"

namespace varkon {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

RunSettings centre_stop(double stop = 400) {
    RunSettings r;
    r.stop_quantity = StopQuantity::centerline_temperature;
    r.stop_source = StopSource::certain_temperature;
    r.stop_field = stop;
    return r;
}

RunSettings time_stop(double seconds) {
    RunSettings r = centre_stop();
    r.stop_quantity = StopQuantity::cooling_time;
    r.stop_field = seconds;
    return r;
}

template <typename Change>
RunSettings with(RunSettings r, Change change) {
    change(r);
    return r;
}

// The derived bound, from the surface weight 1 − 2·Fo − Fo·Bi·(2 + c) ≥ 0.
TEST(SurfaceStability, BiotLimitOfTheExplicitSurfaceUpdate) {
    EXPECT_DOUBLE_EQ(surface_biot_limit(Geometry::cylinder), 0.9 / (0.05 * 2.05));  // 8.7805
    EXPECT_DOUBLE_EQ(surface_biot_limit(Geometry::plate), 9.0);
}

TEST(RunLimits, RefusedBeforeAnythingChanges) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        RunSettings settings;
        std::function<void(SimulationState&)> prepare;
        const char* message;
    };
    const auto none = [](SimulationState&) {};
    const Case cases[] = {
        {"heating at the quenchant temperature", with(centre_stop(), [](RunSettings& r) { r.heating_temp = 20; }), none,
         "The heating temperature (20 °C) must lie above the quenchant temperature (20 °C)."},
        {"heating below the quenchant temperature",
         with(centre_stop(15),
              [](RunSettings& r) {
                  r.heating_temp = 5;
                  r.quench_temp = 10;
              }),
         none, "The heating temperature (5 °C) must lie above the quenchant temperature (10 °C)."},
        {"quenchant below absolute zero", with(centre_stop(), [](RunSettings& r) { r.quench_temp = -300; }), none,
         "The quenchant temperature (-300 °C) lies below absolute zero (−273.15 °C)."},
        {"heating far below absolute zero", with(centre_stop(), [](RunSettings& r) { r.heating_temp = -1e308; }), none,
         "The heating temperature (-1e+308 °C) lies below absolute zero (−273.15 °C)."},
        {"heating above 1600 °C", with(centre_stop(), [](RunSettings& r) { r.heating_temp = 1601; }), none,
         "The heating temperature (1601 °C) lies above 1600 °C: steel melts near 1500 °C."},
        {"cooling time beyond the limit", time_stop(1e20), none,
         "The cooling time (1e+20 s) exceeds the longest the model runs, 10000000 s (about 116 days)."},
        {"cooling time infinite", time_stop(inf), none,
         "The cooling time (inf s) exceeds the longest the model runs, 10000000 s (about 116 days)."},
        {"tiny radius, temperature stop", with(centre_stop(), [](RunSettings& r) { r.radius = 0.0001; }), none,
         "The run would need more than 100000000 steps at this radius (0.0001 mm) in this quenchant: "
         "use a larger radius."},
        {"tiny radius, cooling time", with(time_stop(10), [](RunSettings& r) { r.radius = 0.0001; }), none,
         "A cooling time of 10 s needs more than 100000000 steps at this radius (0.0001 mm): "
         "use a larger radius or a shorter time."},
        {"quenchant without any coefficient", centre_stop(), [](SimulationState& s) { s.quench_htc.fill(0); },
         "The bar cannot cool: the quenchant's coefficient is 0 everywhere between 20 and 850 °C."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = test::make_run_state();
        run_quench(*s, centre_stop(700));  // results to keep
        c.prepare(*s);
        const auto before = std::make_unique<SimulationState>(*s);
        try {
            run_quench(*s, c.settings);
            ADD_FAILURE() << "run started";
        } catch (const RunError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        test::expect_same_state(*s, *before);
    }
}

// Each of these finished with exit 0 and an absurd bar before: ±1e42 °C,
// a surface at −426 °C, 100 % ferrite from an overflowing rate constant.
TEST(RunLimits, StoppedOnTheWayWithTheReason) {
    struct Case {
        const char* name;
        double h;  // constant coefficient, W/(m²·K)
        RunSettings settings;
        std::function<void(SimulationState&)> prepare;
        const char* starts_with;
        const char* contains;
    };
    const auto none = [](SimulationState&) {};
    const char* unstable = "The calculation is unstable for this radius and quenchant (h·Δr/k = ";
    const Case cases[] = {
        {"a very strong quenchant", 1e6, centre_stop(), none, unstable, "50.0 at 850 °C exceeds 8.78"},
        {"40 000 at 150 mm", 40000, with(centre_stop(), [](RunSettings& r) { r.radius = 150; }), none, unstable,
         "15.0 at 850 °C exceeds 8.78): use a smaller radius or the refined conduction."},
        {"water's peak at 500 mm", 14424, with(centre_stop(), [](RunSettings& r) { r.radius = 500; }), none, unstable,
         "18.0 at 850 °C exceeds 8.78"},
        {"a cylinder just above its bound", 8.79 * 20 / 0.001, centre_stop(), none, unstable, "exceeds 8.78"},
        {"rate constant overflows", 1000, centre_stop(),
         [](SimulationState& s) { test::set_uniform_table(s, 0.1, 0.101, 250); },
         "Invalid floating point operation: the transformation law at node 20, ", "leaves the range of a double"},
        {"rate constant underflows", 1000, centre_stop(),
         [](SimulationState& s) { test::set_uniform_table(s, 1e300, 2e300, 250); },
         "Invalid floating point operation: the transformation law at node 20, ", "leaves the range of a double"},
        {"coefficient 0 below 400 °C", 1000, with(centre_stop(300), [](RunSettings& r) { r.radius = 2; }),
         [](SimulationState& s) {
             for (int k = 1; k <= 400; ++k) s.quench_htc[k] = 0;
         },
         "The bar no longer cools towards the stop value (300 °C): the quenchant's coefficient is 0 at 400 °C",
         "over the whole range the bar spans"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = test::make_run_state(c.h);
        c.prepare(*s);
        try {
            run_quench(*s, c.settings);
            ADD_FAILURE() << "run finished";
        } catch (const RunError& e) {
            EXPECT_THAT(e.what(), StartsWith(c.starts_with));
            EXPECT_THAT(e.what(), HasSubstr(c.contains));
        }
        EXPECT_FALSE(s->results_ready);
    }
}

// Just inside the bound the scheme is monotone: every temperature stays
// between the quenchant's and the start, at every step.
TEST(RunLimits, JustInsideTheBoundStaysPhysical) {
    struct Case {
        const char* name;
        double biot;
        Geometry geometry;
    };
    const Case cases[] = {
        {"cylinder at 8.7", 8.7, Geometry::cylinder},
        {"plate at 8.99, beyond the cylinder's bound", 8.99, Geometry::plate},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = test::make_run_state(c.biot * 20 / 0.001);
        RunSettings settings = centre_stop(100);
        settings.geometry = c.geometry;
        double coldest = 850, hottest = 20;
        RunCallbacks callbacks;
        callbacks.on_gauge = [&](int) {
            coldest = std::min(coldest, *std::min_element(s->node_temp.begin(), s->node_temp.end()));
            hottest = std::max(hottest, *std::max_element(s->node_temp.begin(), s->node_temp.end()));
        };
        run_quench(*s, settings, callbacks);
        EXPECT_GE(coldest, 20);
        EXPECT_LE(hottest, 850);
        ASSERT_TRUE(hardness_step(*s));
        for (const NodeState& n : s->node_state) {
            EXPECT_GE(n.hardness, 0);
            EXPECT_LE(n.hardness, 75);
        }
    }
}

TEST(RunLimits, HardnessOfAnAbsurdProductHardnessIsRefused) {
    auto s = test::make_run_state();
    test::set_uniform_table(*s, 1, 10, 1e200);  // transforms the whole bar before Ms
    run_quench(*s, centre_stop(400));
    try {
        hardness_step(*s);
        FAIL() << "hardness computed";
    } catch (const RunError& e) {
        EXPECT_THAT(e.what(), StartsWith("Invalid floating point operation: the hardness of node 0 at 20 °C is not "
                                         "a finite number"));
    }
}

TEST(RunLimits, HeatingBelowA3IsWarnedNotRefused) {
    auto s = test::make_run_state();  // A3 781 °C
    RunSettings settings = centre_stop(400);
    settings.heating_temp = 760;
    EXPECT_EQ(heating_warning(*s, settings),
              "The heating temperature 760.0 °C is below A3 (781 °C): the model assumes a fully austenitic bar, so "
              "the results overstate the hardness.");
    settings.heating_temp = 781;
    EXPECT_EQ(heating_warning(*s, settings), std::nullopt);
    settings.heating_temp = 15;  // refused by the run, which says so itself
    EXPECT_EQ(heating_warning(*s, settings), std::nullopt);
    settings.heating_temp = -1e308;
    EXPECT_EQ(heating_warning(*s, settings), std::nullopt);
    settings.heating_temp = 760;
    EXPECT_NO_THROW(run_quench(*s, settings));
}

}  // namespace
}  // namespace varkon
