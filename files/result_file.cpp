// The result file (.dat) writer: the temperature history, the final fractions and the hardness row.

#include "files/result_file.h"

#include <cmath>
#include <string>

#include "model/core/errors.h"
#include "model/core/number_text.h"
#include "files/safe_file.h"
#include "files/text_reader.h"

namespace varkon {

void write_result_file(const std::string& file_name, const SimulationState& s) {
    if (s.history_count > last_history_record)
        throw FileError(std::string(range_check_error) + ": history_count " + std::to_string(s.history_count) +
                        " is above " + std::to_string(last_history_record) + ", " + file_name + " not written");
    std::string content;
    const auto number = [&](double value, int decimals, const auto& where) {
        if (!std::isfinite(value))
            throw FileError(std::string(invalid_float_operation) + ": " + where() + " is not a finite number, " +
                            file_name + " not written");
        std::string text = fixed_text(value, decimals);
        // A negative zero, or a small negative value that shows as zero, is
        // written as zero: "-0.000" would suggest a value the text cannot show.
        if (text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
        content += text;
        content += ' ';
    };
    const auto coordinates = [&](const char* label) {
        content += label;
        for (int i = 0; i < node_count; ++i)
            number(s.node_x[i], 5, [&] { return "node_x[" + std::to_string(i) + "]"; });
        content += "\r\n";
    };

    content += "Temperature evolution (time[s], local coordinate [mm])\r\n";
    coordinates("Time [s] ");
    for (int j = 0; j <= s.history_count; ++j) {
        const Snapshot& snap = s.history[j];
        number(snap.time, 3, [&] { return "the time of snapshot " + std::to_string(j); });
        for (int i = 0; i < node_count; ++i)
            number(snap.nodes[i].temp, 3, [&] {
                return "the temperature of node " + std::to_string(i) + " in snapshot " + std::to_string(j);
            });
        content += "\r\n";
    }
    content += "\r\n";

    content += "Fraction tranformed and hardness evolution\r\n";
    coordinates("Component ");
    const Snapshot& last = s.history[s.history_count];
    const auto fraction_row = [&](const char* label, double SnapshotNode::*fraction, const char* name) {
        content += label;
        for (int i = 0; i < node_count; ++i)
            number(100 * (last.nodes[i].*fraction), 3, [&] {
                return std::string(name) + " of node " + std::to_string(i) + " in snapshot " +
                       std::to_string(s.history_count);
            });
        content += "\r\n";
    };
    fraction_row("Ferrite[%] ", &SnapshotNode::ferrite_pearlite, "the ferrite-pearlite fraction");
    fraction_row("Bainite[%] ", &SnapshotNode::bainite, "the bainite fraction");
    fraction_row("Martensite[%] ", &SnapshotNode::martensite, "the martensite fraction");
    content += "Hardness[HRC] ";
    // Until the hardness step has run, the row has always held the product hardness sum.
    for (int i = 0; i < node_count; ++i) {
        const NodeState& node = s.node_state[i];
        number(s.hardness_pending ? node.product_hardness_sum : node.hardness, 3,
               [&] { return "the hardness of node " + std::to_string(i); });
    }
    content += "\r\n";

    write_file_safely(file_name, content);
}

}  // namespace varkon
