#pragma once
// Readers and writers of the steel grade (.gam), quenchant (.scm) and result
// (.dat) text files. Standard library only.
//
// Every reader parses into temporaries and commits to its outputs only when
// the whole file has been read, so a failure leaves them exactly as they were.
// Failures are FileError (file name, 1-based line, what is wrong). Every
// writer writes a temporary file beside the target and renames it over the
// target only when it is complete, so a failed save never destroys a file.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/glob_var.h"

namespace varkon {

// What a reader accepted for the sake of stored files but a user should know
// about (a dropped sign, points out of order, a table row no run can use).
// Each names the file and the line.
using ReadWarnings = std::vector<std::string>;

// Every reader reads its file once, whole (at most 16 MiB), so a pipe reads
// like a file, and refuses one that is not 8-bit text (a NUL byte, a UTF-16
// byte-order mark); a UTF-8 byte-order mark is skipped. The parse_* functions
// are the same readers on contents already in memory; `file_name` only names
// the source in messages.

// Reads entries first..end-1 of grade_data from the file's first end-first
// numbers (the caller passes 1 and 150), then composition k := number 3k.
// The file must hold those numbers and at least 30; numbers 1..30, the
// minimum, maximum and nominal content of each element, must lie within
// 0..100 % and the nominal ones sum to at most 100 %. An unusable row of the
// transformation table (numbers 85..144) is a warning.
void read_grade_file(const std::string& file_name, std::uint16_t first, std::uint16_t end,
                     GradeTable& grade_data, Composition& composition);
void read_grade_file(const std::string& file_name, std::uint16_t first, std::uint16_t end,
                     GradeTable& grade_data, Composition& composition, ReadWarnings& warnings);
void parse_grade_text(std::string_view contents, const std::string& file_name, std::uint16_t first,
                      std::uint16_t end, GradeTable& grade_data, Composition& composition, ReadWarnings& warnings);

// Writes entries first..end-1, one per line, 23-character scientific format, CR LF.
void write_grade_file(const std::string& file_name, std::uint16_t first, std::uint16_t end,
                      const GradeTable& grade_data);
// The text write_grade_file writes.
std::string format_grade_text(const std::string& file_name, std::uint16_t first, std::uint16_t end,
                              const GradeTable& grade_data);

// Fills all 1000 entries of quench_htc from the points of the file and
// returns the largest entry in `largest`. The file must hold as many points
// as its count says; a dropped sign, points out of order, points beyond the
// first 1000 and points beyond the count are warnings.
void read_quenchant_file(const std::string& file_name, DegreeTable& quench_htc, double& largest);
void read_quenchant_file(const std::string& file_name, DegreeTable& quench_htc, double& largest,
                         ReadWarnings& warnings);
void parse_quenchant_text(std::string_view contents, const std::string& file_name, DegreeTable& quench_htc,
                          double& largest, ReadWarnings& warnings);

// The result file: temperature history, final fractions and hardness row
// (HRC, or the product hardness sum while the hardness step is pending).
void write_result_file(const std::string& file_name, const SimulationState& s);

}  // namespace varkon
