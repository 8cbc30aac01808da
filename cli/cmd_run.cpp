#include <unistd.h>

#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "cli/case_conduction.h"
#include "cli/checks.h"
#include "cli/command.h"
#include "cli/conduction_options.h"
#include "cli/figures_report.h"
#include "files/open_case.h"
#include "cli/progress.h"
#include "model/quench_run.h"
#include "model/quench_study.h"
#include "cli/report.h"
#include "files/safe_file.h"
#include "files/grade_file.h"
#include "files/result_file.h"

namespace varkon::cli {
namespace {

// What `run` adds to the options of a run.
struct RunOutputs {
    bool no_hardness = false, json = false;
    std::string result, csv;  // empty: not given
    std::string limit_hrc, figures;  // empty: not given
};

struct GradeOptions {
    std::string file, save;
};

// Every file `run` reads or writes, in one place: no output may replace an
// input or another output.
void check_run_files(const RunOptions& o, const RunOutputs& out, const ConductionOptions& conduction) {
    const bool csv_to_stdout = out.csv == standard_output;
    if (csv_to_stdout && out.json) {
        throw UsageError("--csv - and --json both print to standard output: write one of them to a file");
    }
    std::vector<NamedFile> inputs = grade_inputs("--grade", o.grade);
    inputs.push_back({"--quenchant", o.quenchant});
    inputs.push_back({"--timed-quenchant", conduction.timed_quenchant});
    refuse_same_files({{"--result", out.result}, {"--csv", csv_to_stdout ? std::string() : out.csv},
                       {"--figures", out.figures}, {"--trace", conduction.trace}},
                      inputs);
}

int run_command(const RunOptions& o, const RunOutputs& out, const RunSettings& settings,
                const ConductionOptions& conduction) {
    const StepLimit limit(o.max_steps.empty() ? std::nullopt : parse_whole(o.max_steps));
    const auto state = open_run_case(o, settings);
    SimulationState& s = *state;

    ProgressBar bar(isatty(STDERR_FILENO) != 0);
    long steps_done = 0;
    RunCallbacks callbacks;
    callbacks.on_gauge = [&](int gauge) { bar.update(gauge, ++steps_done); };
    callbacks.cancel_requested = [&] { return limit.reached(steps_done); };
    StudyRecorder recorder(s, settings);
    SpecifiedTrace trace(conduction, settings);
    callbacks.on_step = [&](const SimulationState& step) {
        recorder.add_step(step);
        trace.add(step);
    };
    RunOutcome outcome;
    try {
        outcome = run_quench(s, settings, callbacks);
    } catch (const RunError& e) {
        refine_stop_refusal(o, settings, s, e);
        throw;
    }
    bar.finish();
    if (outcome.cancelled) throw RunError(limit.message());

    RunReport report;
    report.steps = outcome.steps;
    report.end_temp = s.node_temp;
    if (!out.no_hardness) hardness_step(s);
    RunFigures figures{recorder.metrics(), std::nullopt, ideal_critical_diameter(s.composition),
                       single_run_inputs(o, settings, conduction, nullptr, limit.bound())};
    figures.inputs.settings.hardness = !out.no_hardness;
    figures.inputs.stop_value = s.stop_value;
    if (hardness_computed(s)) {
        figures.hardening = hardening_figures(s, out.limit_hrc.empty() ? std::nullopt : parse_decimal(out.limit_hrc));
    }
    report.figures = &figures;
    if (!out.figures.empty()) write_file_safely(out.figures, figures_csv(s, figures));

    trace.write(o);
    if (!out.result.empty()) write_result_file(out.result, s);
    // CSV on standard output stands alone there, so that it can be piped on.
    if (out.csv == standard_output) {
        emit(history_csv(s));
        return 0;
    }
    if (!out.csv.empty()) write_file_safely(out.csv, history_csv(s));
    std::ostringstream text;
    if (out.json) {
        print_json(text, s, report);
        emit(text.str());
        return 0;
    }
    print_summary(text, s, report);
    text << conduction_line(conduction, "") << '\n';
    emit(text.str());
    return 0;
}

int grade_command(const GradeOptions& o) {
    const auto state = std::make_unique<SimulationState>();
    init_state(*state);
    print_warnings(open_grade(*state, o.file));
    if (!o.save.empty()) write_grade_file(o.save, 1, 150, state->grade_data);
    std::ostringstream out;
    out << "Steel grade: " << o.file << "\n\n";
    print_grade(out, *state);
    emit(out.str());
    return 0;
}

}  // namespace

void add_run_command(CLI::App& app, Commands& commands) {
    auto options = std::make_shared<RunOptions>();
    auto outputs = std::make_shared<RunOutputs>();
    auto settings = std::make_shared<RunSettings>();
    auto exact_math = std::make_shared<bool>(false);
    CLI::App* command = app.add_subcommand("run", "Quench a bar and print the temperatures, phases and hardness");
    add_run_options(*command, *options);
    auto conduction = std::make_shared<ConductionOptions>();
    add_conduction_options(*command, *conduction);
    add_trace_options(*command, *conduction);
    add_timed_quenchant_option(*command, *conduction);
    command->add_flag("--exact-math", *exact_math,
                      "Scalar exp and log in the transformation law: slower, bit for bit the results of the per-node law");
    command->add_flag("--no-hardness", outputs->no_hardness, "Leave out the cool-down and hardness step");
    command->add_option("--result", outputs->result, "Write the result file")->check(file_name)->type_name("FILE");
    command->add_option("--csv", outputs->csv,
                        "Write every stored snapshot as CSV (-: to standard output, instead of the summary)")
        ->check(file_name)
        ->type_name("FILE");
    command->add_flag("--json", outputs->json, "Print one JSON object instead of the summary");
    command->add_option("--limit-hrc", outputs->limit_hrc,
                        "Limit hardness of the hardening depth in HRC (default 80 % of the surface hardness)")
        ->check(finite_number)
        ->type_name("HRC");
    command->add_option("--figures", outputs->figures,
                        "Write the cooling metrics, depths and hardening figures as CSV, with the inputs")
        ->check(file_name)
        ->type_name("FILE");
    commands.push_back({command,
                        [=] {
                            *settings = settings_from(*options);
                            settings->exact_math = *exact_math;
                            check_run_files(*options, *outputs, *conduction);
                            std::vector<std::string> specified_only;
                            if (!outputs->figures.empty()) specified_only.emplace_back("--figures");
                            if (!outputs->limit_hrc.empty()) specified_only.emplace_back("--limit-hrc");
                            check_conduction_options(*conduction, {{"--result", outputs->result}, {"--csv", outputs->csv}},
                                                     specified_only);
                        },
                        [=] {
                            if (conduction->refined()) {
                                return run_refined_command(*options, *conduction, outputs->no_hardness, outputs->json,
                                                           outputs->result, outputs->csv, *settings);
                            }
                            return run_command(*options, *outputs, *settings, *conduction);
                        }});
}

void add_grade_command(CLI::App& app, Commands& commands) {
    auto options = std::make_shared<GradeOptions>();
    CLI::App* command = app.add_subcommand("grade", "Show a steel grade as the window opens it");
    command->add_option("GRADE", options->file, "Steel grade file (.gam)")
        ->required()
        ->check(file_name)
        ->type_name("FILE");
    command->add_option("--save", options->save, "Write the grade back to a file")->check(file_name)->type_name("OUT");
    commands.push_back({command, [=] { refuse_same_files({{"--save", options->save}}, {{"GRADE", options->file}}); },
                        [=] { return grade_command(*options); }});
}

}  // namespace varkon::cli
