#pragma once
// A small synthetic medium-carbon steel quenched in a water-like medium, run
// through the real model, for the diagram and player tests.

#include <cmath>
#include <memory>

#include "model/Vk_calc.h"
#include "model/glob_var.h"
#include "model/quench_run.h"

namespace fixture {

// 0.45 % C steel with a pearlite nose at 550 °C; the quenchant peaks at 600 °C.
inline void load_synthetic_materials(varkon::SimulationState& s) {
    const double contents[] = {0.45, 0.25, 0.7, 0.02, 0.02, 0.2, 0.1, 0.02, 0.0, 0.1};
    for (int e = 1; e <= 10; ++e) varkon::set_content(s, e, contents[e - 1]);
    for (int k = 0; k < 20; ++k) {
        const double T = 725.0 - 25.0 * k;
        const double start = 0.8 * std::exp(3.0 * ((T - 550.0) / 100.0) * ((T - 550.0) / 100.0));
        s.grade_data[varkon::table_item(varkon::start_time_column, k)] = start;
        s.grade_data[varkon::table_item(varkon::finish_time_column, k)] = 18.66 * start;
        s.grade_data[varkon::table_item(varkon::product_hardness_column, k)] = 200.0 + (725.0 - T) * 0.5;
    }
    for (int k = 1; k <= 1000; ++k)
        s.quench_htc[k] = 1500.0 + 6000.0 * std::exp(-((k - 600.0) / 200.0) * ((k - 600.0) / 200.0));
    s.grade_loaded = true;
    s.quenchant_loaded = true;
}

// A freshly initialised state after one finished run, stopped when the
// centreline reaches `stop_temp`.
inline std::unique_ptr<varkon::SimulationState> finished_run(double radius = 20, double heating = 850,
                                                             double stop_temp = 200) {
    auto s = std::make_unique<varkon::SimulationState>();
    varkon::init_state(*s);
    load_synthetic_materials(*s);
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
