#include "cli/command.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <iostream>
#include <system_error>

#include "cli/checks.h"
#include "files/open_case.h"
#include "files/thermal_file.h"

namespace varkon::cli {

const CLI::Validator finite_number(
    [](std::string& text) { return parse_decimal(text) ? std::string() : "'" + text + "' is not a finite number"; },
    "");

const CLI::Validator positive_number(
    [](std::string& text) {
        const auto v = parse_decimal(text);
        return v && *v > 0 ? std::string() : "'" + text + "' is not a number above zero";
    },
    "");

const CLI::Validator stop_at_value(
    [](std::string& text) {
        return text == "ms" || parse_decimal(text) ? std::string() : "'" + text + "' is neither ms nor a number";
    },
    "");

const CLI::Validator step_count(
    [](std::string& text) {
        const auto n = parse_whole(text);
        return n && *n > 0 ? std::string() : "'" + text + "' is not a whole number above zero";
    },
    "");

const CLI::Validator whole_number(
    [](std::string& text) {
        const auto n = parse_whole(text);
        return n && *n >= 0 ? std::string() : "'" + text + "' is not a whole number of 0 or more";
    },
    "");

const CLI::Validator radius_value(
    [](std::string& text) {
        const auto v = parse_decimal(text);
        if (!v || !(*v > 0)) return "'" + text + "' is not a number above zero";
        return *v <= largest_radius ? std::string()
                                    : "'" + text + "' lies above the largest radius, " + shortest_text(largest_radius) + " mm";
    },
    "");

const CLI::Validator file_name(
    [](std::string& text) { return text.empty() ? std::string("the file name is empty") : std::string(); }, "");

void add_run_options(CLI::App& command, RunOptions& options, bool with_files) {
    if (with_files) {
        command.add_option("--grade", options.grade, "Steel grade file (.gam)")
            ->required()
            ->check(file_name)
            ->type_name("FILE");
        command.add_option("--quenchant", options.quenchant, "Quenchant file (.scm)")
            ->required()
            ->check(file_name)
            ->type_name("FILE");
    }
    command.add_option("--radius", options.radius,
                       "Radius (half-thickness of a plate) in mm, at most " + shortest_text(largest_radius))
        ->check(radius_value)
        ->type_name("MM")
        ->capture_default_str();
    command.add_option("--heating", options.heating, "Heating temperature in °C")
        ->check(finite_number)
        ->type_name("C")
        ->capture_default_str();
    command.add_option("--quench-temp", options.quench_temp, "Quenchant temperature in °C")
        ->check(finite_number)
        ->type_name("C")
        ->capture_default_str();
    command.add_option("--geometry", options.geometry, "Shape of the cross-section")
        ->check(CLI::IsMember({"cylinder", "plate"}))
        ->capture_default_str();
    command.add_option("--stop", options.stop, "What stops the run: a temperature of the centreline or surface, or time")
        ->check(CLI::IsMember({"centerline", "surface", "time"}))
        ->capture_default_str();
    command.add_option("--stop-at", options.stop_at,
                       "Stop value: ms (the grade's Ms), a temperature in °C, or s for --stop time")
        ->check(stop_at_value)
        ->type_name("ms|NUMBER")
        ->capture_default_str();
    command.add_option("--max-steps", options.max_steps,
                       "Give up when the stop condition is not met after N steps (default " +
                           std::to_string(StepLimit::default_bound) + ")")
        ->check(step_count)
        ->type_name("N");
}

RunSettings settings_from(const RunOptions& o) {
    RunSettings settings;
    settings.stop_quantity = o.stop == "surface" ? StopQuantity::surface_temperature
                             : o.stop == "time"  ? StopQuantity::cooling_time
                                                 : StopQuantity::centerline_temperature;
    if (o.stop_at == "ms") {
        if (settings.stop_quantity == StopQuantity::cooling_time) {
            throw CLI::ValidationError("--stop-at", "--stop time needs a time in seconds, not ms");
        }
        settings.stop_source = StopSource::ms_temperature;
    } else {
        settings.stop_source = StopSource::certain_temperature;
        settings.stop_field = *parse_decimal(o.stop_at);
    }
    settings.radius = *parse_decimal(o.radius);
    settings.heating_temp = *parse_decimal(o.heating);
    settings.quench_temp = *parse_decimal(o.quench_temp);
    settings.geometry = o.geometry == "plate" ? Geometry::plate : Geometry::cylinder;
    return settings;
}

void refuse_same_files(const std::vector<NamedFile>& outputs, const std::vector<NamedFile>& inputs) {
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const NamedFile& out = outputs[i];
        if (out.name.empty()) continue;
        for (const NamedFile& in : inputs) {
            if (!in.name.empty() && cli::same_file(out.name, in.name)) {
                throw UsageError(out.option + " and " + in.option + " name the same file: " + out.name);
            }
        }
        for (std::size_t j = 0; j < i; ++j) {
            if (!outputs[j].name.empty() && cli::same_file(outputs[j].name, out.name)) {
                throw UsageError(outputs[j].option + " and " + out.option + " name the same file: " + outputs[j].name);
            }
        }
    }
}

std::vector<NamedFile> grade_inputs(const std::string& option, const std::string& grade) {
    if (grade.empty()) return {};
    return {{option, grade}, {"the thermal side file of " + option, thermal_file_for(grade)}};
}

std::string shortest_text(double value) {
    char buffer[32];
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

void print_line(std::string message) {
    for (char& c : message) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    std::cerr << "varkon-cli: " << message << '\n';
}

void print_warnings(const ReadWarnings& warnings) {
    for (const std::string& warning : warnings) print_line("warning: " + warning);
}

std::string cannot_write_stdout(int error) {
    return "cannot write to standard output: " + (error == EBADF ? std::string("it is closed")
                                                  : error != 0   ? std::generic_category().message(error)
                                                                 : std::string("write error"));
}

void emit(const std::string& text) {
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
        throw std::runtime_error(cannot_write_stdout(errno));
    }
}

std::unique_ptr<SimulationState> open_run_case(const RunOptions& o, const RunSettings& settings) {
    auto state = std::make_unique<SimulationState>();
    init_state(*state);
    print_warnings(open_grade(*state, o.grade));
    print_warnings(open_quenchant(*state, o.quenchant));
    if (const auto warning = heating_warning(*state, settings)) print_line("warning: " + *warning);
    return state;
}

}  // namespace varkon::cli
