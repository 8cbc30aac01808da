#pragma once
// --conduction, --nodes and --latent-heat on the commands that run many
// cases (study sizes, composition, quenchants, batch): every case on the
// conduction they choose, read on the 21 nodes of the specified mesh.

#include <nlohmann/json.hpp>

#include "model/case_run.h"
#include "cli/command.h"
#include "cli/conduction_options.h"

namespace varkon::cli {

// After parsing (UsageError): the rules of `run`, and a node count of
// 20k + 1 (21, 41, 81, …), whose every k-th node is one of the 21 that the
// studies and the case table read.
void check_case_conduction(const ConductionOptions& o);

// The conduction of `o` into `settings`; `properties` must outlive the runs.
void apply_conduction(const ConductionOptions& o, const ThermalProperties& properties, CaseSettings& settings);

// The JSON object with "conduction" added as `run --json` adds it.
nlohmann::json with_case_conduction(const nlohmann::json& object, const ConductionOptions& o,
                                    const ThermalProperties& properties);

}  // namespace varkon::cli
