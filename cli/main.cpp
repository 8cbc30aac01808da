// varkon-cli: quench runs and steel grades from the command line, with the
// same steps the window takes. Exit status 0 on success, 1 for a file or run
// error, 2 for a usage error; every error is one line on stderr.

#include <unistd.h>

#include <charconv>
#include <cmath>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <CLI/CLI.hpp>

#include "progress.h"
#include "quench_run.h"
#include "report.h"
#include "open_case.h"
#include "vk_file.h"

namespace {

using namespace varkon;

// A decimal number as a user types it; nan and inf are not numbers here.
std::optional<double> parse_number(std::string_view text) {
    // from_chars takes no leading "+"; accept one, but not "+-5".
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') return std::nullopt;
    }
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

const CLI::Validator finite_number(
    [](std::string& text) { return parse_number(text) ? std::string() : "'" + text + "' is not a finite number"; },
    "");

const CLI::Validator positive_number(
    [](std::string& text) {
        const auto v = parse_number(text);
        return v && *v > 0 ? std::string() : "'" + text + "' is not a number above zero";
    },
    "");

const CLI::Validator stop_at_value(
    [](std::string& text) {
        return text == "ms" || parse_number(text) ? std::string() : "'" + text + "' is neither ms nor a number";
    },
    "");

const CLI::Validator step_count(
    [](std::string& text) {
        long n = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
        return ec == std::errc() && end == text.data() + text.size() && n > 0
                   ? std::string()
                   : "'" + text + "' is not a whole number above zero";
    },
    "");

struct RunOptions {
    std::string grade, quenchant;
    double radius = 20, heating = 850, quench_temp = 20;
    std::string geometry = "cylinder", stop = "centerline", stop_at = "ms";
    bool no_hardness = false, json = false;
    std::string result, csv;
    std::optional<long> max_steps;
};

struct GradeOptions {
    std::string file, save;
};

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
        settings.stop_field = *parse_number(o.stop_at);
    }
    settings.radius = o.radius;
    settings.heating_temp = o.heating;
    settings.quench_temp = o.quench_temp;
    settings.geometry = o.geometry == "plate" ? Geometry::plate : Geometry::cylinder;
    return settings;
}

