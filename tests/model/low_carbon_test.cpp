// Grades of almost no carbon, generated from their analysis: a Bs above A1
// (the bainite band would reach above the table) and products softer than
// the Vickers-to-HRC parabola's root. In the run with its cool-down, the
// end-quench test and the continuous-cooling diagram every node's fractions
// stay within 1 and its hardness within the hardness rule's range; a normal
// heat keeps to the same bounds alongside.

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "model/quench/Vk_calc.h"
#include "model/readouts/cct.h"
#include "model/hardenability/grade_generator.h"
#include "model/hardenability/jominy.h"
#include "model/quench/quench_run.h"
#include "model_fixture.h"

namespace varkon {
namespace {

struct LowCarbonCase {
    const char* name;
    double carbon, manganese;
};

// C 0.017 %, Mn 0.86 %: Bs 748 °C above A1 733 °C. The heat: 42CrMo4-type, Bs 558 °C.
const LowCarbonCase cases[] = {
    {"C 0.01 %: Bs 827 °C", 0.01, 0},
    {"C 0.017 %, Mn 0.86 %: Bs 748 °C above A1 733 °C", 0.017, 0.86},
    {"a 42CrMo4-type heat", 0.41, 0.63},
};

// The case's grade as open_grade leaves it, with a water-like constant coefficient.
std::unique_ptr<SimulationState> generated(const LowCarbonCase& c) {
    auto s = test::make_state();
    Composition composition{};
    composition[Element::C] = c.carbon;
    composition[Element::Mn] = c.manganese;
    if (c.carbon > 0.1)
        composition[Element::Si] = 0.23, composition[Element::Cr] = 1.01, composition[Element::Mo] = 0.2;
    s->grade_data = generate_grade(composition, 7);
    s->composition = composition;
    calc_critical_temps(*s);
    s->quench_htc.fill(5000);
    s->grade_loaded = s->quenchant_loaded = true;
    return s;
}

// Rounding in the increments may pass 1 by a few units in the last place, no more.
constexpr double within_one = 1 + 1e-12;

void expect_within_one(const NodeState& n, const std::string& where) {
    for (const double f : {n.ferrite_pearlite, n.bainite, n.martensite}) EXPECT_GE(f, 0) << where;
    EXPECT_LE(n.ferrite_pearlite + n.bainite + n.martensite, within_one) << where;
}

// Between 0 and the hardest the rule can give: martensite of this carbon,
// the conversion's peak, or retained austenite's 8 HRC.
void expect_in_rule_range(double hrc, const SimulationState& s, const std::string& where) {
    const double hardest = std::max({martensite_hardness(s.composition[Element::C]), hardest_rockwell_c, 8.0});
    EXPECT_GE(hrc, 0) << where;
    EXPECT_LE(hrc, hardest) << where;
}

TEST(LowCarbon, RunAndCoolDownKeepEveryNodeWithinOneAndTheHardnessInRange) {
    for (const LowCarbonCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = generated(c);
        RunSettings settings;
        settings.radius = 30;
        settings.heating_temp = 920;
        run_quench(*s, settings);
        for (int i = 0; i < node_count; ++i) expect_within_one(s->node_state[i], "run, node " + std::to_string(i));
        ASSERT_TRUE(hardness_step(*s));
        for (int i = 0; i < node_count; ++i) {
            const std::string where = "after the cool-down, node " + std::to_string(i);
            expect_within_one(s->node_state[i], where);
            expect_in_rule_range(s->node_state[i].hardness, *s, where);
        }
    }
}

TEST(LowCarbon, EndQuenchTestKeepsEveryNodeWithinOneAndTheHardnessInRange) {
    for (const LowCarbonCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto s = generated(c);
        JominySettings settings;
        settings.length_mm = 40;
        settings.distances = {1.5, 5, 10, 20, 30};
        const JominyResult r = run_jominy(*s, settings);
        ASSERT_EQ(r.node_state.size(), r.node_hardness.size());
        for (std::size_t i = 0; i < r.node_state.size(); ++i) {
            const std::string where = "node at " + std::to_string(r.node_z_mm[i]) + " mm";
            expect_within_one(r.node_state[i], where);
            expect_in_rule_range(r.node_hardness[i], *s, where);
        }
    }
}

TEST(LowCarbon, CctPathsKeepWithinOneAndFormNothingAboveTheTable) {
    for (const LowCarbonCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto s = generated(c);
        std::vector<CoolingPath> paths;
        for (const double rate : default_cct_rates()) paths.push_back({CoolingPath::Kind::constant_rate, rate, 0, 20});
        paths.push_back({CoolingPath::Kind::newtonian, 0, 200, 20});
        for (const CctPathResult& r : cct_diagram(*s, 920, paths)) {
            const std::string where = "rate " + std::to_string(r.rate_700) + " K/s";
            EXPECT_LE(r.ferrite_pearlite + r.bainite + r.martensite, within_one) << where;
            expect_in_rule_range(r.hardness, *s, where);
            for (const auto& start : {r.fp_start_temp, r.bainite_start_temp}) {
                if (start) {
                    EXPECT_LE(*start, highest_band_temp) << where;
                }
            }
        }
    }
}

// The soft end of the conversion is 0 HRC, its hard end the parabola's peak;
// between them the parabola itself.
TEST(LowCarbon, ConversionHoldsTheParabolaInsideItsSpan) {
    const auto parabola = [](double hv) { return -0.00013533 * (hv * hv) + 0.208 * hv - 20.8; };
    EXPECT_EQ(rockwell_c_of_vickers(90), 0);
    EXPECT_EQ(rockwell_c_of_vickers(107.5), 0);
    EXPECT_NEAR(rockwell_c_of_vickers(zero_rockwell_c_vickers), 0, 1e-3);
    EXPECT_EQ(rockwell_c_of_vickers(250), parabola(250));
    EXPECT_NEAR(hardest_rockwell_c, 59.12315, 1e-5);
    EXPECT_EQ(rockwell_c_of_vickers(1000), hardest_rockwell_c);
    EXPECT_EQ(rockwell_c_of_vickers(2000), hardest_rockwell_c);
    EXPECT_FALSE(std::isfinite(rockwell_c_of_vickers(1e200)));
    EXPECT_TRUE(std::isnan(rockwell_c_of_vickers(std::nan(""))));
}

}  // namespace
}  // namespace varkon
