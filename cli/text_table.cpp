// The command line's text tables: widths counted in characters on screen, cells right-aligned in columns.

#include "cli/text_table.h"

namespace varkon::cli {

std::size_t display_width(std::string_view text) {
    std::size_t width = 0;
    for (const char c : text) width += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return width;
}

std::string right_aligned(std::string text, std::size_t width) {
    const std::size_t have = display_width(text);
    if (have < width) text.insert(0, width - have, ' ');
    return text;
}

void Table::heading(std::ostream& out) const {
    for (std::size_t c = 0; c < headings_.size(); ++c) out << (c ? "  " : "") << headings_[c];
    out << '\n';
}

void Table::row(std::ostream& out, const std::vector<std::string>& cells) const {
    for (std::size_t c = 0; c < cells.size(); ++c)
        out << (c ? "  " : "") << right_aligned(cells[c], display_width(headings_[c]));
    out << '\n';
}

}  // namespace varkon::cli
