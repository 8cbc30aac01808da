// "Open steel grade" and "Open quenchant" for both front ends: read, round as the fields show it, check, commit.

#include "files/open_case.h"

#include <string>
#include <variant>

#include "model/quench/Vk_calc.h"
#include "files/grade_file.h"
#include "files/quenchant_file.h"

namespace varkon {

namespace {

// What every open of a grade does once its numbers are read: the grade as the
// fields show it, or a FileError that names the line.
Grade finish_grade(const GradeTable& grade_data, const Composition& composition, const std::string& file_name) {
    auto shown = shown_grade(grade_data, composition);
    if (const auto* fault = std::get_if<CompositionFault>(&shown)) {
        if (fault->element == 0)
            throw FileError(file_name + ": the critical temperatures of this composition are not finite numbers");
        throw FileError(file_name + ": the content of " + element_names[static_cast<std::size_t>(fault->element - 1)] +
                            " is not a finite number",
                        content_item(fault->element));
    }
    return std::get<Grade>(shown);
}

void commit_grade(SimulationState& s, const Grade& grade) {
    set_grade(s, grade);
    reset_node_state(s);
    s.grade_loaded = true;
}

}  // namespace

ReadWarnings open_grade(SimulationState& s, const std::string& file_name) {
    return open_grade_text(s, read_whole_file(file_name), file_name);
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
    return open_quenchant_text(s, read_whole_file(file_name), file_name, largest);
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
