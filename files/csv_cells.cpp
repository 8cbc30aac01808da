// The cells of one CSV line, quotes and blanks around a cell taken as the CSV inputs take them.

#include "files/csv_cells.h"

namespace varkon {

std::optional<std::vector<std::string>> csv_cells(std::string_view line) {
    std::vector<std::string> cells(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c != '"') {
                cells.back() += c;
            } else if (i + 1 < line.size() && line[i + 1] == '"') {
                cells.back() += '"';
                ++i;
            } else {
                quoted = false;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            cells.emplace_back();
        } else {
            cells.back() += c;
        }
    }
    if (quoted) return std::nullopt;
    for (std::string& cell : cells) {
        const auto first = cell.find_first_not_of(" \t\r"), last = cell.find_last_not_of(" \t\r");
        cell = first == std::string::npos ? std::string() : cell.substr(first, last - first + 1);
    }
    return cells;
}

CsvRecord next_csv_record(std::string_view text, std::size_t& from, int& line) {
    CsvRecord record;
    record.line = ++line;
    bool quoted = false;
    std::size_t end = from;
    for (; end < text.size(); ++end) {
        const char c = text[end];
        if (quoted) {
            if (c == '\n') {
                ++line;
            } else if (c == '"') {
                // "" is a quote within the cell; a single quote closes it.
                if (end + 1 < text.size() && text[end + 1] == '"') {
                    ++end;
                } else {
                    quoted = false;
                }
            }
        } else if (c == '"') {
            quoted = true;
            record.open_quote = line;
        } else if (c == '\n') {
            break;
        }
    }
    if (!quoted) record.open_quote = 0;
    record.text = text.substr(from, end - from);
    if (record.text.ends_with('\r')) record.text.remove_suffix(1);
    from = end + 1;
    return record;
}

}  // namespace varkon
