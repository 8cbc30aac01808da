#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "model/quench/Vk_calc.h"
#include "model/kinetics/table_kinetics.h"
#include "model_fixture.h"

namespace varkon {
namespace {

// A table whose rows all differ: row k (725 − 25k °C) starts at 10(k+1) s,
// finishes at 100(k+1) s and forms 400 − 10k HV. The items around the table
// are not numbers, so any read of them shows.
class TableLookup : public ::testing::Test {
protected:
    void SetUp() override {
        s = test::make_state();
        for (int item = 1; item <= 150; ++item) s->grade_data[item] = std::numeric_limits<double>::quiet_NaN();
        for (int k = 0; k < 20; ++k) {
            s->grade_data[table_item(start_time_column, k)] = 10.0 * (k + 1);
            s->grade_data[table_item(finish_time_column, k)] = 100.0 * (k + 1);
            s->grade_data[table_item(product_hardness_column, k)] = 400.0 - 10.0 * k;
        }
    }
    std::unique_ptr<SimulationState> s;
};

TEST_F(TableLookup, InterpolatesAndHoldsTheEdges) {
    struct Case {
        const char* what;
        int column;
        double T;
        double expected;
    };
    const Case cases[] = {
        {"row 0", 85, 725, 10},
        {"row 1", 85, 700, 20},
        {"between rows 0 and 1", 85, 710, 16},
        {"between rows 4 and 5", 86, 612.5, 550},
        {"row 9", 87, 500, 310},
        {"row 18", 85, 275, 190},
        {"between rows 18 and 19", 87, 262.5, 215},
        {"row 19", 87, 250, 210},
        {"extrapolated above row 0", 85, 740, 4},
        {"extrapolated above row 0", 87, 745, 408},
        {"extrapolated at 750", 87, 750, 410},
        {"held above 750", 87, 800, 410},
        {"held above 750", 87, 1000, 410},
        {"held below 250", 87, 249, 210},
        {"held below 250", 87, 100, 210},
        {"held below 250", 87, -50, 210},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.what << ": column " << c.column << " at " << c.T);
        EXPECT_NEAR(grade_lookup(*s, c.column, c.T), c.expected, 1e-9);
    }
}

// The per-node and the batched law take their times through scaled_table_time.
TEST_F(TableLookup, ScalesTimesByElevenOverTheDivisor) {
    struct Case {
        double divisor;
        double expected;
    };
    for (const Case c : {Case{10, 17.6}, Case{5, 35.2}, Case{11, 16}}) {
        EXPECT_NEAR(scaled_table_time(grade_lookup(*s, start_time_column, 710), c.divisor), c.expected, 1e-12)
            << "divisor " << c.divisor;
    }
}

TEST_F(TableLookup, ProductHardnessHoldsTheTopAndBottomRowsOutsideTheirBand) {
    s->product_hardness_table.fill(-1);
    fill_product_hardness(*s);
    struct Case {
        int degree;
        double hv;
    };
    const Case cases[] = {
        {1000, 400},  {726, 400},   {725, 400},  // row 0, not extrapolated
        {724, 399.6}, {612, 354.8}, {500, 310}, {275, 220},
        {274, 220},   {100, 220},   {1, 220},  // row 18 (item 141), not row 19
    };
    for (const auto& c : cases) EXPECT_NEAR(s->product_hardness_table[c.degree], c.hv, 1e-9) << c.degree << " °C";
}

// Start 10 s and finish 100 s in every row: the kinetics use 11 s and 110 s,
// n = 6.127 / ln 10, b = 0.01 / 11^n. Entry k of the product hardness table
// is k, so a hardness term shows which entry it used.
class Kinetics : public ::testing::Test {
protected:
    void SetUp() override {
        s = test::make_state();
        test::set_uniform_table(*s, 10, 100, 250);
        for (int k = 1; k <= 1000; ++k) s->product_hardness_table[k] = k;
        s->ms_temp = 300;
        s->bs_temp = 500;
        s->transition_top = 600;
        s->time_step = 1;
    }
    std::unique_ptr<SimulationState> s;
};

// 1 − exp(−b·k^n) for k = 1, 2, 3 s, worked out to 40 digits. The model forms
// 1 − exp(−y) for small y, which alone costs up to ulp(1)/X ≈ 1e-11 relative.
constexpr double law_after_1s = 1.6940698457015790e-5;
constexpr double law_after_2s = 1.0713445172465275e-4;
constexpr double law_after_3s = 3.1510053502745584e-4;
constexpr double cancellation = 1e-11;

TEST_F(Kinetics, AdditivityCarriesTheEquivalentTimeAcrossSteps) {
    const int node = 3;
    s->node_temp[node] = 650;  // ferrite-pearlite band
    for (const double expected : {law_after_1s, law_after_2s, law_after_3s}) {
        transform_node(*s, node);
        EXPECT_NEAR(s->node_state[node].ferrite_pearlite, expected, cancellation * expected);
        EXPECT_NEAR(s->node_state[node].diffusional, expected, cancellation * expected);
    }
}

TEST_F(Kinetics, LawPassesOnePercentAtTheStartAndNinetyNineAtTheFinish) {
    const double one_percent = 1 - std::exp(-0.01);  // b · 11^n = 0.01 whatever n is
    const double ninety_nine = 0.98975124635034935;  // 1 − exp(−0.01 · e^6.127)
    EXPECT_NEAR(diffusional_step(*s, {650, 0, 11}).delta, one_percent, 1e-12);
    EXPECT_NEAR(diffusional_step(*s, {650, 0, 110}).delta, ninety_nine, 1e-12);
    const double half = diffusional_step(*s, {650, 0, 5.5}).delta;
    EXPECT_NEAR(half + diffusional_step(*s, {650, half, 5.5}).delta, one_percent, 1e-12);
    s->time_scale_divisor = 5;  // the times double to 22 s and 220 s
    EXPECT_NEAR(diffusional_step(*s, {650, 0, 22}).delta, one_percent, 1e-12);
}

TEST_F(Kinetics, HardnessTermUsesTheRoundedTemperaturesEntry) {
    struct Case {
        double T;
        int entry;
    };
    for (const Case c : {Case{612.4, 612}, Case{600.5, 600}, Case{601.5, 602}, Case{650, 650}}) {
        SCOPED_TRACE(c.T);
        const auto step = diffusional_step(*s, {c.T, 0, 1});
        EXPECT_NEAR(step.delta, law_after_1s, cancellation * law_after_1s);
        EXPECT_NEAR(step.hardness, step.delta * c.entry, 1e-9 * step.hardness);
    }
}

TEST_F(Kinetics, TemperatureBandDecidesWhichStepsRun) {
    // Shares of the one-step increment D = law_after_1s: ferrite-pearlite,
    // transition, bainite; `terms` counts the hardness terms added.
    struct Case {
        const char* name;
        double T, bs, top;
        double fp, transition, bainite;
        int terms;
    };
    const Case cases[] = {
        {"ferrite-pearlite band", 650, 500, 600, 1, 0, 0, 1},
        {"exactly 725 is still ferrite-pearlite", 725, 500, 600, 1, 0, 0, 1},
        {"exactly at the transition top runs the transition, all to bainite", 600, 500, 600, 0, 1, 1, 1},
        {"mid transition band splits half and half", 550, 500, 600, 0.5, 1, 0.5, 1},
        {"exactly at Bs runs bainite, not the transition", 500, 500, 600, 0, 0, 1, 1},
        {"exactly at Ms runs bainite, not martensite", 300, 500, 600, 0, 0, 1, 1},
        {"top below Bs: ferrite-pearlite and bainite from the same X", 550, 560, 540, 1, 0, 1, 2},
        {"above 725 with Bs below it nothing runs", 725.5, 500, 600, 0, 0, 0, 0},
        {"above 725 with Bs above it nothing runs: no band reaches above the table", 740, 760, 600, 0, 0, 0, 0},
        {"Bs above 725: bainite only up to 725, with ferrite-pearlite", 725, 760, 600, 1, 0, 1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        s->bs_temp = c.bs;
        s->transition_top = c.top;
        s->node_state[5] = NodeState{};
        s->node_temp[5] = c.T;

        transform_node(*s, 5);

        const double d = law_after_1s;
        const double tol = 1e-9 * d;
        const NodeState& n = s->node_state[5];
        EXPECT_NEAR(n.ferrite_pearlite, c.fp * d, tol);
        EXPECT_NEAR(n.transition, c.transition * d, tol);
        EXPECT_NEAR(n.bainite, c.bainite * d, tol);
        EXPECT_NEAR(n.diffusional, (c.fp + c.transition + c.bainite) * d, tol);
        EXPECT_NEAR(n.product_hardness_sum, c.terms * d * std::nearbyint(c.T), 1e-9 * d * c.T);
        EXPECT_EQ(n.hardness, 0);
        EXPECT_EQ(n.martensite, 0);
        EXPECT_EQ(n.martensite_level, 0);
    }
}

TEST_F(Kinetics, MartensiteFollowsTheUndercoolingFromWhatDiffusionLeft) {
    s->ms_temp = 324;
    const int node = 4;
    s->node_state[node].ferrite_pearlite = 0.2;
    s->node_state[node].diffusional = 0.2;
    s->node_temp[node] = 224;

    const double level_at_224 = 0.53370313304153639;  // 0.8 · (1 − exp(−1.1))
    const double level_at_124 = 0.71135747331013293;  // 0.8 · (1 − exp(−2.2))
    EXPECT_NEAR(martensite_step(*s, {224, 0.2, 1}), level_at_224, 1e-12);

    transform_node(*s, node);
    EXPECT_NEAR(s->node_state[node].martensite, level_at_224, 1e-12);
    EXPECT_NEAR(s->node_state[node].martensite_level, level_at_224, 1e-12);

    transform_node(*s, node);  // same temperature: the level is reached, nothing added
    EXPECT_NEAR(s->node_state[node].martensite, level_at_224, 1e-12);

    s->node_temp[node] = 124;
    transform_node(*s, node);
    EXPECT_NEAR(s->node_state[node].martensite, level_at_124, 1e-12);
    EXPECT_NEAR(s->node_state[node].martensite_level, level_at_124, 1e-12);

    // Below Ms the diffusional products and their hardness stay as they were.
    EXPECT_EQ(s->node_state[node].ferrite_pearlite, 0.2);
    EXPECT_EQ(s->node_state[node].diffusional, 0.2);
    EXPECT_EQ(s->node_state[node].product_hardness_sum, 0);
}

TEST_F(Kinetics, NodeAtTheFreezingFractionChangesInNoField) {
    const NodeState frozen{0.999, 0.6, 0.1, 0.299, 0, 0, 190};
    for (const double T : {650.0, 550.0, 400.0, 100.0}) {
        SCOPED_TRACE(T);
        s->node_state[8] = frozen;
        s->node_temp[8] = T;
        transform_node(*s, 8);
        EXPECT_EQ(s->node_state[8], frozen);
    }
}

TEST_F(Kinetics, UnusableTableTimesStopTheUpdate) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double start, finish;
    };
    const Case cases[] = {{0, 100}, {-5, 100}, {10, 10}, {100, 10}, {10, -1}, {nan, 100}, {10, inf}, {inf, inf}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " s / " << c.finish << " s");
        test::set_uniform_table(*s, c.start, c.finish, 250);
        EXPECT_THROW(diffusional_step(*s, {650, 0, 1}), RunError);
        s->node_temp[2] = 650;
        EXPECT_THROW(transform_node(*s, 2), RunError);
    }
}

