// The 21-node record of a refined run: at 21 nodes the record run_refined
// keeps itself, at 41 and 81 nodes every second and fourth node of the finer
// run, hardness included.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "model/core/errors.h"
#include "model_fixture.h"
#include "model/quench/quench_run.h"
#include "model/conduction/refined_conduction.h"
#include "model/conduction/standard_mesh_record.h"

namespace varkon {
namespace {

struct Recorded {
    RefinedResult result;
    std::unique_ptr<SimulationState> record;
};

Recorded run_recorded(const SimulationState& s, const RunSettings& settings, int nodes) {
    RefinedOptions options;
    options.nodes = nodes;
    StandardMeshRecord recorder(s, settings, nodes);
    RefinedCallbacks callbacks;
    callbacks.on_step = [&](const RefinedStepView& v) { recorder.add(v); };
    Recorded r{run_refined(s, settings, options, callbacks), nullptr};
    r.record = recorder.finish(r.result);
    return r;
}

std::unique_ptr<SimulationState> case_inputs() {
    auto s = test::make_run_state(3000);
    calc_critical_temps(*s);  // the Ms field the stop takes
    return s;
}

TEST(StandardMeshRecord, At21NodesItIsTheRecordTheRunKeepsItself) {
    const auto s = case_inputs();
    for (const RunSettings& settings : {RunSettings{}, [] {
                                            RunSettings t;
                                            t.stop_quantity = StopQuantity::cooling_time;
                                            t.stop_source = StopSource::certain_temperature;
                                            t.stop_field = 4;
                                            return t;
                                        }()}) {
        Recorded r = run_recorded(*s, settings, node_count);
        ASSERT_TRUE(r.result.record);
        const SimulationState &own = *r.result.record, &built = *r.record;
        ASSERT_GT(own.history_count, 2);
        EXPECT_EQ(built.history_count, own.history_count);
        for (int j = 0; j <= own.history_count; ++j) EXPECT_EQ(built.history[j], own.history[j]) << "snapshot " << j;
        EXPECT_EQ(built.node_temp, own.node_temp);
        EXPECT_EQ(built.node_temp_old, own.node_temp_old);
        EXPECT_EQ(built.node_state, own.node_state);
        EXPECT_EQ(built.sim_time, own.sim_time);
        EXPECT_EQ(built.time_step, own.time_step);
        EXPECT_EQ(built.results_ready, own.results_ready);
        EXPECT_EQ(built.hardness_pending, own.hardness_pending);
    }
}

TEST(StandardMeshRecord, AtFinerCountsItHoldsTheFinerRunsOwnNodesAtTheSameDepths) {
    const auto s = case_inputs();
    for (const int nodes : {41, 81}) {
        SCOPED_TRACE(nodes);
        const std::size_t stride = static_cast<std::size_t>((nodes - 1) / (node_count - 1));
        Recorded r = run_recorded(*s, RunSettings{}, nodes);
        EXPECT_FALSE(r.result.record);
        SimulationState& record = *r.record;
        EXPECT_EQ(record.sim_time, r.result.sim_time);
        EXPECT_EQ(record.history[record.history_count].time, r.result.sim_time);
        for (int j = 1; j <= record.history_count; ++j) EXPECT_GT(record.history[j].time, record.history[j - 1].time);
        for (int i = 0; i < node_count; ++i) {
            const std::size_t fine = static_cast<std::size_t>(i) * stride;
            EXPECT_DOUBLE_EQ(record.node_x[i], r.result.x[fine]) << "node " << i;
            EXPECT_EQ(record.node_temp[i], r.result.end_temp[fine]) << "node " << i;
            EXPECT_EQ(record.history[record.history_count].nodes[i].temp, r.result.end_temp[fine]) << "node " << i;
            EXPECT_EQ(record.node_state[i], r.result.nodes[fine]) << "node " << i;
        }
        // The cool-down and hardness of the record, as the diagrams take them.
        ASSERT_TRUE(hardness_step(record));
        refined_hardness(r.result);
        for (int i = 0; i < node_count; ++i) {
            const std::size_t fine = static_cast<std::size_t>(i) * stride;
            EXPECT_EQ(record.node_state[i], r.result.room_nodes[fine]) << "node " << i;
        }
    }
}

TEST(StandardMeshRecord, RefusesCountsThatMissTheMesh) {
    const auto s = case_inputs();
    for (const int nodes : {3, 20, 31, 42, 2021}) {
        SCOPED_TRACE(nodes);
        EXPECT_FALSE(holds_standard_mesh(nodes));
        EXPECT_THROW(StandardMeshRecord(*s, RunSettings{}, nodes), RunError);
    }
    for (const int nodes : {21, 41, 61, 81, 2001}) EXPECT_TRUE(holds_standard_mesh(nodes)) << nodes;
}

}  // namespace
}  // namespace varkon
