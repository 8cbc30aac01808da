// The conduction of both modes against measured cooling curves of a 25 mm
// cylinder of a steel that does not transform (tests/data/cooling/README.md):
// prints the table of docs/validation.md, writes one SVG figure per medium
// into the folder given as the first argument, and fails when the refined
// centre misses the measured one by more than 15 K RMS in water or oil (the
// figures reached are 12 and 11 K; the aim of 8 K is not met, see
// docs/validation.md), so that a fault in the conduction shows here.
//
// Timing: the clock of the data starts at the removal from the furnace. The
// immersion is estimated as the last sample before the mid-height
// thermocouple 1.5 mm below the surface first cools faster than 10 K/s (in
// air it cools at about 3 K/s); each mode is then aligned at the offset
// within ±1 s of that estimate, in 0.05 s steps, that gives the smallest
// centre RMS. The bar starts uniform at the measured centre temperature at
// the estimate (it has lost 15–20 K in air during the transfer).

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <span>
#include <stdexcept>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "model/Vk_calc.h"
#include "model/glob_var.h"
#include "model/quench_run.h"
#include "model/refined_conduction.h"
#include "files/vk_file.h"

namespace {

using namespace varkon;

struct Measured {
    std::vector<double> t, surface, centre;  // s from furnace removal, °C (mid height)
};

std::map<std::string, Measured> read_measured(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot open " + path);
    std::map<std::string, Measured> curves;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#' || line[0] == 'D') continue;
        std::vector<std::string> f;
        std::stringstream fields(line);
        for (std::string x; std::getline(fields, x, ',');) f.push_back(x);
        Measured& m = curves[f[2]];
        m.t.push_back(std::stod(f[3]));
        m.surface.push_back(std::stod(f[5]));
        m.centre.push_back(std::stod(f[6]));
    }
    return curves;
}

// The derived points (hot to cold) as the text of a .scm file (ascending), read by the program's own reader.
std::string quenchant_text(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot open " + path);
    std::vector<std::pair<double, double>> points;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#' || line[0] == 'T') continue;
        std::stringstream fields(line);
        std::string temp, htc;
        std::getline(fields, temp, ',');
        std::getline(fields, htc, ',');
        points.emplace_back(std::stod(temp), std::stod(htc));
    }
    std::sort(points.begin(), points.end());
    std::string text = std::to_string(points.size()) + "\n";
    for (const auto& [T, h] : points) text += std::to_string(T) + " " + std::to_string(h) + "\n";
    return text;
}

// A steel that does not transform in the time of the test: 1 % after 10⁶ s
// at every temperature, Ms below the quenchant (1.2 % C, 1 % Mn).
std::unique_ptr<SimulationState> bar_case(const std::string& quenchant_file) {
    auto s = std::make_unique<SimulationState>();
    init_state(*s);
    const double contents[10] = {1.2, 0.25, 1.0, 0.02, 0.02, 0, 0, 0, 0, 0};
    for (int e = 0; e < 10; ++e) s->composition[e + 1] = contents[e];
    for (int k = 0; k < 20; ++k) {
        s->grade_data[table_item(start_time_column, k)] = 1e6;
        s->grade_data[table_item(finish_time_column, k)] = 1e7;
        s->grade_data[table_item(product_hardness_column, k)] = 200;
    }
    calc_critical_temps(*s);
    ReadWarnings warnings;
    double largest = 0;
    parse_quenchant_text(quenchant_text(quenchant_file), quenchant_file, s->quench_htc, largest, warnings);
    return s;
}

struct Curve {
    std::vector<double> t, centre, near_surface;  // s from immersion, °C
};

double at(const std::vector<double>& t, const std::vector<double>& v, double time) {
    const auto it = std::lower_bound(t.begin(), t.end(), time);
    if (it == t.begin()) return v.front();
    if (it == t.end()) return v.back();
    const std::size_t j = static_cast<std::size_t>(it - t.begin());
    const double w = (time - t[j - 1]) / (t[j] - t[j - 1]);
    return v[j - 1] + w * (v[j] - v[j - 1]);
}

// Temperature 1.5 mm below the surface, linear between the two nodes around it.
double near_surface(std::span<const double> temps, double radius_mm) {
    const double position = (radius_mm - 1.5) / radius_mm * static_cast<double>(temps.size() - 1);
    const auto j = static_cast<std::size_t>(position);
    const double w = position - static_cast<double>(j);
    return temps[j] + w * (temps[j + 1] - temps[j]);
}

