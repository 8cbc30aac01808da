#pragma once
// A quenchant whose coefficient depends on the surface temperature and on the
// time since immersion. A coefficient of the surface temperature alone gives
// every part the same boiling stages at the same temperatures; a polymer
// solution keeps its vapour film for a time that the surface temperature
// does not tell (the film collapses as the wetting front passes), and an
// inverse evaluation of a cooling curve gives the coefficient against time
// (as the IFHTSE liquid quenchant database does, Felde 2016). A table over
// both holds either: one time column is a coefficient of the temperature, one
// temperature row a coefficient of the time.

#include <string>
#include <vector>

namespace varkon {

struct TimedQuenchant {
    std::vector<double> times;  // s since immersion, ascending
    std::vector<double> temps;  // surface temperatures, °C, ascending
    // W/(m²·K); htc[j * times.size() + i] at temps[j] and times[i].
    std::vector<double> htc;
    std::string source;  // where the table comes from, for every output

    // Bilinear between the points of the table; beyond its first or last
    // time or temperature the edge value holds.
    double at(double surface_temp, double time) const;
    // The largest value at() takes at temperatures from low to high and at
    // `time` or later.
    double largest_from(double low, double high, double time) const;
};

// Refuses (RunError) a table without a time or a temperature, times or
// temperatures that are not finite and strictly ascending, a first time
// below 0, a coefficient count that is not times × temperatures, and a
// coefficient that is not a finite number of at least 0.
void check_timed_quenchant(const TimedQuenchant& q);

}  // namespace varkon
