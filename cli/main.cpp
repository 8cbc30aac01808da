// varkon-cli: quench runs and steel grades from the command line, with the
// same steps the window takes. Exit status 0 on success, 1 for a file or run
// error (a failed write to standard output included), 2 for a usage error;
// every error is one line on stderr, after any warnings, one line each.

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <CLI/CLI.hpp>

#include "checks.h"
#include "open_case.h"
#include "progress.h"
#include "quench_run.h"
#include "report.h"
#include "safe_file.h"
#include "vk_file.h"

namespace {

using namespace varkon;
using cli::parse_decimal;

// A mistake in the command line found after parsing: exit 2, as for CLI11's own.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// As --csv, standard output instead of a file.
constexpr std::string_view standard_output = "-";

// Numbers are taken as text and read by one decimal reader: CLI11 would read
// "010" as octal and hexadecimal where a user means decimal.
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
        const auto n = cli::parse_whole(text);
        return n && *n > 0 ? std::string() : "'" + text + "' is not a whole number above zero";
    },
    "");

// An empty name would otherwise read as "not given" and be passed over in silence.
const CLI::Validator file_name(
    [](std::string& text) { return text.empty() ? std::string("the file name is empty") : std::string(); }, "");

struct RunOptions {
    std::string grade, quenchant;
    std::string radius = "20", heating = "850", quench_temp = "20";
    std::string geometry = "cylinder", stop = "centerline", stop_at = "ms";
    bool no_hardness = false, json = false;
    std::string result, csv, max_steps;  // empty: not given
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
        settings.stop_field = *parse_decimal(o.stop_at);
    }
    settings.radius = *parse_decimal(o.radius);
    settings.heating_temp = *parse_decimal(o.heating);
    settings.quench_temp = *parse_decimal(o.quench_temp);
    settings.geometry = o.geometry == "plate" ? Geometry::plate : Geometry::cylinder;
    return settings;
}

struct NamedFile {
    std::string option;
    std::string name;  // empty: not given
};

