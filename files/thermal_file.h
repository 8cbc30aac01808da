#pragma once
// A grade's own thermal properties for the refined conduction, in a side
// file next to its .gam (C45.gam → C45.thermal), so that the grade format
// stays as it is. One entry a line, a name and its numbers; `#` starts a
// comment; names not given keep the defaults (default_thermal_properties):
//
//   conductivity 14.712 0.0159 -2e-6          W/(m·K), c0 c1 … of the temperature in °C
//   heat_capacity 436.57 0.642 -0.001 6e-7    J/(kg·K), likewise
//   density 7850                              kg/m³
//   latent_ferrite_pearlite 82000             J/kg (also latent_bainite, latent_martensite)

#include <optional>
#include <string>
#include <string_view>

#include "model/conduction/thermal_properties.h"

namespace varkon {

// The side file a grade file carries: the same path with the extension
// replaced by ".thermal".
std::string thermal_file_for(const std::string& grade_file);

// The properties of `contents`, defaults where an entry is missing. Throws
// FileError for what is no text (files/text_reader's text_body), and naming
// the file, the line and the entry for an unknown name, a
// number that does not read whole or is not finite, a name given twice, more
// than six coefficients, a single value that is not one number, a density
// that is not above zero and a latent heat below zero.
ThermalProperties parse_thermal_text(std::string_view contents, const std::string& file_name);

// The grade's side file when it exists, else nothing (the defaults apply).
// Throws FileError when the name holds a folder, a link to nothing or
// anything else that is not a regular file.
std::optional<ThermalProperties> read_side_thermal_file(const std::string& grade_file);

// The properties for a grade opened from `grade_file` (none: empty): its side
// file, else the defaults. Throws as read_side_thermal_file.
ThermalProperties grade_thermal_properties(const std::string& grade_file);

}  // namespace varkon
