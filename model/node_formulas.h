#pragma once
// The per-degree table lookup and the node formulas that the per-node,
// portable and AVX2 steps share.

#include <algorithm>
#include <cmath>

#include "model/errors.h"
#include "model/glob_var.h"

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

// The explicit update of the centreline node over one step a·Δt, by symmetry:
// the radial operator's limit there is twice the plate's.
[[gnu::always_inline]] inline double centreline_update(double T0, double T1, double a, double dt, double x1,
                                                       bool plate) {
    const double factor = plate ? 2 : 4;
    return T0 + a * dt * factor * (T1 - T0) / (x1 * x1);
}

// The explicit update of the surface node (interval delta to its neighbour,
// radius x_surface) in a quenchant at Tq with coefficient h: a fictitious
// node G outside the surface carries the convective condition.
[[gnu::always_inline]] inline double surface_update(double T_inner, double T_surface, double Tq, double a, double dt,
                                                    double h, double delta, double x_surface, bool plate) {
    const double G = T_inner - 2 * delta * h * (T_surface - Tq) / bar_conductivity;
    if (plate) return T_surface + a * dt * (T_inner - 2 * T_surface + G) / (delta * delta);
    return T_surface + a * dt * ((T_inner - 2 * T_surface + G) / (delta * delta) + (G - T_inner) / (2 * x_surface * delta));
}

#define VARKON_NODE_FORMULA [[gnu::always_inline]] inline
#include "model/node_formulas.inc"
#undef VARKON_NODE_FORMULA

}  // namespace varkon
