#pragma once
// The batched conduction step written out in 4-lane AVX2 arithmetic, for CPUs
// that have it. Every value is computed by the same IEEE operations on the
// same operands, in the same order, as the portable step (batched_kinetics.cpp)
// and the per-node routines, so it gives their bits: additions,
// multiplications and divisions are correctly rounded whatever their width,
// and nothing is contracted into a multiply-add. Only its bookkeeping differs:
// node masks instead of branches, gradients shared by neighbouring nodes, no
// function-pointer calls for libmvec.

#include "model/batched_kinetics.h"

namespace varkon {

// Whether this CPU runs avx2_conduction_step.
bool cpu_has_avx2();

// Node records to lanes and back (node_state's hardness is left as it is).
void load_node_lanes(const SimulationState& s, NodeLanes& lanes);
void store_node_lanes(const NodeLanes& lanes, SimulationState& s);

// The step for the common case, on the microstructure in `lanes` (node_state
// is neither read nor written): changes nothing and returns false when it
// meets what the portable step must handle in its own node order (an
// unusable transformation law, the surface bound exceeded, a surface
// temperature that is not a number), so that the caller runs that step
// instead and the same fault gets the same message.
bool avx2_conduction_step(SimulationState& s, const BatchMath& math, NodeLanes& lanes, StepRange& range);

}  // namespace varkon