Curve run_mode(const SimulationState& inputs, Conduction mode, int nodes, double start_temp, double duration) {
    constexpr double radius = 12.5;
    RunSettings settings;
    settings.stop_quantity = StopQuantity::cooling_time;
    settings.stop_field = duration;
    settings.radius = radius;
    settings.heating_temp = start_temp;
    settings.quench_temp = 40;
    Curve c;
    const auto add = [&](double time, std::span<const double> temps) {
        c.t.push_back(time);
        c.centre.push_back(temps.front());
        c.near_surface.push_back(near_surface(temps, radius));
    };
    const std::vector<double> start(static_cast<std::size_t>(nodes), start_temp);
    add(0, start);
    if (mode == Conduction::specified) {
        auto s = std::make_unique<SimulationState>(inputs);
        RunCallbacks callbacks;
        callbacks.on_step = [&](const SimulationState& step) { add(step.sim_time, step.node_temp); };
        run_quench(*s, settings, callbacks);
    } else {
        RefinedOptions options;
        options.nodes = nodes;
        options.latent_heat = false;
        RefinedCallbacks callbacks;
        callbacks.on_step = [&](const RefinedStepView& v) { add(v.time, v.temperatures); };
        run_refined(inputs, settings, options, callbacks);
    }
    return c;
}

struct Fit {
    double offset = 0, centre_rms = 0, centre_max = 0, surface_rms = 0, surface_max = 0;
};

Fit align(const Measured& m, const Curve& c, double estimate) {
    Fit best;
    best.centre_rms = INFINITY;
    for (int k = -20; k <= 20; ++k) {
        Fit f;
        f.offset = estimate + 0.05 * k;
        double sum_c = 0, sum_s = 0;
        int n = 0;
        for (std::size_t j = 0; j < m.t.size(); ++j) {
            const double tau = m.t[j] - f.offset;
            if (tau < 0 || tau > c.t.back()) continue;
            const double dc = at(c.t, c.centre, tau) - m.centre[j];
            const double ds = at(c.t, c.near_surface, tau) - m.surface[j];
            sum_c += dc * dc;
            sum_s += ds * ds;
            f.centre_max = std::max(f.centre_max, std::abs(dc));
            f.surface_max = std::max(f.surface_max, std::abs(ds));
            ++n;
        }
        f.centre_rms = std::sqrt(sum_c / n);
        f.surface_rms = std::sqrt(sum_s / n);
        if (f.centre_rms < best.centre_rms) best = f;
    }
    return best;
}

double immersion_estimate(const Measured& m) {
    for (std::size_t j = 1; j < m.t.size(); ++j) {
        if ((m.surface[j - 1] - m.surface[j]) / (m.t[j] - m.t[j - 1]) > 10) return m.t[j - 1];
    }
    throw std::runtime_error("no immersion found");
}

std::string polyline(const std::vector<double>& t, const std::vector<double>& v, double shift, double t_max,
                     const std::string& style) {
    std::string points;
    for (std::size_t j = 0; j < t.size(); ++j) {
        const double time = t[j] + shift;
        if (time < 0 || time > t_max) continue;
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.1f,%.1f ", 60 + 600 * time / t_max, 400 - 360 * v[j] / 900);
        points += buffer;
    }
    return "<polyline fill=\"none\" " + style + " points=\"" + points + "\"/>\n";
}

