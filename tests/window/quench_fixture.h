#pragma once
// A finished run of the benchmarks' reference grade and quenchant
// (bench/reference_case.h, the grade the model tests step too), run through
// the real model, for the diagram and player tests.

#include <memory>

#include "model/quench/quench_run.h"
#include "reference_case.h"

namespace fixture {

// A freshly initialised state after one finished run, stopped when the
// centreline reaches `stop_temp`.
inline std::unique_ptr<varkon::SimulationState> finished_run(double radius = 20, double heating = 850,
                                                             double stop_temp = 200) {
    auto s = std::make_unique<varkon::SimulationState>();
    varkon::bench::load_reference_case(*s);
    varkon::RunSettings settings;
    settings.stop_quantity = varkon::StopQuantity::centerline_temperature;
    settings.stop_source = varkon::StopSource::certain_temperature;
    settings.stop_field = stop_temp;
    settings.radius = radius;
    settings.heating_temp = heating;
    varkon::run_quench(*s, settings);
    return s;
}

}  // namespace fixture
