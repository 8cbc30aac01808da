#include "cli/case_conduction.h"

#include "cli/checks.h"
#include "model/standard_mesh_record.h"

namespace varkon::cli {

void check_case_conduction(const ConductionOptions& o) {
    check_conduction_options(o, {});
    const auto nodes = parse_whole(o.nodes);
    if (!nodes || !holds_standard_mesh(static_cast<int>(*nodes))) {
        throw UsageError("--nodes " + o.nodes +
                         ": the results hold the 21 nodes of the specified mesh, so give 20k + 1 nodes (21, 41, 81, …)");
    }
}

void apply_conduction(const ConductionOptions& o, const ThermalProperties& properties, CaseSettings& settings) {
    settings.conduction = o.refined() ? Conduction::refined : Conduction::specified;
    settings.nodes = static_cast<int>(*parse_whole(o.nodes));
    settings.latent_heat = o.latent_heat == "on";
    settings.properties = &properties;
}

nlohmann::json with_case_conduction(const nlohmann::json& object, const ConductionOptions& o,
                                    const ThermalProperties& properties) {
    return nlohmann::json::parse(with_conduction(object.dump(), o, properties.source));
}

}  // namespace varkon::cli
