// The whole command a user runs, from text to saved result: open a grade and a
// quenchant, run the quench, cool on and compute the hardness, save the result
// file. Whatever the input, a refusal is a varkon::Error; anything that runs
// must stay physical: temperatures between the quenchant and the heating
// temperature, fractions within 0..1, a finite hardness, and within 0..75 HRC
// for a grade whose carbon and product hardness lie where the hardness rule
// holds.
//
// Input: 8 bytes of run settings, then the grade text, a line "%%", and the
// quenchant text.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "model/quench/Vk_calc.h"
#include "fuzz_input.h"
#include "files/open_case.h"
#include "model/quench/quench_run.h"
#include "files/result_file.h"

namespace {

using namespace varkon;

constexpr long step_cap = 20000;  // keeps one input fast; the stop rules are tested elsewhere
constexpr std::string_view separator = "\n%%\n";

RunSettings settings_from(const std::uint8_t* b) {
    RunSettings r;
    r.radius = 1 + (b[0] * 256 + b[1]) % 2000 * 0.1;  // 1..200.9 mm
    r.heating_temp = 600 + b[2] * 2;                  // 600..1110 °C
    r.quench_temp = b[3] % 101;                       // 0..100 °C
    r.geometry = b[4] & 1 ? Geometry::plate : Geometry::cylinder;
    r.stop_quantity = static_cast<StopQuantity>(b[5] % 3);
    r.stop_source = b[6] & 1 ? StopSource::ms_temperature : StopSource::certain_temperature;
    r.stop_field = r.stop_quantity == StopQuantity::cooling_time
                       ? b[7] * 0.5
                       : r.quench_temp + 1 + b[7] * (r.heating_temp - r.quench_temp) / 256;
    return r;
}

// Where 60·√C + 20 ≤ 75 and the Vickers-to-HRC parabola is not negative.
bool hardness_rule_holds(const SimulationState& s) {
    if (!(s.composition[Element::C] <= 0.84)) return false;
    for (int row = 0; row < 20; ++row) {
        const double hv = s.grade_data[product_hardness_column + 3 * row];
        if (!(hv >= 108 && hv <= 1429)) return false;
    }
    return true;
}

void check_state(const SimulationState& s, const RunSettings& r) {
    const double tolerance = 1e-6;
    for (int i = 0; i < node_count; ++i) {
        fuzz::require(s.node_temp[i] >= r.quench_temp - tolerance && s.node_temp[i] <= r.heating_temp + tolerance,
                      "a temperature outside the quenchant and heating temperatures");
        const NodeState& n = s.node_state[i];
        for (const double f : {n.ferrite_pearlite, n.bainite, n.martensite, n.transition})
            fuzz::require(f >= -1e-12 && f <= 1 + 1e-12, "a phase fraction outside 0..1");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 8) return 0;
    const RunSettings settings = settings_from(data);
    const std::string_view text = fuzz::as_text(data + 8, size - 8);
    const std::size_t split = text.find(separator);
    if (split == std::string_view::npos) return 0;

    const auto state = std::make_unique<SimulationState>();
    SimulationState& s = *state;
    init_state(s);
    try {
        open_grade_text(s, text.substr(0, split), "fuzz.gam");
        open_quenchant_text(s, text.substr(split + separator.size()), "fuzz.scm");
    } catch (const Error&) {
        return 0;
    }

    long steps = 0;
    RunCallbacks callbacks;
    callbacks.on_gauge = [&steps](int gauge) {
        ++steps;
        fuzz::require(gauge >= 0 && gauge <= 100, "a gauge outside 0..100");
    };
    callbacks.cancel_requested = [&steps] { return steps >= step_cap; };
    try {
        run_quench(s, settings, callbacks);
    } catch (const Error&) {
        fuzz::require(!s.results_ready, "a failed run left results");
        return 0;
    }
    check_state(s, settings);

    try {
        fuzz::require(hardness_step(s), "a finished run computed no hardness");
    } catch (const Error&) {
        return 0;
    }
    const bool bounded = hardness_rule_holds(s);
    for (const NodeState& n : s.node_state) {
        fuzz::require(std::isfinite(n.hardness), "a hardness that is not finite");
        if (bounded) fuzz::require(n.hardness >= 0 && n.hardness <= 75, "a hardness outside 0..75 HRC");
    }

    static const fuzz::InputFile result("pipeline_result");
    write_result_file(result.name(), s);
    return 0;
}