TEST_F(Kinetics, UnusableTimesAreReportedWithTheTemperature) {
    test::set_uniform_table(*s, 10, 10, 250);
    try {
        diffusional_step(*s, {612.4, 0, 1});
        FAIL() << "equal start and finish times accepted";
    } catch (const RunError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Transformation table: the start and finish times at 612.4 °C must be positive, "
                  "the finish after the start.");
    }
}

TEST(DegreeMartensiteLaw, TabulatesTheLawPerDegreeAndFollowsMs) {
    for (double ms : {300.0, 350.0, 20.0, 1200.0}) {
        SCOPED_TRACE(ms);
        const DegreeMartensiteLaw& law = degree_martensite_law(ms);
        EXPECT_EQ(law.ms(), ms);
        for (int theta : {20, 21, 100, 299, 1019, 1100}) {
            if (theta >= ms) continue;
            EXPECT_EQ(law.factor(theta), 1 - std::exp(-0.011 * (ms - theta))) << theta;
        }
    }
}

TEST(DegreeMartensiteLaw, CoolDownReachesTheLawAtTwentyDegrees) {
    // A node with no diffusional product cooled from 40 °C: only the martensite
    // band, so its level at 20 °C is 1 − exp(−0.011·(Ms − 20)).
    for (const double ms : {300.0, 250.0}) {
        auto s = test::make_run_state();
        s->ms_temp = ms;
        s->bs_temp = ms + 100;
        s->transition_top = ms + 200;
        NodeState node;
        ASSERT_TRUE(cool_down_node(*s, node, 40, 0.1, 3));
        EXPECT_DOUBLE_EQ(node.martensite_level, 1 - std::exp(-0.011 * (ms - 20)));
        EXPECT_DOUBLE_EQ(node.martensite, 1 - std::exp(-0.011 * (ms - 20)));
    }
}

}  // namespace
}  // namespace varkon
