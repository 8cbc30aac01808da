#include "run_json.h"

namespace varkon::cli {

nlohmann::json run_fields(const RunProfile& p) {
    using nlohmann::json;
    json node_x = json::array(), temperature = json::array(), ferrite_pearlite = json::array(),
         bainite = json::array(), martensite = json::array(), hardness = json::array();
    for (const NodeProfile& n : p.nodes) {
        node_x.push_back(n.x);
        temperature.push_back(n.end_temp);
        ferrite_pearlite.push_back(n.ferrite_pearlite);
        bainite.push_back(n.bainite);
        martensite.push_back(n.martensite);
        hardness.push_back(n.hardness);
    }
    return json{
        {"steps", p.steps},
        {"sim_time", p.sim_time},
        {"history_count", p.history_count},
        {"a1_temp", p.temps.a1},
        {"a3_temp", p.temps.a3},
        {"bs_temp", p.temps.bs},
        {"ms_temp", p.temps.ms},
        {"node_x", node_x},
        {"temperature", temperature},
        {"ferrite_pearlite", ferrite_pearlite},
        {"bainite", bainite},
        {"martensite", martensite},
        {"hardness", p.hardness_computed ? hardness : json(nullptr)},
    };
}

std::string csv_cell(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (const char c : text) {
        quoted += c;
        if (c == '"') quoted += '"';
    }
    return quoted + '"';
}

}  // namespace varkon::cli
