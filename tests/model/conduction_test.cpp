#include <gtest/gtest.h>

#include <memory>

#include "model/quench/Vk_calc.h"
#include "model_fixture.h"

namespace varkon {
namespace {

// Node spacing of the 20 mm bar every test here uses, m.
constexpr double spacing = 0.001;

TEST(NodeProperties, DiffusivityAndStepFollowTheWeightedLaws) {
    struct Case {
        const char* name;
        double T, diffusional, martensite;
        double diffusivity, time_step;  // m²/s from the two quadratic laws; 0.05 · (1 mm)² / a
    };
    const Case cases[] = {
        {"austenite at 850", 850, 0, 0, 5.279025e-6, 9.471445958297223e-3},
        {"austenite at 500", 500, 0, 0, 4.7325e-6, 1.0565240359218171e-2},
        {"transformed at 500", 500, 1, 0, 6.8525e-6, 7.296607077708865e-3},
        {"above Ms martensite does not count", 500, 0.5, 0.3, 5.7925e-6, 8.631851532153647e-3},
        {"below Ms bainite counts as austenite", 200, 0.5, 0, 4.5156e-6, 1.1072725662148996e-2},
        {"below Ms martensite weights", 200, 0, 0.4, 6.85832e-6, 7.29041514540004e-3},
        {"at Ms the diffusional fraction weights", 324, 1, 0, 8.87800656e-6, 5.631894914932345e-3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = test::make_state();
        s->ms_temp = 324;
        s->quench_htc.fill(1000);
        s->node_temp[7] = c.T;
        s->node_state[7].diffusional = c.diffusional;
        s->node_state[7].bainite = c.diffusional;
        s->node_state[7].martensite = c.martensite;
        node_properties(*s, 7);
        EXPECT_NEAR(s->diffusivity, c.diffusivity, 1e-9 * c.diffusivity);
        EXPECT_NEAR(s->time_step, c.time_step, 1e-9 * c.time_step);
    }
}

TEST(NodeProperties, SurfaceCoefficientFollowsTheRoundedSurfaceTemperature) {
    struct Case {
        double surface_temp;
        int entry;
    };
    const Case cases[] = {
        {600.4, 600},   {599.6, 600},   {600.5, 600}, {601.5, 602},  // halves to even
        {1000.5, 1000}, {1000.6, 1000}, {1200, 1000},                // clamped above
        {0.6, 1},       {0.2, 1},       {-40, 1},                    // lowest entry, clamped below
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.surface_temp);
        auto s = test::make_state();
        for (int k = 1; k <= 1000; ++k) s->quench_htc[k] = 10.0 * k;
        s->node_temp.fill(300);
        s->node_temp[last_node] = c.surface_temp;
        node_properties(*s, 5);  // any node: the coefficient is the surface's
        EXPECT_EQ(s->surface_htc, 10.0 * c.entry);
    }
}

TEST(ConductionStep, FieldAtTheQuenchantTemperatureStaysPut) {
    for (const Geometry g : {Geometry::cylinder, Geometry::plate}) {
        for (const double T : {20.0, 300.0}) {
            SCOPED_TRACE(T);
            auto s = test::make_state();
            s->geometry = g;
            s->quench_temp = T;
            s->heating_temp = T;
            s->quench_htc.fill(5000);
            init_temperature_field(*s);
            test::freeze_kinetics(*s);
            for (int step = 0; step < 50; ++step) {
                conduction_step(*s);
                s->node_temp_old = s->node_temp;
            }
            for (int i = 0; i < node_count; ++i) EXPECT_DOUBLE_EQ(s->node_temp[i], T) << "node " << i;
        }
    }
}

TEST(ConductionStep, UniformFieldFirstLosesHeatAtTheSurfaceOnly) {
    struct Case {
        Geometry geometry;
        double T, Tq, h;
    };
    const Case cases[] = {
        {Geometry::cylinder, 850, 20, 1000}, {Geometry::cylinder, 850, 20, 5000}, {Geometry::cylinder, 400, 60, 250},
        {Geometry::plate, 850, 20, 1000},    {Geometry::plate, 400, 60, 250},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.geometry == Geometry::plate ? "plate " : "cylinder ") << c.T << " into "
                                        << c.Tq << " at h " << c.h);
        auto s = test::make_state();
        s->geometry = c.geometry;
        s->heating_temp = c.T;
        s->quench_temp = c.Tq;
        s->quench_htc.fill(c.h);
        init_temperature_field(*s);
        test::freeze_kinetics(*s);

        conduction_step(*s);

