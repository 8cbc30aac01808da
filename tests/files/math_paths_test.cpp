// The vector exp and log against the scalar ones over the golden table's
// grades, quenchants and set-ups (tests/golden/cases.txt): every number a run
// and its hardness step leave lies within 1e-9 relative of the scalar path.
// That the printed result files are identical is golden_exact's part.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "files/open_case.h"
#include "model/quench_run.h"

namespace varkon {
namespace {

struct GoldenCase {
    const char* name;
    const char* grade;
    const char* quenchant;
    double radius, heating, quench_temp;
    Geometry geometry;
    StopQuantity stop;
    double stop_at;  // NaN: Ms
};

constexpr double at_ms = std::numeric_limits<double>::quiet_NaN();
constexpr auto cyl = Geometry::cylinder;
constexpr auto plate = Geometry::plate;
constexpr auto centre = StopQuantity::centerline_temperature;
constexpr auto surface = StopQuantity::surface_temperature;
constexpr auto time_stop = StopQuantity::cooling_time;

const GoldenCase golden_cases[] = {
    {"c45_water_r20", "C45.gam", "water.scm", 20, 850, 20, cyl, centre, at_ms},
    {"crmo_oil_r25_q40", "42CrMo4.gam", "quench_oil.scm", 25, 850, 40, cyl, centre, at_ms},
    {"c45_polymer_plate10", "C45.gam", "polymer_5pct.scm", 10, 850, 20, plate, centre, at_ms},
    {"crmo_water_r40_surface300", "42CrMo4.gam", "water.scm", 40, 850, 20, cyl, surface, 300},
    {"c45_oil_r15_time20", "C45.gam", "quench_oil.scm", 15, 850, 20, cyl, time_stop, 20},
    {"crmo_polymer_r30_h900_q60_c400", "42CrMo4.gam", "polymer_5pct.scm", 30, 900, 60, cyl, centre, 400},
    {"c45_water_plate5_time5", "C45.gam", "water.scm", 5, 850, 20, plate, time_stop, 5},
    {"crmo_oil_r60", "42CrMo4.gam", "quench_oil.scm", 60, 850, 20, cyl, centre, at_ms},
    {"crmo_water_plate3_h820", "42CrMo4.gam", "water.scm", 3, 820, 20, plate, centre, at_ms},
    {"c45_oil_r50_surface_ms", "C45.gam", "quench_oil.scm", 50, 850, 20, cyl, surface, at_ms},
    {"c45_water_r12_time600", "C45.gam", "water.scm", 12, 850, 20, cyl, time_stop, 600},
};

std::unique_ptr<SimulationState> run_case(const GoldenCase& c, bool exact_math) {
    auto s = std::make_unique<SimulationState>();
    init_state(*s);
    open_grade(*s, std::string(VARKON_EXAMPLES_DIR "/") + c.grade);
    open_quenchant(*s, std::string(VARKON_EXAMPLES_DIR "/") + c.quenchant);
    RunSettings settings;
    settings.radius = c.radius;
    settings.heating_temp = c.heating;
    settings.quench_temp = c.quench_temp;
    settings.geometry = c.geometry;
    settings.stop_quantity = c.stop;
    settings.stop_source = std::isnan(c.stop_at) ? StopSource::ms_temperature : StopSource::certain_temperature;
    settings.stop_field = std::isnan(c.stop_at) ? 0 : c.stop_at;
    settings.exact_math = exact_math;
    run_quench(*s, settings);
    hardness_step(*s);
    return s;
}

// Largest |a − b| / max(|a|, |b|) over every number of the node records, the
// temperatures, the time and the snapshots.
double largest_relative_difference(const SimulationState& a, const SimulationState& b) {
    double worst = 0;
    const auto check = [&](double x, double y) {
        const double scale = std::max(std::fabs(x), std::fabs(y));
        worst = std::max(worst, scale > 0 ? std::fabs(x - y) / scale : 0.0);
        if (std::isnan(x) != std::isnan(y)) worst = INFINITY;
    };
    check(a.sim_time, b.sim_time);
    for (int i = 0; i < node_count; ++i) {
        check(a.node_temp[i], b.node_temp[i]);
        const NodeState &p = a.node_state[i], &q = b.node_state[i];
        for (auto field : {&NodeState::diffusional, &NodeState::ferrite_pearlite, &NodeState::transition,
                           &NodeState::bainite, &NodeState::martensite, &NodeState::martensite_level,
                           &NodeState::hardness}) {
            check(p.*field, q.*field);
        }
    }
    for (int r = 0; r <= std::min(a.history_count, b.history_count); ++r) {
        check(a.history[r].time, b.history[r].time);
        for (int i = 0; i < node_count; ++i) {
            const SnapshotNode &p = a.history[r].nodes[i], &q = b.history[r].nodes[i];
            check(p.temp, q.temp);
            check(p.ferrite_pearlite, q.ferrite_pearlite);
            check(p.bainite, q.bainite);
            check(p.martensite, q.martensite);
        }
    }
    return worst;
}

TEST(MathPaths, VectorPathWithinOneBillionthOnTheGoldenTable) {
    for (const GoldenCase& c : golden_cases) {
        SCOPED_TRACE(c.name);
        const auto exact = run_case(c, true);
        const auto fast = run_case(c, false);
        ASSERT_TRUE(exact->results_ready);
        EXPECT_EQ(fast->history_count, exact->history_count);
        EXPECT_LE(largest_relative_difference(*fast, *exact), 1e-9);
    }
}

}  // namespace
}  // namespace varkon
