#pragma once
// The cells of one line of the CSV inputs (case tables, measured curves,
// hardenability bands): commas separate, double quotes enclose a cell that
// holds commas or quotes ("" for a quote), blanks, tabs and CR around a cell
// are dropped.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varkon {

// Nothing for a line whose last quote is not closed.
std::optional<std::vector<std::string>> csv_cells(std::string_view line);

}  // namespace varkon
