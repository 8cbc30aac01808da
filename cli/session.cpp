#include "session.h"

#include <charconv>
#include <string>

#include "Vk_calc.h"
#include "number_text.h"
#include "vk_file.h"

namespace varkon::cli {

double shown_content(double value) {
    const std::string text = fixed_text(value, 3);
    double parsed = 0;
    std::from_chars(text.data(), text.data() + text.size(), parsed);
    return parsed;
}

void open_grade(SimulationState& s, const std::string& file_name) {
    read_grade_file(file_name, 1, 150, s.grade_data, s.composition);
    for (int k = 1; k <= 10; ++k) {
        const double v = shown_content(s.composition[k]);
        s.composition[k] = v;
        s.grade_data[3 * k] = v;
    }
    reset_node_state(s);
    calc_critical_temps(s);
    s.grade_loaded = true;
}

void open_quenchant(SimulationState& s, const std::string& file_name) {
    double largest = 0;
    read_quenchant_file(file_name, s.quench_htc, largest);
    s.quenchant_loaded = true;
}

}  // namespace varkon::cli
