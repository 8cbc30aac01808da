#pragma once
// The conversion behind every numeric input field of the window. Standard
// library only, so the rule can be checked without widgets.

#include <optional>
#include <string_view>

namespace varkon {

// The number the whole text stands for: optional leading blanks, an optional
// sign, digits with at most one decimal point (a lone one is 0), optionally
// "E" or "e", an optional sign and at least one digit, and nothing after.
// The decimal point is "." or ",": users of a decimal-comma locale type "2,5",
// and dropping the comma would silently make it 25. Anything else, the empty
// text and a value beyond the range of a double give nothing.
std::optional<double> field_number(std::string_view text);

}  // namespace varkon
