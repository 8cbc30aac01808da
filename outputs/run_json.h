#pragma once
// What a run's outputs share between the command line and the window: the
// fields `varkon-cli run --json` prints, from a run's profile; the cells of
// CSV tables; and the history of stored snapshots as CSV.

#include <string>

#include <nlohmann/json.hpp>

#include "model/case_run.h"

namespace varkon {

// steps, sim_time, history_count, a1_temp … ms_temp, node_x, temperature,
// ferrite_pearlite, bainite, martensite, hardness (null without the hardness step).
nlohmann::json run_fields(const RunProfile& p);

// A CSV cell: quoted when it holds a comma, a quote or a line end.
std::string csv_cell(const std::string& text);

// Every stored snapshot, one row per snapshot and node:
// snapshot,time_s,x_mm,temperature_C,ferrite_pearlite,bainite,martensite.
std::string history_csv(const SimulationState& s);

}  // namespace varkon
