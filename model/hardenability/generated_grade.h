#pragma once
// Grades whose table is generated from their own composition, for studies
// over a composition band: every sample gets the table of its analysis, with
// the factors a calibrated nominal grade records applied to it as well.

#include "model/runs/case_run.h"

namespace varkon {

// The ASTM grain size a grade's table was generated for (item 145), or
// `fallback` for a grade that records none.
double recorded_grain_size(const GradeTable& grade, double fallback = 7);

// The nominal grade with the sample's contents (as grade_with_composition
// rounds them) and the table generated for them at the nominal grade's grain
// size, scaled by the nominal grade's recorded table factors. Fits
// CompositionStudyRequest::grade_for. Throws Error as generate_rows does.
Grade generated_grade_for(const Grade& nominal, const Composition& sample);

}  // namespace varkon