// The shortest text that reads back as `value`, as a user would type it.
std::string shortest_text(double value) {
    char buffer[32];
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

// The run refuses a temperature stop it can never reach in words of the
// model; on the command line, say which options make it so.
void refine_stop_refusal(const RunOptions& o, const RunSettings& settings, const SimulationState& s,
                         const RunError& e) {
    if (settings.stop_quantity == StopQuantity::cooling_time) return;
    const bool at_ms = settings.stop_source == StopSource::ms_temperature;
    const double stop_value = at_ms ? s.ms_temp : settings.stop_field;
    if (stop_value > settings.quench_temp) return;
    const std::string stop = at_ms ? "--stop-at ms (the grade's Ms, " + shortest_text(s.ms_temp) + " °C)"
                                   : "--stop-at " + o.stop_at;
    throw RunError(stop + " is not above --quench-temp " + shortest_text(settings.quench_temp) + ": " + e.what());
}

int run_command(const RunOptions& o, const RunSettings& settings) {
    const auto state = std::make_unique<SimulationState>();
    SimulationState& s = *state;
    init_state(s);
    open_grade(s, o.grade);
    open_quenchant(s, o.quenchant);

    cli::ProgressBar bar(isatty(STDERR_FILENO) != 0);
    long steps_done = 0;
    RunCallbacks callbacks;
    callbacks.on_gauge = [&](int gauge) { bar.update(gauge, ++steps_done); };
    if (o.max_steps) callbacks.cancel_requested = [&] { return steps_done >= *o.max_steps; };
    RunOutcome outcome;
    try {
        outcome = run_quench(s, settings, callbacks);
    } catch (const RunError& e) {
        refine_stop_refusal(o, settings, s, e);
        throw;
    }
    bar.finish();
    if (outcome.cancelled) {
        throw RunError("--max-steps: the stop condition was not met within " + std::to_string(*o.max_steps) +
                       " steps");
    }

    cli::RunReport report;
    report.steps = outcome.steps;
    report.end_temp = s.node_temp;
    if (!o.no_hardness) report.hardness_computed = hardness_step(s);

    if (!o.result.empty()) write_result_file(o.result, s);
    if (!o.csv.empty()) cli::write_history_csv(o.csv, s);
    if (o.json) {
        cli::print_json(std::cout, s, report);
    } else {
        cli::print_summary(std::cout, s, report);
    }
    return 0;
}

int grade_command(const GradeOptions& o) {
    const auto state = std::make_unique<SimulationState>();
    init_state(*state);
    open_grade(*state, o.file);
    if (!o.save.empty()) write_grade_file(o.save, 1, 150, state->grade_data);
    std::cout << "Steel grade: " << o.file << "\n\n";
    cli::print_grade(std::cout, *state);
    return 0;
}

// One line, whatever the message holds.
void print_error(std::string message) {
    for (char& c : message) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    std::cerr << "varkon-cli: " << message << '\n';
}

int run_app(int argc, char** argv) {
    CLI::App app{"Quench simulation of a long steel bar: runs and steel grades from the command line.",
                 "varkon-cli"};
    app.set_version_flag("--version", "varkon-cli " VARKON_VERSION);
    app.require_subcommand(1);

    RunOptions run;
    CLI::App* run_cmd = app.add_subcommand("run", "Quench a bar and print the temperatures, phases and hardness");
    run_cmd->add_option("--grade", run.grade, "Steel grade file (.gam)")->required()->type_name("FILE");
    run_cmd->add_option("--quenchant", run.quenchant, "Quenchant file (.scm)")->required()->type_name("FILE");
    run_cmd->add_option("--radius", run.radius, "Radius (half-thickness of a plate) in mm")
        ->check(positive_number)
        ->type_name("MM")
        ->capture_default_str();
    run_cmd->add_option("--heating", run.heating, "Heating temperature in °C")
        ->check(finite_number)
        ->type_name("C")
        ->capture_default_str();
    run_cmd->add_option("--quench-temp", run.quench_temp, "Quenchant temperature in °C")
        ->check(finite_number)
        ->type_name("C")
        ->capture_default_str();
    run_cmd->add_option("--geometry", run.geometry, "Shape of the cross-section")
        ->check(CLI::IsMember({"cylinder", "plate"}))
        ->capture_default_str();
    run_cmd->add_option("--stop", run.stop, "What stops the run: a temperature of the centreline or surface, or time")
        ->check(CLI::IsMember({"centerline", "surface", "time"}))
        ->capture_default_str();
    run_cmd->add_option("--stop-at", run.stop_at, "Stop value: ms (the grade's Ms), a temperature in °C, or s for --stop time")
        ->check(stop_at_value)
        ->type_name("ms|NUMBER")
        ->capture_default_str();
    run_cmd->add_flag("--no-hardness", run.no_hardness, "Leave out the cool-down and hardness step");
    run_cmd->add_option("--result", run.result, "Write the result file")->type_name("FILE");
    run_cmd->add_option("--csv", run.csv, "Write every stored snapshot as CSV")->type_name("FILE");
    run_cmd->add_flag("--json", run.json, "Print one JSON object instead of the summary");
    run_cmd->add_option("--max-steps", run.max_steps, "Give up when the stop condition is not met after N steps")
        ->check(step_count)
        ->type_name("N");

    GradeOptions grade;
    CLI::App* grade_cmd = app.add_subcommand("grade", "Show a steel grade as the window opens it");
    grade_cmd->add_option("GRADE", grade.file, "Steel grade file (.gam)")->required()->type_name("FILE");
    grade_cmd->add_option("--save", grade.save, "Write the grade back to a file")->type_name("OUT");

    RunSettings settings;
    try {
        app.parse(argc, argv);
        if (run_cmd->parsed()) settings = settings_from(run);
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == 0) return app.exit(e);  // --help, --version
        // CLI11 reports a mistyped command or option before any command as a missing one.
        if (!run_cmd->parsed() && !grade_cmd->parsed() && argc > 1) {
            print_error(std::string("unknown command or option '") + argv[1] + "': the commands are run and grade");
        } else {
            print_error(e.what());
        }
        return 2;
    }
    return run_cmd->parsed() ? run_command(run, settings) : grade_command(grade);
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run_app(argc, argv);
    } catch (const std::exception& e) {  // file and run errors name their file, line or option
        print_error(e.what());
    }
    return 1;
}
