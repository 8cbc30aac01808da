#include "window/run_exports.h"

#include <nlohmann/json.hpp>

#include "model/case_run.h"
#include "outputs/run_json.h"

namespace {

const char* stop_name(const RunInputs& in) {
    if (!in.stop_quantity) return nullptr;
    switch (*in.stop_quantity) {
    case varkon::StopQuantity::centerline_temperature: return "centerline";
    case varkon::StopQuantity::surface_temperature: return "surface";
    case varkon::StopQuantity::cooling_time: return "time";
    }
    return nullptr;
}

nlohmann::json inputs_of(const RunRecord& record, const std::string& grade_file, const std::string& quenchant_file) {
    const RunInputs& in = record.inputs;
    nlohmann::json stop_at;
    if (in.stop_quantity == varkon::StopQuantity::cooling_time ||
        in.stop_source == varkon::StopSource::certain_temperature)
        stop_at = in.stop_field;
    else if (in.stop_source == varkon::StopSource::ms_temperature)
        stop_at = "ms";
    const char* stop = stop_name(in);
    return {
        {"grade", grade_file},
        {"quenchant", quenchant_file},
        {"radius_mm", in.radius},
        {"geometry", in.geometry == varkon::Geometry::plate ? "plate" : "cylinder"},
        {"heating", in.heating_temp},
        {"quench_temp", in.quench_temp},
        {"stop", stop ? nlohmann::json(stop) : nlohmann::json(nullptr)},
        {"stop_at", stop_at},
        {"exact_math", record.state.exact_math},
    };
}

// The conduction as `varkon-cli run --json` records it.
nlohmann::json conduction_of(const varkon::ConductionSetting& c) {
    const bool refined = c.mode == varkon::Conduction::refined;
    nlohmann::json j{{"mode", refined ? "refined" : "specified"},
                     {"nodes", c.nodes},
                     {"latent_heat", refined && c.latent_heat},
                     {"properties", refined ? nlohmann::json(c.properties.source) : nlohmann::json(nullptr)}};
    if (c.timed_quenchant) j["timed_quenchant"] = c.timed_quenchant->source;
    return j;
}

}  // namespace

std::string run_json_text(const RunRecord& record, const std::string& grade_file, const std::string& quenchant_file) {
    const varkon::SimulationState& s = record.state;
    // A finished run leaves the hardness step pending until the Hardness command ran it.
    nlohmann::json fields =
        varkon::run_fields(varkon::profile_of(s, record.end_temp, record.outcome.steps, varkon::hardness_computed(s)));
    fields["inputs"] = inputs_of(record, grade_file, quenchant_file);
    fields["conduction"] = conduction_of(record.conduction);
    return fields.dump(2) + '\n';
}

std::string run_history_csv(const RunRecord& record) {
    // A specified run's table stays as it was; a refined one names its conduction, as the command line's does.
    const std::string head =
        record.conduction.mode == varkon::Conduction::refined ? "# " + varkon::conduction_text(record.conduction) + '\n' : "";
    return head + varkon::history_csv(record.state);
}
