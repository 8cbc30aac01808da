#include <gtest/gtest.h>

#include <memory>

#include "model/quench/Vk_calc.h"
#include "model_fixture.h"
#include "model/quench/quench_run.h"

namespace varkon {
namespace {

// Hardness in HRC worked out by hand (and to 25 digits) from
// Hm·M + Hd·D + 8·A with Hm = 60·√C + 20, M = (1 − D)·(1 − exp(−0.011·(Ms − 20)))
// below Ms, M = 0 otherwise (no martensite forms above Ms); D above 1 weighs as 1.
TEST(Hardness, MixesMartensiteDiffusionalProductsAndRetainedAustenite) {
    struct Case {
        const char* name;
        double carbon, ms;
        NodeState node;  // diffusional, ferrite_pearlite, transition, bainite, martensite, level, product hardness sum
        double hrc;
    };
    const Case cases[] = {
        {"no diffusional product", 0.45, 324, {}, 58.405061488886019},
        {"half diffusional, 300 HV", 0.45, 324, {0.5, 0.3, 0, 0.2, 0, 0, 150}, 43.912680744443009},
        {"fully diffusional, 250 HV", 0.45, 324, {1, 0.6, 0, 0.4, 0, 0, 250}, 22.741875},
        {"D at 0.0001 adds nothing", 0.45, 324, {0.0001, 0.0001, 0, 0, 0, 0, 1000}, 58.399220982737130},
        {"transition fraction is not part of D", 0.45, 324, {0.4, 0, 0.4, 0, 0, 0, 0}, 58.405061488886019},
        {"martensite field is not used", 0.45, 324, {0, 0, 0, 0, 0.2, 0.2, 0}, 58.405061488886019},
        {"no carbon: Hm = 20", 0, 324, {}, 19.576454083894910},
        {"Ms at 20 leaves no martensite", 0.45, 20, {0.3, 0.3, 0, 0, 0, 0, 90}, 14.42609},
        {"Ms below 20 forms no martensite", 0.45, 10, {0.3, 0.3, 0, 0, 0, 0, 90}, 14.42609},
        // 5 % C: Ms −1652 °C; the unbounded law gave about −1.5e10 HRC.
        {"Ms far below 20 stays retained austenite", 5, -1652, {}, 8},
        // D = 1.2 (overlapping bands count an increment twice): a wholly diffusional node, Hd(250 HV).
        {"diffusional total above 1 weighs as 1", 0.45, 324, {1, 0.6, 0, 0.6, 0, 0, 300}, 22.741875},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = test::make_state();
        s->composition[C] = c.carbon;
        s->ms_temp = c.ms;
        s->node_state.fill(c.node);
        calc_hardness(*s);
        for (int i = 0; i < node_count; ++i) EXPECT_NEAR(s->node_state[i].hardness, c.hrc, 1e-9) << "node " << i;
    }
}

TEST(Hardness, NodeHardnessTakesTheGivenMartensiteHardness) {
    auto s = test::make_state();
    s->ms_temp = 324;
    const NodeState before{0, 0, 0, 0, 0, 0, 77};
    s->node_state.fill(before);
    node_hardness(*s, 6, 50);
    EXPECT_NEAR(s->node_state[6].hardness, 48.517589293632185, 1e-9);  // 50·M + 8·(1 − M)
    EXPECT_EQ(s->node_state[6].product_hardness_sum, 77);              // the sum it came from stays
    EXPECT_EQ(s->node_state[5], before);
    EXPECT_EQ(s->node_state[7], before);
}

TEST(Hardness, NegativeCarbonIsRefused) {
    auto s = test::make_state();
    s->composition[C] = -0.1;
    s->ms_temp = 324;
    EXPECT_THROW(calc_hardness(*s), RunError);
}

// Bainite band 10..100 °C (transition top 90 below it, so only bainite runs
// at 20..25 °C), 11 s / 110 s at every temperature, one second per degree:
// after m cool-down calls a node holds 1 − exp(−b·m^n) bainite.
class CoolDown : public ::testing::Test {
protected:
    void SetUp() override {
        s = test::make_state();
        test::set_uniform_table(*s, 10, 100, 250);
        s->product_hardness_table.fill(250);
        s->ms_temp = 10;
        s->bs_temp = 100;
        s->transition_top = 90;
        s->time_step = 1;
        s->node_temp.fill(19);
    }
    std::unique_ptr<SimulationState> s;
};

TEST_F(CoolDown, StepsEachNodeOneDegreeAtATimeDownToTwenty) {
    const double law[] = {0, 1.6940698457015790e-5, 0, 3.1510053502745584e-4, 0, 0, 1.9911421605070595e-3};
    struct Case {
        double start;
        double end;
        int calls;
    };
    const Case cases[] = {
        {25, 20, 6},     {25.4, 20, 6}, {21.5, 20, 3},    // 21.5 rounds to 22
        {20.5, 20, 1},   {19.5, 20, 1}, {20, 20, 1},      // halves to even, both to 20
        {19.4, 19.4, 0}, {-3, -3, 0},   {-0.6, -0.6, 0},  // below 20, also below 0: left alone
    };
    const NodeState untouched{0.1, 0.1, 0, 0, 0, 0, 25};
    for (int i = 0; i < 9; ++i) {
        s->node_temp[i] = cases[i].start;
        if (cases[i].calls == 0) s->node_state[i] = untouched;
    }

    lehut(*s);

    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(testing::Message() << "node " << i << " from " << cases[i].start << " °C");
        EXPECT_EQ(s->node_temp[i], cases[i].end);
        if (cases[i].calls == 0) {
            EXPECT_EQ(s->node_state[i], untouched);
        } else {
            const double expected = law[cases[i].calls];
            EXPECT_NEAR(s->node_state[i].bainite, expected, 1e-10 * expected);
        }
    }
    for (int i = 9; i < node_count; ++i) EXPECT_EQ(s->node_state[i], NodeState{}) << "node " << i;
}

// Every node at 20 °C with no diffusional product: the cool-down's one call
// at 20 °C brings the martensite to 1 − exp(−0.011·304), the hardness to
// 58.405 HRC.
class HardnessStep : public ::testing::Test {
protected:
    void SetUp() override {
        s = test::make_state();
        test::set_composition(*s, test::c45);
        test::set_uniform_table(*s, 10, 100, 250);
        s->product_hardness_table.fill(250);
        s->ms_temp = 324;
        s->bs_temp = 624;
        s->transition_top = 576.55;
        s->time_step = 0.01;
        s->node_temp.fill(20);
        s->results_ready = true;
        s->hardness_pending = true;
    }
    std::unique_ptr<SimulationState> s;
};

TEST_F(HardnessStep, RunsOncePerFinishedRunEvenWithACoolCentreline) {
    EXPECT_FALSE(hardness_computed(*s));
    ASSERT_TRUE(hardness_step(*s));
    EXPECT_FALSE(s->hardness_pending);
    EXPECT_TRUE(hardness_computed(*s));
    for (int i = 0; i < node_count; ++i) {
        EXPECT_NEAR(s->node_state[i].martensite, 0.96470450699124251, 1e-12) << "node " << i;
        EXPECT_NEAR(s->node_state[i].hardness, 58.405061488886019, 1e-9) << "node " << i;
    }

    const auto done = std::make_unique<SimulationState>(*s);
    EXPECT_FALSE(hardness_step(*s));
    test::expect_same_state(*s, *done);
}

TEST_F(HardnessStep, DoesNothingWithoutAFinishedRun) {
    s->hardness_pending = false;
    s->node_temp.fill(800);
    const auto before = std::make_unique<SimulationState>(*s);
    EXPECT_FALSE(hardness_step(*s));
    test::expect_same_state(*s, *before);
}

TEST_F(HardnessStep, NegativeCarbonIsRefusedBeforeAnythingChanges) {
    s->composition[C] = -0.1;
    s->node_temp.fill(600);
    const auto before = std::make_unique<SimulationState>(*s);
    EXPECT_THROW(hardness_step(*s), RunError);
    test::expect_same_state(*s, *before);
}

}  // namespace
}  // namespace varkon
