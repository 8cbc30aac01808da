// What the figures of a run cost: the reference run bare and as a study
// (metrics and thinned curves fed from every step, then the hardness step and
// the hardening figures), and the continuous-cooling diagram of the
// reference grade at the default 25 rates.
#include <benchmark/benchmark.h>

#include <memory>

#include "model/quench/Vk_calc.h"
#include "model/readouts/cct.h"
#include "model/runs/quench_study.h"
#include "reference_case.h"

namespace {

void BM_RunBare(benchmark::State& st) {
    auto opened = std::make_unique<varkon::SimulationState>();
    varkon::bench::load_reference_case(*opened);
    varkon::calc_critical_temps(*opened);  // the Ms stop takes Ms as the opened grade gives it
    auto s = std::make_unique<varkon::SimulationState>();
    for (auto _ : st) {
        *s = *opened;
        benchmark::DoNotOptimize(varkon::run_quench(*s, varkon::bench::reference_settings()));
        varkon::hardness_step(*s);
    }
}
BENCHMARK(BM_RunBare)->Unit(benchmark::kMillisecond);

void BM_RunAsStudy(benchmark::State& st) {
    auto opened = std::make_unique<varkon::SimulationState>();
    varkon::bench::load_reference_case(*opened);
    varkon::calc_critical_temps(*opened);  // the Ms stop takes Ms as the opened grade gives it
    for (auto _ : st) {
        const varkon::QuenchStudy study = varkon::study_quench(*opened, varkon::bench::reference_settings());
        benchmark::DoNotOptimize(study.metrics);
    }
}
BENCHMARK(BM_RunAsStudy)->Unit(benchmark::kMillisecond);

void BM_CctDefaultRates(benchmark::State& st) {
    auto opened = std::make_unique<varkon::SimulationState>();
    varkon::bench::load_reference_case(*opened);
    varkon::calc_critical_temps(*opened);  // the Ms stop takes Ms as the opened grade gives it
    std::vector<varkon::CoolingPath> paths;
    for (const double rate : varkon::default_cct_rates())
        paths.push_back({varkon::CoolingPath::Kind::constant_rate, rate, 0, 20});
    for (auto _ : st) benchmark::DoNotOptimize(varkon::cct_diagram(*opened, 850, paths));
}
BENCHMARK(BM_CctDefaultRates)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