// An output that names an input would replace it before or while it is read,
// and two outputs naming one file would leave only the later.
void refuse_same_files(const std::vector<NamedFile>& outputs, const std::vector<NamedFile>& inputs) {
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const NamedFile& out = outputs[i];
        if (out.name.empty()) continue;
        for (const NamedFile& in : inputs) {
            if (cli::same_file(out.name, in.name)) {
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

void check_run_files(const RunOptions& o) {
    const bool csv_to_stdout = o.csv == standard_output;
    if (csv_to_stdout && o.json) {
        throw UsageError("--csv - and --json both print to standard output: write one of them to a file");
    }
    refuse_same_files({{"--result", o.result}, {"--csv", csv_to_stdout ? std::string() : o.csv}},
                      {{"--grade", o.grade}, {"--quenchant", o.quenchant}});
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
    if (std::string_view(e.what()) != unreachable_stop_message) return;
    const bool at_ms = settings.stop_source == StopSource::ms_temperature;
    const std::string stop = at_ms ? "--stop-at ms (the grade's Ms, " + shortest_text(s.ms_temp) + " °C)"
                                   : "--stop-at " + o.stop_at;
    throw RunError(stop + " is not above --quench-temp " + shortest_text(settings.quench_temp) + ": " + e.what());
}

// One line, whatever the message holds.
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

// Writes `text` to standard output at once, so that a full disk or a closed
// stream fails this command instead of vanishing at exit.
void emit(const std::string& text) {
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
        throw std::runtime_error(cannot_write_stdout(errno));
    }
}

int run_command(const RunOptions& o, const RunSettings& settings) {
    const cli::StepLimit limit(o.max_steps.empty() ? std::nullopt : cli::parse_whole(o.max_steps));
    const auto state = std::make_unique<SimulationState>();
    SimulationState& s = *state;
    init_state(s);
    print_warnings(open_grade(s, o.grade));
    print_warnings(open_quenchant(s, o.quenchant));
    if (const auto warning = heating_warning(s, settings)) print_line("warning: " + *warning);

    cli::ProgressBar bar(isatty(STDERR_FILENO) != 0);
    long steps_done = 0;
    RunCallbacks callbacks;
    callbacks.on_gauge = [&](int gauge) { bar.update(gauge, ++steps_done); };
    callbacks.cancel_requested = [&] { return limit.reached(steps_done); };
    RunOutcome outcome;
    try {
        outcome = run_quench(s, settings, callbacks);
    } catch (const RunError& e) {
        refine_stop_refusal(o, settings, s, e);
        throw;
    }
    bar.finish();
    if (outcome.cancelled) throw RunError(limit.message());

    cli::RunReport report;
    report.steps = outcome.steps;
    report.end_temp = s.node_temp;
    if (!o.no_hardness) report.hardness_computed = hardness_step(s);

    if (!o.result.empty()) write_result_file(o.result, s);
    // CSV on standard output stands alone there, so that it can be piped on.
    if (o.csv == standard_output) {
        emit(cli::history_csv(s));
        return 0;
    }
    if (!o.csv.empty()) write_file_safely(o.csv, cli::history_csv(s));
    std::ostringstream out;
    if (o.json) {
        cli::print_json(out, s, report);
    } else {
        cli::print_summary(out, s, report);
    }
    emit(out.str());
    return 0;
}

int grade_command(const GradeOptions& o) {
    const auto state = std::make_unique<SimulationState>();
    init_state(*state);
    print_warnings(open_grade(*state, o.file));
    if (!o.save.empty()) write_grade_file(o.save, 1, 150, state->grade_data);
    std::ostringstream out;
    out << "Steel grade: " << o.file << "\n\n";
    cli::print_grade(out, *state);
    emit(out.str());
    return 0;
}

int run_app(int argc, char** argv) {
    CLI::App app{"Quench simulation of a long steel bar: runs and steel grades from the command line.",
                 "varkon-cli"};
    app.set_version_flag("--version", "varkon-cli " VARKON_VERSION);
    app.require_subcommand(1);

    RunOptions run;
    CLI::App* run_cmd = app.add_subcommand("run", "Quench a bar and print the temperatures, phases and hardness");
    run_cmd->add_option("--grade", run.grade, "Steel grade file (.gam)")->required()->check(file_name)->type_name("FILE");
    run_cmd->add_option("--quenchant", run.quenchant, "Quenchant file (.scm)")
        ->required()
        ->check(file_name)
        ->type_name("FILE");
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
    run_cmd->add_option("--result", run.result, "Write the result file")->check(file_name)->type_name("FILE");
    run_cmd->add_option("--csv", run.csv, "Write every stored snapshot as CSV (-: to standard output, instead of the summary)")
        ->check(file_name)
        ->type_name("FILE");
    run_cmd->add_flag("--json", run.json, "Print one JSON object instead of the summary");
    run_cmd->add_option("--max-steps", run.max_steps,
                        "Give up when the stop condition is not met after N steps (default " +
                            std::to_string(cli::StepLimit::default_bound) + ")")
        ->check(step_count)
        ->type_name("N");

    GradeOptions grade;
    CLI::App* grade_cmd = app.add_subcommand("grade", "Show a steel grade as the window opens it");
    grade_cmd->add_option("GRADE", grade.file, "Steel grade file (.gam)")->required()->check(file_name)->type_name("FILE");
    grade_cmd->add_option("--save", grade.save, "Write the grade back to a file")->check(file_name)->type_name("OUT");

    RunSettings settings;
    try {
        app.parse(argc, argv);
        if (run_cmd->parsed()) {
            settings = settings_from(run);
            check_run_files(run);
        } else {
            refuse_same_files({{"--save", grade.save}}, {{"GRADE", grade.file}});
        }
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == 0) return app.exit(e);  // --help, --version
        // CLI11 reports a mistyped command or option before any command as a missing one.
        if (!run_cmd->parsed() && !grade_cmd->parsed() && argc > 1) {
            print_line(std::string("unknown command or option '") + argv[1] + "': the commands are run and grade");
        } else {
            print_line(e.what());
        }
        return 2;
    } catch (const UsageError& e) {
        print_line(e.what());
        return 2;
    }
    return run_cmd->parsed() ? run_command(run, settings) : grade_command(grade);
}

}  // namespace

int main(int argc, char** argv) {
    int status = 1;
    try {
        status = run_app(argc, argv);
    } catch (const std::exception& e) {  // file and run errors name their file, line or option
        print_line(e.what());
    }
    // --help and --version print through std::cout.
    errno = 0;
    std::cout.flush();
    const int error = errno;
    if (status == 0 && (!std::cout || std::ferror(stdout))) {
        print_line(cannot_write_stdout(error));
        status = 1;
    }
    return status;
}
