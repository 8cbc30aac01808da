#pragma once
// The grade's transformation table as the kinetics use it (times scaled as in
// a run, the bands the run assigns), and the cooling curves of a run thinned
// for a log-time diagram over it.

#include <array>
#include <vector>

#include "model/core/glob_var.h"

namespace varkon {

struct TransformationRow {
    double temp = 0;        // °C, 725 down to 250 every 25
    double start = 0;       // s to 1 %, scaled as the kinetics scale it
    double finish = 0;      // s to 99 %, scaled
    double product_hv = 0;  // HV of the product formed at this temperature
    bool usable = false;    // start and finish positive and finite, finish after start
};

struct TransformationDiagram {
    std::vector<TransformationRow> rows;    // from 725 °C down
    double time_scale = 0;                  // the factor the tabulated times are multiplied by
    double a1 = 0, a3 = 0, bs = 0, ms = 0;  // °C, as a run computes them
    // Bands: ferrite-pearlite above transition_top up to 725 °C, the
    // transition band from Bs to transition_top, bainite from Ms to
    // bainite_top (Bs, held at 725 °C).
    double transition_top = 0, bainite_top = 0;
};

// From the grade data and composition of `s` (a run need not have happened).
TransformationDiagram transformation_diagram(const SimulationState& s);

struct CurvePoint {
    double time = 0;  // s
    double temp = 0;  // °C
};

// The centre, half-radius and surface curves of a run, every step offered,
// kept when it lies a fortieth of a decade of time or 10 K past the last kept
// point, plus the last step: at most 40 points per decade of time and one per
// 10 K of cooling, so a run of any length draws in a few hundred points.
class CoolingCurves {
public:
    static constexpr std::array<int, 3> nodes{0, node_count / 2, last_node};  // centre, half radius, surface
    static constexpr double points_per_decade = 40;
    static constexpr double kept_temp_step = 10;  // K

    void add_step(const SimulationState& s);
    // Curves in the order of `nodes`, each ending at the last step offered.
    std::array<std::vector<CurvePoint>, 3> curves() const;

private:
    std::array<std::vector<CurvePoint>, 3> kept_;
    std::array<CurvePoint, 3> last_{};
    bool any_ = false;
};

}  // namespace varkon
