// The cooling metrics of every node from every step of a run, each threshold crossing placed within its step.

#include "model/readouts/cooling_metrics.h"

#include <algorithm>

namespace varkon {

void ThresholdCrossing::start(double time, double temp) {
    last_time_ = time;
    last_temp_ = temp;
    time_.reset();
    rate_.reset();
    above_ = temp > threshold_;
    if (temp == threshold_) time_ = time;
}

void ThresholdCrossing::next(double time, double temp) {
    if (above_ && temp <= threshold_) {
        const double drop = last_temp_ - temp;
        const double span = time - last_time_;
        time_ = last_time_ + span * (last_temp_ - threshold_) / drop;
        if (span > 0) rate_ = drop / span;
        above_ = false;
    }
    last_time_ = time;
    last_temp_ = temp;
}

CoolingMetrics::CoolingMetrics(double start_temp, double ms_temp) {
    for (NodeTrack& n : nodes_) {
        n.at_ms = ThresholdCrossing(ms_temp);
        for (ThresholdCrossing* c : {&n.at_800, &n.at_700, &n.at_500, &n.at_ms}) c->start(0, start_temp);
        n.lowest = start_temp;
    }
}

void CoolingMetrics::add_step(const SimulationState& s) {
    for (int i = 0; i < node_count; ++i) {
        NodeTrack& n = nodes_[static_cast<std::size_t>(i)];
        const double T = s.node_temp[i];
        for (ThresholdCrossing* c : {&n.at_800, &n.at_700, &n.at_500, &n.at_ms}) c->next(s.sim_time, T);
        n.lowest = std::min(n.lowest, T);
    }
}

CoolingMetricsTable CoolingMetrics::result() const {
    CoolingMetricsTable table;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const NodeTrack& n = nodes_[i];
        NodeCoolingMetrics& m = table[i];
        if (n.at_800.time() && n.at_500.time()) m.t8_5 = *n.at_500.time() - *n.at_800.time();
        m.t_500 = n.at_500.time();
        m.rate_700 = n.at_700.rate();
        m.t_ms = n.at_ms.time();
        m.t_min = n.lowest;
    }
    return table;
}

}  // namespace varkon
