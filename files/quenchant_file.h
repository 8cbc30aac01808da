#pragma once
// The quenchant file (.scm): a point count, then one point a line, the
// temperature in °C and the heat transfer coefficient.
//
// The reader parses into temporaries and commits to its outputs only when the
// whole file has been read, so a failure leaves them exactly as they were.
// Failures are FileError (file name, 1-based line, what is wrong). It reads
// its file once, whole (files/text_reader.h); parse_quenchant_text is the same
// reader on contents already in memory, `file_name` only naming the source in
// messages.

#include <string>
#include <string_view>

#include "model/core/glob_var.h"
#include "files/text_reader.h"

namespace varkon {

// Fills all 1000 entries of quench_htc from the points of the file and
// returns the largest entry in `largest`. The file must hold as many points
// as its count says; a dropped sign, points out of order, points beyond the
// first 1000 and points beyond the count are warnings.
void read_quenchant_file(const std::string& file_name, DegreeTable& quench_htc, double& largest);
void read_quenchant_file(const std::string& file_name, DegreeTable& quench_htc, double& largest,
                         ReadWarnings& warnings);
void parse_quenchant_text(std::string_view contents, const std::string& file_name, DegreeTable& quench_htc,
                          double& largest, ReadWarnings& warnings);

// A count alone on the first line, then lines that start with two numbers:
// the shape of a quenchant file, worth naming when one is opened as something else.
bool looks_like_quenchant(std::string_view text);

}  // namespace varkon