void write_figure(const std::string& file, const std::string& title, const Measured& m, double t_max,
                  const std::vector<std::pair<Curve, Fit>>& runs) {
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"700\" height=\"450\" font-family=\"sans-serif\" "
                      "font-size=\"12\">\n<rect width=\"700\" height=\"450\" fill=\"white\"/>\n";
    svg += "<text x=\"60\" y=\"25\" font-size=\"14\">" + title + "</text>\n";
    for (int T = 0; T <= 900; T += 100) {
        const double y = 400 - 360.0 * T / 900;
        svg += "<line x1=\"60\" x2=\"660\" y1=\"" + std::to_string(y) + "\" y2=\"" + std::to_string(y) +
               "\" stroke=\"#ddd\"/><text x=\"25\" y=\"" + std::to_string(y + 4) + "\">" + std::to_string(T) + "</text>\n";
    }
    for (int k = 0; k <= 10; ++k) {
        const double x = 60 + 60.0 * k;
        svg += "<text x=\"" + std::to_string(x - 8) + "\" y=\"420\">" + std::to_string(static_cast<int>(t_max * k / 10)) +
               "</text>\n";
    }
    svg += "<text x=\"300\" y=\"440\">time since furnace removal [s]</text><text x=\"5\" y=\"30\">°C</text>\n";
    svg += polyline(m.t, m.centre, 0, t_max, "stroke=\"black\" stroke-width=\"2\"");
    svg += polyline(m.t, m.surface, 0, t_max, "stroke=\"gray\" stroke-width=\"2\"");
    const char* colours[] = {"#1f77b4", "#d62728"};
    for (std::size_t r = 0; r < runs.size(); ++r) {
        const auto& [c, fit] = runs[r];
        const std::string style = std::string("stroke=\"") + colours[r] + "\" stroke-dasharray=\"6,3\"";
        svg += polyline(c.t, c.centre, fit.offset, t_max, style);
        svg += polyline(c.t, c.near_surface, fit.offset, t_max, style);
    }
    svg += "<text x=\"420\" y=\"60\">measured centre (black), 1.5 mm (gray)</text>\n"
           "<text x=\"420\" y=\"78\" fill=\"#1f77b4\">specified, 21 nodes (dashed)</text>\n"
           "<text x=\"420\" y=\"96\" fill=\"#d62728\">refined, 21 nodes (dashed)</text>\n</svg>\n";
    std::ofstream(file) << svg;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string data = VARKON_COOLING_DIR;
    const std::string figures = argc > 1 ? argv[1] : ".";
    const auto measured = read_measured(data + "/cooling_curves_D25mm_hrnjica2022_measured.csv");
    struct Medium {
        const char* key;
        const char* name;
        const char* quenchant;
        double t_max;
        bool target;
    };
    const Medium media[] = {
        {"water_40C", "water", "quenchant_water_40C_D25mm_hrnjica2022_derived.csv", 60, true},
        {"Isorapid_277HM_oil_40C", "oil", "quenchant_Isorapid_277HM_oil_40C_D25mm_hrnjica2022_derived.csv", 120, true},
        {"Aquatensid_BW_5pct_40C", "polymer", "quenchant_Aquatensid_BW_5pct_40C_D25mm_hrnjica2022_derived.csv", 100,
         false},
    };
    bool ok = true;
    std::printf("| medium | mode | nodes | immersion [s] | centre RMS [K] | centre max [K] | 1.5 mm RMS [K] | 1.5 mm max [K] |\n"
                "|---|---|---|---|---|---|---|---|\n");
    for (const Medium& medium : media) {
        const Measured& m = measured.at(medium.key);
        const double estimate = immersion_estimate(m);
        const double start = at(m.t, m.centre, estimate);
        const auto inputs = bar_case(data + "/" + medium.quenchant);
        const double duration = m.t.back() - estimate + 1;
        std::vector<std::pair<Curve, Fit>> figure_runs;
        for (const auto& [mode, nodes] : std::vector<std::pair<Conduction, int>>{
                 {Conduction::specified, 21}, {Conduction::refined, 21}, {Conduction::refined, 81}}) {
            Curve c = run_mode(*inputs, mode, nodes, start, duration);
            const Fit f = align(m, c, estimate);
            std::printf("| %s | %s | %d | %.2f (estimate %.1f) | %.1f | %.1f | %.1f | %.1f |\n", medium.name,
                        conduction_name(mode), nodes, f.offset, estimate, f.centre_rms, f.centre_max, f.surface_rms,
                        f.surface_max);
            if (mode == Conduction::refined && nodes == 21 && medium.target && !(f.centre_rms <= 15)) ok = false;
            if (nodes == 21) figure_runs.emplace_back(std::move(c), f);
        }
        write_figure(figures + "/cooling_" + medium.name + ".svg",
                     std::string("25 mm cylinder, ") + medium.name + " at 40 °C", m, medium.t_max, figure_runs);
    }
    if (!ok) std::fprintf(stderr, "refined centre RMS above 15 K in water or oil\n");
    return ok ? 0 : 1;
}
