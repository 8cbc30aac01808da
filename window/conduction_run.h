#pragma once
// The conduction of a window run and the run itself: the specified 21-node
// scheme, or the refined one on 21, 41 or 81 nodes recorded on the 21 nodes
// of the specified mesh, so that the diagrams, the animation and the result
// file show either. Standard library only.

#include <memory>
#include <string>

#include "model/glob_var.h"
#include "model/quench_run.h"
#include "model/refined_conduction.h"
#include "model/thermal_properties.h"
#include "model/timed_quenchant.h"

struct ConductionSetting {
    varkon::Conduction mode = varkon::Conduction::specified;
    int nodes = varkon::node_count;
    bool latent_heat = true;
    // The refined run's thermal properties: a grade's side file or the defaults.
    varkon::ThermalProperties properties = varkon::default_thermal_properties();
    // The refined run's surface coefficient over temperature and time, in
    // place of the quenchant's curve; null for the curve.
    std::shared_ptr<const varkon::TimedQuenchant> timed_quenchant;
    bool operator==(const ConductionSetting&) const = default;
};

// "Conduction: specified, 21 nodes" or "Conduction: refined, 41 nodes, latent
// heat on, properties …[, surface coefficient from FILE.sct]", as the command
// line's summary names it.
std::string conduction_text(const ConductionSetting& c);

// Throws varkon::Error for a run with a timed quenchant, which `what` (the
// result file, the report) cannot show: it says what the table's run is
// exported as instead. `what` says how it takes the quenchant's curve.
void refuse_timed_quenchant(const ConductionSetting& c, const std::string& what);

// The properties for a grade opened from `grade_file`: its side file, else
// the defaults. Throws FileError for a side file that cannot be read.
varkon::ThermalProperties properties_for_grade(const std::string& grade_file);

// Runs `work` with `settings` in the chosen conduction and leaves in it the
// state a specified run leaves (the hardness step pending). The refined run
// reports its gauge, cancel and, with settings.show_results, live values
// every 10 steps through the same callbacks.
varkon::RunOutcome run_with_conduction(varkon::SimulationState& work, const varkon::RunSettings& settings,
                                       const ConductionSetting& c, const varkon::RunCallbacks& callbacks = {});
