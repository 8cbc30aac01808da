#pragma once
// The per-degree table lookup and the node formulas that the per-node,
// portable and AVX2 steps share.

#include <algorithm>
#include <cmath>

#include "model/errors.h"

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

#define VARKON_NODE_FORMULA [[gnu::always_inline]] inline
#include "model/node_formulas.inc"
#undef VARKON_NODE_FORMULA

}  // namespace varkon
