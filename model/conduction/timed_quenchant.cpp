// The timed quenchant: the coefficient at a surface temperature and a time since immersion, and its checks.

#include "model/conduction/timed_quenchant.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "model/core/errors.h"
#include "model/core/number_text.h"

namespace varkon {

namespace {

// The interval of `axis` that holds x and the weight of its upper end,
// clamped to the ends.
std::pair<std::size_t, double> locate(const std::vector<double>& axis, double x) {
    if (axis.size() == 1 || !(x > axis.front())) return {0, 0.0};
    if (!(x < axis.back())) return {axis.size() - 2, 1.0};
    const auto upper = static_cast<std::size_t>(std::upper_bound(axis.begin(), axis.end(), x) - axis.begin());
    const std::size_t lower = upper - 1;
    return {lower, (x - axis[lower]) / (axis[upper] - axis[lower])};
}

void check_axis(const std::vector<double>& axis, const std::string& source, const char* what, const char* unit) {
    if (axis.empty()) throw RunError("Timed quenchant (" + source + "): the table has no " + what + ".");
    for (std::size_t k = 0; k < axis.size(); ++k) {
        if (!std::isfinite(axis[k])) {
            throw RunError("Timed quenchant (" + source + "): " + what + " " + std::to_string(k + 1) +
                           " is not a finite number.");
        }
        if (k > 0 && !(axis[k] > axis[k - 1])) {
            throw RunError("Timed quenchant (" + source + "): the " + what + " must ascend, but " +
                           short_text(axis[k]) + " " + unit + " follows " + short_text(axis[k - 1]) + " " + unit + ".");
        }
    }
}

}  // namespace

double TimedQuenchant::at(double surface_temp, double time) const {
    const auto [i, wt] = locate(times, time);
    const auto [j, wT] = locate(temps, surface_temp);
    const std::size_t columns = times.size();
    const auto value = [&](std::size_t row, std::size_t column) {
        return htc[std::min(row, temps.size() - 1) * columns + std::min(column, columns - 1)];
    };
    const double cold = value(j, i) + wt * (value(j, i + 1) - value(j, i));
    const double hot = value(j + 1, i) + wt * (value(j + 1, i + 1) - value(j + 1, i));
    return cold + wT * (hot - cold);
}

double TimedQuenchant::largest_from(double low, double high, double time) const {
    // Bilinear values lie between the table's values at the corners of their cell.
    const auto [column, weight] = locate(times, time);
    const std::size_t first_column = weight == 1.0 ? column + 1 : column;
    const auto [low_row, low_weight] = locate(temps, low);
    const auto [high_row, high_weight] = locate(temps, high);
    const std::size_t first_row = low_weight == 1.0 ? low_row + 1 : low_row;
    const std::size_t last_row = high_weight > 0 ? high_row + 1 : high_row;
    double largest = 0;
    for (std::size_t j = first_row; j <= std::min(last_row, temps.size() - 1); ++j) {
        for (std::size_t i = first_column; i < times.size(); ++i)
            largest = std::max(largest, htc[j * times.size() + i]);
    }
    return largest;
}

void check_timed_quenchant(const TimedQuenchant& q) {
    check_axis(q.times, q.source, "times", "s");
    check_axis(q.temps, q.source, "temperatures", "°C");
    if (q.times.front() < 0) {
        throw RunError("Timed quenchant (" + q.source + "): the first time (" + short_text(q.times.front()) +
                       " s) lies before the immersion.");
    }
    if (q.htc.size() != q.times.size() * q.temps.size()) {
        throw RunError("Timed quenchant (" + q.source + "): " + std::to_string(q.htc.size()) + " coefficients for " +
                       std::to_string(q.times.size()) + " times × " + std::to_string(q.temps.size()) +
                       " temperatures.");
    }
    for (const double h : q.htc) {
        if (!(std::isfinite(h) && h >= 0)) {
            throw RunError("Timed quenchant (" + q.source + "): a coefficient (" + short_text(h) +
                           " W/(m²·K)) must be a finite number of at least 0.");
        }
    }
}

}  // namespace varkon
