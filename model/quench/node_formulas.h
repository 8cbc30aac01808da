#pragma once
// The per-degree table lookup and the node formulas that the per-node,
// portable and AVX2 steps share.

#include <algorithm>
#include <cmath>

#include "model/conduction/cross_section.h"
#include "model/core/errors.h"
#include "model/core/glob_var.h"

namespace varkon {

// The whole degree at which a per-degree table (the quenchant's coefficient,
// the product hardness) is read: halves to even, held inside 1..1000 °C, so
// that temperatures outside the table use its nearest entry. For a
// temperature known to be a number.
[[gnu::always_inline]] inline int table_degree(double T) {
    return static_cast<int>(std::clamp(std::nearbyint(T), 1.0, 1000.0));
}

// table_degree for any temperature: a NaN ends the run.
[[gnu::always_inline]] inline int checked_table_degree(double T) {
    if (std::isnan(T)) throw RunError("The calculation met a temperature that is not a number.");
    return table_degree(T);
}

// The explicit update of the centreline node over one step a·Δt, by symmetry.
[[gnu::always_inline]] inline double centreline_update(double T0, double T1, double a, double dt,
                                                       const SymmetryBoundary& centre) {
    return T0 + a * dt * centre.factor * (T1 - T0) / centre.interval_square;
}

// The explicit update of the surface node in a quenchant at Tq with
// coefficient h: a fictitious node G outside the surface carries the
// convective condition. A flat face takes a·Δt·(…)/Δ² as one product, a
// curved one adds its radial term inside: each in the order its results have
// always had.
[[gnu::always_inline]] inline double surface_update(double T_inner, double T_surface, double Tq, double a, double dt,
                                                    double h, const ConvectiveSurface& face) {
    const double G = T_inner - 2 * face.interval * h * (T_surface - Tq) / bar_conductivity;
    if (!face.curved) return T_surface + a * dt * (T_inner - 2 * T_surface + G) / face.interval_square;
    return T_surface +
           a * dt * ((T_inner - 2 * T_surface + G) / face.interval_square + (G - T_inner) / face.radial_divisor);
}

#define VARKON_NODE_FORMULA [[gnu::always_inline]] inline
#include "model/quench/node_formulas.inc"
#undef VARKON_NODE_FORMULA

}  // namespace varkon
