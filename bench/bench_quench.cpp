// Speed of the quench model on the reference case: a whole run with the
// hardness step, and its parts.

#include <benchmark/benchmark.h>

#include <memory>

#include "model/quench/Vk_calc.h"
#include "model/quench/quench_run.h"
#include "reference_case.h"

namespace {

using namespace varkon;

// The Ms stop takes Ms as it stands before a run: compute it as opening the grade does.
std::unique_ptr<SimulationState> prepared_state() {
    auto s = std::make_unique<SimulationState>();
    bench::load_reference_case(*s);
    calc_critical_temps(*s);
    return s;
}

void BM_reference_run_with_hardness(benchmark::State& bench_state) {
    auto s = prepared_state();
    const RunSettings settings = bench::reference_settings();
    long steps = 0;
    for (auto _ : bench_state) {
        steps = run_quench(*s, settings).steps;
        hardness_step(*s);
        benchmark::DoNotOptimize(s->node_state[0].hardness);
    }
    bench_state.counters["steps"] = static_cast<double>(steps);
    bench_state.counters["node_updates_per_s"] =
        benchmark::Counter(static_cast<double>(steps) * node_count, benchmark::Counter::kIsIterationInvariantRate);
    bench_state.counters["centre_HRC"] = s->node_state[0].hardness;
    bench_state.counters["surface_HRC"] = s->node_state[last_node].hardness;
}
BENCHMARK(BM_reference_run_with_hardness)->Unit(benchmark::kMillisecond);

void BM_reference_run_only(benchmark::State& bench_state) {
    auto s = prepared_state();
    const RunSettings settings = bench::reference_settings();
    long steps = 0;
    for (auto _ : bench_state) {
        steps = run_quench(*s, settings).steps;
        benchmark::DoNotOptimize(s->node_temp[0]);
    }
    bench_state.counters["node_updates_per_s"] =
        benchmark::Counter(static_cast<double>(steps) * node_count, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_reference_run_only)->Unit(benchmark::kMillisecond);

// Conduction alone, kinetics frozen: the floor set by the scheme itself.
void BM_conduction_step_frozen(benchmark::State& bench_state) {
    auto s = prepared_state();
    s->radius = 20;
    s->heating_temp = 850;
    s->quench_temp = 20;
    build_mesh(*s);
    init_temperature_field(*s);
    for (auto& node : s->node_state) node.diffusional = 0.999;
    for (auto _ : bench_state) {
        conduction_step(*s);
        s->node_temp_old = s->node_temp;
        benchmark::DoNotOptimize(s->node_temp[0]);
    }
    bench_state.counters["node_updates_per_s"] =
        benchmark::Counter(static_cast<double>(bench_state.iterations()) * node_count, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_conduction_step_frozen);

}  // namespace

BENCHMARK_MAIN();
