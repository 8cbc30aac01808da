#pragma once
// The cells of one line of the CSV inputs (case tables, measured curves,
// hardenability bands): commas separate, double quotes enclose a cell that
// holds commas or quotes ("" for a quote), blanks, tabs and CR around a cell
// are dropped. Case tables also take quoted cells over several lines.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varkon {

// Nothing for a line whose last quote is not closed.
std::optional<std::vector<std::string>> csv_cells(std::string_view line);

// One record of a CSV text: a line, or several when a quoted cell holds line
// breaks (as RFC 4180 allows); csv_cells splits it into its cells.
struct CsvRecord {
    std::string_view text;  // without the line break that ends it, nor a CR before that
    int line = 0;           // the 1-based line it starts on
    int open_quote = 0;     // the line of a quote still open at the end of the text; 0: none
};

// The record of `text` that starts at `from`, after `line` lines; `from` and
// `line` then move past it. A text read to its end leaves `from` beyond its size.
CsvRecord next_csv_record(std::string_view text, std::size_t& from, int& line);

}  // namespace varkon
