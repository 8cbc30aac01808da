#pragma once
// "Open steel grade" and "Open quenchant" as one rule for both front ends:
// read the file, round the contents as the composition fields show them,
// compute and check the critical temperatures, and only then commit to the
// state. A file that fails anywhere changes nothing.

#include <string>
#include <string_view>

#include "model/runs/case_run.h"
#include "model/core/glob_var.h"
#include "files/text_reader.h"

namespace varkon {

// Reads the grade, rounds each nominal content to the three decimals the
// composition field shows, computes the critical temperatures and refuses
// them when they are not finite. On success commits grade_data, composition,
// the critical temperatures and grade_loaded, clears the node states, and
// returns the reader's warnings.
ReadWarnings open_grade(SimulationState& s, const std::string& file_name);
// The same on contents already in memory; `file_name` names them in messages.
ReadWarnings open_grade_text(SimulationState& s, std::string_view contents, const std::string& file_name);

// Reads the quenchant; on success commits quench_htc and quenchant_loaded and
// returns the reader's warnings. `largest` receives the largest coefficient.
ReadWarnings open_quenchant(SimulationState& s, const std::string& file_name, double* largest = nullptr);
ReadWarnings open_quenchant_text(SimulationState& s, std::string_view contents, const std::string& file_name,
                                 double* largest = nullptr);

// The same rules into values, for runs that share one grade or quenchant
// (studies, case tables); the reader's warnings are added to `warnings`.
Grade read_grade(const std::string& file_name, ReadWarnings& warnings);
Quenchant read_quenchant(const std::string& file_name, ReadWarnings& warnings);

}  // namespace varkon
