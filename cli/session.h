#pragma once
// What the window's "Open steel grade" and "Open quenchant" do to the state,
// without the window: the command-line runs must start from the same values a
// user of the window would see.

#include <array>
#include <string>

#include "glob_var.h"

namespace varkon::cli {

// Symbols of the composition entries 1..10.
inline constexpr std::array<const char*, 10> element_names{"C", "Si", "Mn", "P", "S", "Cr", "Ni", "Mo", "V", "Cu"};

// Reads the grade into `s`, rounds each nominal content to the three decimals
// the composition field shows, clears the node states, computes the critical
// temperatures and sets grade_loaded.
void open_grade(SimulationState& s, const std::string& file_name);

// Reads the quenchant into `s` and sets quenchant_loaded.
void open_quenchant(SimulationState& s, const std::string& file_name);

// The value a composition field holds after showing `value`: fixed-point text
// with three decimals, parsed back.
double shown_content(double value);

}  // namespace varkon::cli
