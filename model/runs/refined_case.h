#pragma once
// A case of a study or a case table on the refined conduction, returning the
// profile a specified case returns so that every study reads it unchanged:
// the 21 nodes of the specified mesh, each the finer run's own node at that
// depth (every k-th of 20k + 1), its temperature, fractions and hardness as
// the refined run left them, not interpolated.

#include "model/runs/case_run.h"

namespace varkon {

// Runs `settings` with run_refined on settings.nodes nodes, then
// refined_hardness when settings.hardness. Refuses (RunError) a node count
// that is not 20k + 1, and everything run_refined refuses with max_steps as
// its bound; fails when the stop is not met within max_steps; a cancelled
// run throws RunError(cancelled_message). Of `callbacks` it follows on_gauge and
// cancel_requested (on_step and on_live see a 21-node state the refined run
// does not keep). Allocates per run: the bar, the record and the history.
RunProfile run_refined_case(const Grade& grade, const Quenchant& quenchant, const CaseSettings& settings,
                            const RunCallbacks& callbacks = {});

}  // namespace varkon
