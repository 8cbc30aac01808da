#pragma once
// The reference quench used to measure the model: a 20 mm low-alloy bar
// (C 0.42, Si 0.25, Mn 0.75, Cr 1.05, Mo 0.22) from 850 °C into a 20 °C
// quenchant whose coefficient peaks near 6000 W/(m²·K), stopped when the
// centreline reaches Ms. The transformation table is illustrative: C-curves
// with a pearlite nose near 650 °C and a bainite nose near 425 °C.

#include <algorithm>
#include <cmath>

#include "model/quench/Vk_calc.h"
#include "model/core/glob_var.h"
#include "model/quench/quench_run.h"

namespace varkon::bench {

// C-curves with a pearlite nose near 650 °C and a bainite nose near 425 °C,
// finish 18.66 × start, so the law's exponent is 2.09 everywhere.
inline void set_reference_table(SimulationState& s) {
    for (int row = 0; row < 20; ++row) {
        const double T = 725 - 25.0 * row;
        // Start time (1 %) in s: the faster of two C-curves.
        const double pearlite = 2.0 * std::exp(((T - 650) / 60) * ((T - 650) / 60));
        const double bainite = 4.0 * std::exp(((T - 425) / 70) * ((T - 425) / 70));
        const double start = std::min({pearlite, bainite, 1e6});
        s.grade_data[table_item(start_time_column, row)] = start;
        s.grade_data[table_item(finish_time_column, row)] = 18.66 * start;
        s.grade_data[table_item(product_hardness_column, row)] =
            T > 550 ? 200 + (725 - T) * 0.4 : 260 + (550 - T) * 0.5;
    }
}

inline void load_reference_case(SimulationState& s) {
    init_state(s);
    const double nominal[10] = {0.42, 0.25, 0.75, 0.0, 0.0, 1.05, 0.0, 0.22, 0.0, 0.0};
    for (int k = 1; k <= 10; ++k) set_content(s, k, nominal[k - 1]);
    set_reference_table(s);
    for (int k = 1; k <= 1000; ++k) {
        s.quench_htc[k] = std::nearbyint(500 + 5500 * std::exp(-((k - 550) / 220.0) * ((k - 550) / 220.0)));
    }
    s.grade_loaded = true;
    s.quenchant_loaded = true;
}

inline RunSettings reference_settings() {
    RunSettings settings;
    settings.stop_quantity = StopQuantity::centerline_temperature;
    settings.stop_source = StopSource::ms_temperature;
    settings.radius = 20;
    settings.heating_temp = 850;
    settings.quench_temp = 20;
    return settings;
}

}  // namespace varkon::bench
