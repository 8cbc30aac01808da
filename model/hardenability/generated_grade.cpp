// Grades generated from their own composition, for composition studies, with a calibrated grade's factors.

#include "model/hardenability/generated_grade.h"

#include "model/hardenability/grade_generator.h"

namespace varkon {

double recorded_grain_size(const GradeTable& grade, double fallback) {
    return grade[grain_size_item] > 0 ? grade[grain_size_item] : fallback;
}

Grade generated_grade_for(const Grade& nominal, const Composition& sample) {
    Grade grade = grade_with_composition(nominal, sample);
    Composition minimum{}, maximum{};
    for (int e = 1; e <= Composition::size; ++e) {
        minimum[e] = nominal.data[3 * e - 2];
        maximum[e] = nominal.data[3 * e - 1];
    }
    const GradeTable generated = generate_grade(grade.composition, recorded_grain_size(nominal.data), minimum, maximum);
    grade.data = apply_table_factors(generated, recorded_factors(nominal.data));
    return grade;
}

}  // namespace varkon
