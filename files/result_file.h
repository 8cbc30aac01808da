#pragma once
// The result file (.dat) of a run: the temperature history, the final
// fractions and the hardness row, in fixed-point text with CR LF line ends.

#include <string>

#include "model/core/glob_var.h"

namespace varkon {

// Replaces the file through write_file_safely. A value that is not finite, or
// a history_count beyond the history, is a FileError and writes nothing.
void write_result_file(const std::string& file_name, const SimulationState& s);

}  // namespace varkon
