#pragma once
// The command line's text tables: cells right-aligned in columns, widths
// counted in characters on screen.

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace varkon::cli {

// Characters on screen: UTF-8 continuation bytes take no room of their own.
std::size_t display_width(std::string_view text);

// `text` right-aligned in `width` characters; a wider text as it is.
std::string right_aligned(std::string text, std::size_t width);

// Rows of right-aligned cells, each as wide as its column's heading, two
// blanks between columns.
class Table {
public:
    explicit Table(std::vector<std::string> headings) : headings_(std::move(headings)) {}

    void heading(std::ostream& out) const;
    void row(std::ostream& out, const std::vector<std::string>& cells) const;

private:
    std::vector<std::string> headings_;
};

}  // namespace varkon::cli
