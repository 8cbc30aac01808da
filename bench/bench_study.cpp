// Speed of runs as values and of the studies built on them: the reference
// run through the state and through a reused scratch (the same model, so the
// value path must not be slower), and the composition study of the 42CrMo4
// example in the quench oil on 1 and 15 threads.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "model/case_run.h"
#include "files/open_case.h"
#include "model/quench_run.h"
#include "reference_case.h"
#include "model/study.h"

namespace {

using namespace varkon;

void BM_reference_run_through_state(benchmark::State& bench_state) {
    auto s = std::make_unique<SimulationState>();
    bench::load_reference_case(*s);
    calc_critical_temps(*s);
    const RunSettings settings = bench::reference_settings();
    for (auto _ : bench_state) {
        run_quench(*s, settings);
        hardness_step(*s);
        benchmark::DoNotOptimize(s->node_state[0].hardness);
    }
}
BENCHMARK(BM_reference_run_through_state)->Unit(benchmark::kMillisecond);

void BM_reference_run_as_value(benchmark::State& bench_state) {
    auto s = std::make_unique<SimulationState>();
    bench::load_reference_case(*s);
    calc_critical_temps(*s);
    const Grade grade = grade_of(*s);
    const Quenchant quenchant = quenchant_of(*s);
    CaseSettings settings;
    settings.run = bench::reference_settings();
    const auto scratch = std::make_unique<RunScratch>();
    for (auto _ : bench_state) {
        const RunProfile p = run_case(grade, quenchant, settings, *scratch);
        benchmark::DoNotOptimize(p.nodes[0].hardness);
    }
}
BENCHMARK(BM_reference_run_as_value)->Unit(benchmark::kMillisecond);

// 10 000 samples of 42CrMo4 within its limits, a 20 mm bar from 850 °C into
// the oil at 40 °C, stopped at Ms on the centreline, with the hardness step.
void BM_composition_study_42CrMo4_oil(benchmark::State& bench_state) {
    ReadWarnings warnings;
    const Grade grade = read_grade(VARKON_EXAMPLES_DIR "/42CrMo4.gam", warnings);
    const Quenchant quenchant = read_quenchant(VARKON_EXAMPLES_DIR "/quench_oil.scm", warnings);
    CompositionStudyRequest request;
    request.samples = static_cast<std::size_t>(bench_state.range(1));
    request.base.run.quench_temp = 40;
    StudyControl control;
    control.threads = static_cast<unsigned>(bench_state.range(0));
    std::size_t failed = 0;
    for (auto _ : bench_state) {
        const CompositionStudy study = run_composition_study(grade, quenchant, request, control);
        failed = study.failed;
        benchmark::DoNotOptimize(study.spread[0].p50);
    }
    bench_state.counters["failed"] = static_cast<double>(failed);
    // The nominal run comes on top of the samples.
    bench_state.counters["runs_per_s"] = benchmark::Counter(static_cast<double>(request.samples + 1),
                                                            benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_composition_study_42CrMo4_oil)
    ->ArgNames({"threads", "samples"})
    ->Args({1, 10000})
    ->Args({15, 10000})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
