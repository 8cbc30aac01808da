#include "window/conduction_run.h"

#include "model/errors.h"
#include "model/standard_mesh_record.h"
#include "files/thermal_file.h"

std::string conduction_text(const ConductionSetting& c) {
    if (c.mode == varkon::Conduction::specified) return "Conduction: specified, 21 nodes";
    std::string text = "Conduction: refined, " + std::to_string(c.nodes) + " nodes, latent heat " +
                       (c.latent_heat ? "on" : "off") + ", properties " + c.properties.source;
    if (c.timed_quenchant) text += ", surface coefficient from " + c.timed_quenchant->source;
    return text;
}

void refuse_timed_quenchant(const ConductionSetting& c, const std::string& what) {
    if (!c.timed_quenchant) return;
    throw varkon::Error(what + ", not the timed quenchant " + c.timed_quenchant->source +
                        ": export the results as JSON or history CSV instead.");
}

varkon::ThermalProperties properties_for_grade(const std::string& grade_file) {
    if (grade_file.empty()) return varkon::default_thermal_properties();
    if (auto side = varkon::read_side_thermal_file(grade_file)) return *side;
    return varkon::default_thermal_properties();
}

varkon::RunOutcome run_with_conduction(varkon::SimulationState& work, const varkon::RunSettings& settings,
                                       const ConductionSetting& c, const varkon::RunCallbacks& callbacks) {
    if (c.mode == varkon::Conduction::specified) return varkon::run_quench(work, settings, callbacks);
    varkon::RefinedOptions options;
    options.nodes = c.nodes;
    options.latent_heat = c.latent_heat;
    options.properties = c.properties;
    options.timed_quenchant = c.timed_quenchant;
    varkon::StandardMeshRecord recorder(work, settings, c.nodes);
    varkon::RefinedCallbacks refined;
    refined.on_gauge = callbacks.on_gauge;
    refined.cancel_requested = callbacks.cancel_requested;
    refined.on_step = [&](const varkon::RefinedStepView& step) {
        recorder.add(step);
        if (settings.show_results && step.step % 10 == 0 && callbacks.on_live) {
            callbacks.on_live({step.step, step.temperatures.front(), step.time});
        }
    };
    const varkon::RefinedResult result = varkon::run_refined(work, settings, options, refined);
    work = *recorder.finish(result);
    return {result.steps, result.cancelled};
}
