// The transformation diagram as the kinetics use it, and a run's cooling curves thinned for a log time axis.

#include "model/readouts/transformation_diagram.h"

#include <cmath>
#include <memory>

#include "model/quench/Vk_calc.h"

namespace varkon {

TransformationDiagram transformation_diagram(const SimulationState& s) {
    // A run sets the divisor to 10 and the transition band from the
    // composition; do the same on a copy so the diagram shows what a run uses.
    auto run_like = std::make_unique<SimulationState>(s);
    run_like->time_scale_divisor = 10.0;
    calc_critical_temps(*run_like);
    calc_transition_top(*run_like);

    TransformationDiagram d;
    d.time_scale = scaled_table_time(1, run_like->time_scale_divisor);
    d.a1 = run_like->a1_temp;
    d.a3 = run_like->a3_temp;
    d.bs = run_like->bs_temp;
    d.ms = run_like->ms_temp;
    d.transition_top = run_like->transition_top;
    d.bainite_top = bainite_band_top(*run_like);
    for (int r = 0; r < 20; ++r) {
        TransformationRow row;
        row.temp = 725 - 25 * r;
        row.start = s.grade_data[start_time_column + 3 * r] * d.time_scale;
        row.finish = s.grade_data[finish_time_column + 3 * r] * d.time_scale;
        row.product_hv = s.grade_data[product_hardness_column + 3 * r];
        row.usable = std::isfinite(row.start) && std::isfinite(row.finish) && row.start > 0 && row.finish > row.start;
        d.rows.push_back(row);
    }
    return d;
}

void CoolingCurves::add_step(const SimulationState& s) {
    for (std::size_t c = 0; c < nodes.size(); ++c) {
        const CurvePoint p{s.sim_time, s.node_temp[nodes[c]]};
        std::vector<CurvePoint>& kept = kept_[c];
        last_[c] = p;
        if (kept.empty()) {
            kept.push_back(p);
            continue;
        }
        const CurvePoint& previous = kept.back();
        const bool later =
            p.time > 0 && previous.time > 0 && std::log10(p.time / previous.time) >= 1 / points_per_decade;
        if (later || std::fabs(p.temp - previous.temp) >= kept_temp_step) kept.push_back(p);
    }
    any_ = true;
}

std::array<std::vector<CurvePoint>, 3> CoolingCurves::curves() const {
    auto result = kept_;
    if (!any_) return result;
    for (std::size_t c = 0; c < result.size(); ++c) {
        if (result[c].back().time != last_[c].time) result[c].push_back(last_[c]);
    }
    return result;
}

}  // namespace varkon