        // The ghost node lies 2·Δ·h·(T − Tq)/λ below T; the cylinder adds the 1/x term at x = 20 Δ.
        const double factor = c.geometry == Geometry::cylinder ? 0.05 + 0.05 / 40 : 0.05;
        const double fall = 2 * factor * spacing * c.h * (c.T - c.Tq) / 20.0;
        EXPECT_NEAR(s->node_temp[last_node], c.T - fall, 1e-9);
        for (int i = 0; i < last_node; ++i) EXPECT_EQ(s->node_temp[i], c.T) << "node " << i;
    }
}

// T_i = 900 − i²/4 from the centre (900) to the surface (800). Its discrete
// Laplacian is the same at every node, so by hand: the cylinder's centre and
// inner nodes all fall by 0.05 K (second difference −0.5 plus the 1/x term
// −0.5, times 0.05), the plate's by 0.025 K. At the surface h = 1000 (entry
// 800 of the table) gives the ghost G = 809.75 − 2·0.001·1000·780/20 = 731.75,
// so the plate's surface becomes 800 + 0.05·(809.75 − 1600 + 731.75) = 797.075
// and the cylinder's 797.075 + 0.00125·(731.75 − 809.75) = 796.9775.
TEST(ConductionStep, OneStepOnAQuadraticProfileByHand) {
    struct Case {
        Geometry geometry;
        double inner_fall;
        double surface;
    };
    for (const Case c : {Case{Geometry::cylinder, 0.05, 796.9775}, Case{Geometry::plate, 0.025, 797.075}}) {
        SCOPED_TRACE(c.geometry == Geometry::plate ? "plate" : "cylinder");
        auto s = test::make_state();
        s->geometry = c.geometry;
        // A coefficient that changes by the degree: the surface update must
        // use the entry of the surface temperature at the start of the step.
        for (int k = 1; k <= 1000; ++k) s->quench_htc[k] = 200.0 + k;
        for (int i = 0; i < node_count; ++i) s->node_temp[i] = 900 - 0.25 * i * i;
        s->node_temp_old = s->node_temp;
        const auto before = s->node_temp;

        conduction_step(*s);

        for (int i = 0; i < last_node; ++i)
            EXPECT_NEAR(s->node_temp[i], before[i] - c.inner_fall, 1e-9) << "node " << i;
        EXPECT_NEAR(s->node_temp[last_node], c.surface, 1e-9);
        EXPECT_EQ(s->node_temp_old, before);
    }
}

TEST(ConductionStep, LeavesNodeNineteensStepLength) {
    auto s = test::make_state();
    s->quench_htc.fill(1000);
    for (int i = 0; i < node_count; ++i) s->node_temp[i] = 900 - 0.25 * i * i;
    s->node_temp_old = s->node_temp;

    conduction_step(*s);

    // Node 19 started at 809.75 °C as austenite: a = 5.200091630625e-6 m²/s.
    EXPECT_NEAR(s->time_step, 9.615215183042936e-3, 1e-15);
}

// Nodes 0..19 at 800 °C, the surface at 700 °C in the ferrite-pearlite band.
// The surface's update must use its own temperature from the start of the
// step (the step itself warms it to about 706.5 °C) and its own step length,
// 0.05e-6 / a_A(700) = 9.98781486586e-3 s. With times 0.011 s / 0.11 s the law
// gives 1 − exp(−0.01 · (dt / 0.011)^n), n = 6.127 / ln 10.
TEST(ConductionStep, EachNodeTransformsAtItsOwnStartTemperatureAndStep) {
    auto s = test::make_state();
    test::set_composition(*s, test::c45);
    calc_critical_temps(*s);
    calc_transition_top(*s);
    test::set_uniform_table(*s, 0.01, 0.1, 250);
    for (int k = 1; k <= 1000; ++k) s->product_hardness_table[k] = k;
    s->quench_htc.fill(1000);
    s->node_temp.fill(800);
    s->node_temp[last_node] = 700;
    s->node_temp_old = s->node_temp;

    conduction_step(*s);

    const double expected = 7.704949114056797e-3;
    const NodeState& surface = s->node_state[last_node];
    EXPECT_NEAR(surface.ferrite_pearlite, expected, 1e-9 * expected);
    EXPECT_NEAR(surface.diffusional, expected, 1e-9 * expected);
    EXPECT_NEAR(surface.product_hardness_sum, 700 * expected, 1e-9 * 700 * expected);
    EXPECT_EQ(surface.hardness, 0);  // HRC only from the hardness step
    EXPECT_GT(s->node_temp[last_node], 706);
    for (int i = 0; i < last_node; ++i) EXPECT_EQ(s->node_state[i], NodeState{}) << "node " << i;
}

}  // namespace
}  // namespace varkon
