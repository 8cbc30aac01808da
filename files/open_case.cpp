#include "files/open_case.h"

#include <cmath>
#include <string>

#include "model/Vk_calc.h"
#include "model/number_text.h"
#include "files/grade_file.h"
#include "files/quenchant_file.h"

namespace varkon {

namespace {

// What every open of a grade does once its numbers are read: the grade as the
// fields show it, or a FileError that names the line.
Grade finish_grade(GradeTable grade_data, Composition composition, const std::string& file_name) {
    for (int k = 1; k <= Composition::size; ++k) {
        const double shown = shown_content(composition[k]);
        if (!std::isfinite(shown))
            throw FileError(file_name + ": the content of " + element_names[static_cast<std::size_t>(k - 1)] +
                                " is not a finite number", content_item(k));
        set_content(grade_data, composition, k, shown);
    }
    const CriticalTemps temps = critical_temps(composition);
    for (const double t : {temps.a1, temps.a3, temps.bs, temps.ms})
        if (!std::isfinite(t))
            throw FileError(file_name + ": the critical temperatures of this composition are not finite numbers");
    return {grade_data, composition, temps};
}

void commit_grade(SimulationState& s, const Grade& grade) {
    set_grade(s, grade);
    reset_node_state(s);
    s.grade_loaded = true;
}

}  // namespace

ReadWarnings open_grade(SimulationState& s, const std::string& file_name) {
    GradeTable grade_data = s.grade_data;
    Composition composition = s.composition;
    ReadWarnings warnings;
    read_grade_file(file_name, 1, 150, grade_data, composition, warnings);
    commit_grade(s, finish_grade(grade_data, composition, file_name));
    return warnings;
}

ReadWarnings open_grade_text(SimulationState& s, std::string_view contents, const std::string& file_name) {
    GradeTable grade_data = s.grade_data;
    Composition composition = s.composition;
    ReadWarnings warnings;
    parse_grade_text(contents, file_name, 1, 150, grade_data, composition, warnings);
    commit_grade(s, finish_grade(grade_data, composition, file_name));
    return warnings;
}

ReadWarnings open_quenchant(SimulationState& s, const std::string& file_name, double* largest) {
    ReadWarnings warnings;
    double new_largest = 0;
    read_quenchant_file(file_name, s.quench_htc, new_largest, warnings);
    s.quenchant_loaded = true;
    if (largest) *largest = new_largest;
    return warnings;
}

ReadWarnings open_quenchant_text(SimulationState& s, std::string_view contents, const std::string& file_name,
                                 double* largest) {
    ReadWarnings warnings;
    double new_largest = 0;
    parse_quenchant_text(contents, file_name, s.quench_htc, new_largest, warnings);
    s.quenchant_loaded = true;
    if (largest) *largest = new_largest;
    return warnings;
}

Grade read_grade(const std::string& file_name, ReadWarnings& warnings) {
    GradeTable grade_data{};
    Composition composition{};
    read_grade_file(file_name, 1, 150, grade_data, composition, warnings);
    return finish_grade(grade_data, composition, file_name);
}

Quenchant read_quenchant(const std::string& file_name, ReadWarnings& warnings) {
    Quenchant quenchant;
    double largest = 0;
    read_quenchant_file(file_name, quenchant.htc, largest, warnings);
    return quenchant;
}

}  // namespace varkon
