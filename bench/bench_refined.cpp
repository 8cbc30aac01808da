// The refined conduction against the specified run on the reference case
// (reference_case.h): the whole run to Ms on the centreline, without the
// hardness step, with the steps each takes as counters.

#include <benchmark/benchmark.h>

#include <memory>

#include "model/quench/Vk_calc.h"
#include "model/quench/quench_run.h"
#include "reference_case.h"
#include "model/conduction/refined_conduction.h"

namespace {

using namespace varkon;

void BM_specified_run(benchmark::State& bench_state) {
    auto inputs = std::make_unique<SimulationState>();
    bench::load_reference_case(*inputs);
    calc_critical_temps(*inputs);  // the Ms field the stop takes
    auto s = std::make_unique<SimulationState>();
    long steps = 0;
    for (auto _ : bench_state) {
        *s = *inputs;
        steps = run_quench(*s, bench::reference_settings()).steps;
        benchmark::DoNotOptimize(s->node_temp[0]);
    }
    bench_state.counters["steps"] = static_cast<double>(steps);
}
BENCHMARK(BM_specified_run)->Unit(benchmark::kMillisecond);

void BM_refined_run(benchmark::State& bench_state) {
    auto inputs = std::make_unique<SimulationState>();
    bench::load_reference_case(*inputs);
    calc_critical_temps(*inputs);  // the Ms field the stop takes
    RefinedOptions options;
    options.nodes = static_cast<int>(bench_state.range(0));
    long steps = 0;
    for (auto _ : bench_state) {
        const RefinedResult r = run_refined(*inputs, bench::reference_settings(), options);
        steps = r.steps;
        benchmark::DoNotOptimize(r.end_temp.front());
    }
    bench_state.counters["steps"] = static_cast<double>(steps);
}
BENCHMARK(BM_refined_run)->Arg(21)->Arg(41)->Arg(81)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
