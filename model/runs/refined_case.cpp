// A case on the refined conduction, returned as the profile a specified case returns on its 21 nodes.

#include "model/runs/refined_case.h"

#include <memory>
#include <string>

#include "model/conduction/standard_mesh_record.h"

namespace varkon {

RunProfile run_refined_case(const Grade& grade, const Quenchant& quenchant, const CaseSettings& settings,
                            const RunCallbacks& callbacks) {
    if (!holds_standard_mesh(settings.nodes)) {
        throw RunError(
            "A case on " + std::to_string(settings.nodes) +
            " nodes does not hold the 21 nodes of the specified mesh: it needs 20k + 1 nodes (21, 41, 81, …).");
    }
    // The case as opening its grade and quenchant leaves a state.
    const auto inputs = std::make_unique<SimulationState>();
    init_state(*inputs);
    set_grade(*inputs, grade);
    inputs->quench_htc = quenchant.htc;
    inputs->grade_loaded = true;
    inputs->quenchant_loaded = true;

    RefinedOptions options;
    options.nodes = settings.nodes;
    options.latent_heat = settings.latent_heat;
    if (settings.properties) options.properties = *settings.properties;

    // At 21 nodes run_refined keeps the record itself.
    std::unique_ptr<StandardMeshRecord> mesh;
    if (settings.nodes != node_count)
        mesh = std::make_unique<StandardMeshRecord>(*inputs, settings.run, settings.nodes);

    RefinedCallbacks inner;
    inner.on_gauge = callbacks.on_gauge;
    inner.cancel_requested = callbacks.cancel_requested;
    if (mesh) inner.on_step = [&](const RefinedStepView& step) { mesh->add(step); };

    RefinedResult result = run_refined(*inputs, settings.run, options, inner, settings.max_steps);
    if (result.cancelled) {
        if (result.bound_reached) {
            throw RunError("The stop condition was not met within " + std::to_string(settings.max_steps) + " steps.");
        }
        throw RunError(cancelled_message);
    }
    if (settings.hardness) refined_hardness(result);
    const std::unique_ptr<SimulationState> record = mesh ? mesh->finish(result) : std::move(result.record);

    const auto stride = static_cast<std::size_t>((settings.nodes - 1) / (node_count - 1));
    std::array<double, node_count> end_temp{};
    for (std::size_t i = 0; i < end_temp.size(); ++i) end_temp[i] = result.end_temp[i * stride];
    RunProfile profile = profile_of(*record, end_temp, result.steps, result.hardness_computed);
    profile.radius = settings.run.radius;
    profile.sim_time = result.sim_time;
    profile.temps = result.temps;
    for (std::size_t i = 0; i < profile.nodes.size(); ++i) {
        profile.nodes[i].x = result.x[i * stride];
        if (result.hardness_computed) {
            const NodeState& node = result.room_nodes[i * stride];
            profile.nodes[i].room_martensite = node.martensite;
            profile.nodes[i].hardness = node.hardness;
        }
    }
    return profile;
}

}  // namespace varkon
