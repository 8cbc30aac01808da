#pragma once
// Figures an engineer reads off a cooling curve, for every node, computed from
// every step of a run (not from the stored snapshots). Fed through
// RunCallbacks::on_step; a threshold crossed inside a step is placed by linear
// interpolation between the step's two ends.

#include <array>
#include <optional>

#include "model/core/glob_var.h"

namespace varkon {

struct NodeCoolingMetrics {
    // Each is empty ("not reached") when the node never cooled through its
    // threshold; a threshold the node starts below is never reached.
    std::optional<double> t8_5;      // s from 800 °C to 500 °C
    std::optional<double> t_500;     // s from the start of the quench to 500 °C
    std::optional<double> rate_700;  // K/s, cooling rate in the step through 700 °C
    std::optional<double> t_ms;      // s from the start of the quench to Ms
    double t_min = 0;                // °C, the lowest temperature reached
};
using CoolingMetricsTable = std::array<NodeCoolingMetrics, node_count>;

// Where one temperature threshold is first crossed downwards on a piecewise
// linear curve fed point by point.
class ThresholdCrossing {
public:
    explicit ThresholdCrossing(double threshold = 0) : threshold_(threshold) {}
    // The curve's first point. A start at the threshold crosses it at once.
    void start(double time, double temp);
    // The next point of the curve.
    void next(double time, double temp);
    std::optional<double> time() const { return time_; }
    std::optional<double> rate() const { return rate_; }  // K/s in the segment that crossed

private:
    double threshold_;
    double last_time_ = 0, last_temp_ = 0;
    bool above_ = false;  // the curve started at or above the threshold and has not crossed yet
    std::optional<double> time_, rate_;
};

class CoolingMetrics {
public:
    // Every node starts at `start_temp` at time 0; `ms_temp` is the run's Ms.
    CoolingMetrics(double start_temp, double ms_temp);
    // One point per node: node_temp at sim_time, as a step leaves them.
    void add_step(const SimulationState& s);
    CoolingMetricsTable result() const;

private:
    struct NodeTrack {
        ThresholdCrossing at_800{800}, at_700{700}, at_500{500}, at_ms;
        double lowest = 0;
    };
    std::array<NodeTrack, node_count> nodes_;
};

}  // namespace varkon
