#pragma once
// The fields `varkon-cli run --json` prints, from a run's profile, for the
// commands that report many runs (studies, case tables), and the cells of
// their CSV tables.

#include <string>

#include <nlohmann/json.hpp>

#include "case_run.h"

namespace varkon::cli {

// steps, sim_time, history_count, a1_temp … ms_temp, node_x, temperature,
// ferrite_pearlite, bainite, martensite, hardness (null without the hardness step).
nlohmann::json run_fields(const RunProfile& p);

// A CSV cell: quoted when it holds a comma, a quote or a line end.
std::string csv_cell(const std::string& text);

}  // namespace varkon::cli
