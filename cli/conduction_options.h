#pragma once
// The conduction a run uses (--conduction specified|refined, --nodes,
// --latent-heat) and the temperature trace (--trace, --trace-every), shared
// by the commands that run bars, and the refined `run`.

#include <memory>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "cli/command.h"
#include "model/choice_names.h"
#include "model/refined_conduction.h"
#include "model/trace.h"

namespace varkon::cli {

struct ConductionOptions {
    std::string conduction = conduction_name(Conduction::specified);
    std::string nodes = "21";
    std::string latent_heat = "on";
    std::string trace;  // empty: not given
    std::string trace_every = "0.5";
    std::string timed_quenchant;  // .sct; empty: the .scm curve
    bool refined() const { return conduction_named(conduction) == Conduction::refined; }
};

void add_conduction_options(CLI::App& command, ConductionOptions& options);
void add_trace_options(CLI::App& command, ConductionOptions& options);
// --timed-quenchant FILE.sct (the refined `run`).
void add_timed_quenchant_option(CLI::App& command, ConductionOptions& options);

// After parsing (UsageError): --nodes other than 21 and --latent-heat off need
// --conduction refined; at another node count than 21 the result file and the
// history CSV, whose formats hold 21 nodes, are refused; `specified_only`
// names outputs the refined run does not make; --trace needs a file;
// --timed-quenchant needs --conduction refined and no --result (whose format
// holds the .scm curve). The command refuses outputs over inputs itself, with
// all its files at once (refuse_same_files).
void check_conduction_options(const ConductionOptions& o, const std::vector<NamedFile>& outputs,
                              const std::vector<std::string>& specified_only);

// "Conduction: specified, 21 nodes" and so on, for the summary.
std::string conduction_line(const ConductionOptions& o, const std::string& properties_source);

// The trace of a specified run, fed from RunCallbacks::on_step; does nothing
// without --trace.
class SpecifiedTrace {
public:
    SpecifiedTrace(const ConductionOptions& o, const RunSettings& settings);
    void add(const SimulationState& s);
    void write(const RunOptions& run) const;

private:
    const ConductionOptions& options_;
    std::unique_ptr<TemperatureTrace> trace_;
};

// The run refuses a temperature stop it can never reach in words of the
// model; on the command line, say which options make it so.
void refine_stop_refusal(const RunOptions& o, const RunSettings& settings, const SimulationState& s,
                         const RunError& e);

// `run` with --conduction refined.
int run_refined_command(const RunOptions& o, const ConductionOptions& c, bool no_hardness, bool json,
                        const std::string& result, const std::string& csv, const RunSettings& settings);

}  // namespace varkon::cli
