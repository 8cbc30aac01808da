#include "outputs/run_json.h"

#include "model/number_text.h"

namespace varkon {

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

std::string history_csv(const SimulationState& s) {
    std::string content = "snapshot,time_s,x_mm,temperature_C,ferrite_pearlite,bainite,martensite\n";
    for (int j = 0; j <= s.history_count; ++j) {
        const Snapshot& snap = s.history[j];
        const std::string time = fixed_text(snap.time, 6);
        for (int i = 0; i < node_count; ++i) {
            const SnapshotNode& n = snap.nodes[i];
            content += std::to_string(j) + ',' + time + ',' + fixed_text(s.node_x[i] * 1000, 4) + ',' +
                       fixed_text(n.temp, 3) + ',' + fixed_text(n.ferrite_pearlite, 6) + ',' +
                       fixed_text(n.bainite, 6) + ',' + fixed_text(n.martensite, 6) + '\n';
        }
    }
    return content;
}

}  // namespace varkon
