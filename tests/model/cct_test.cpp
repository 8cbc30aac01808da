// The continuous-cooling diagram against the kinetics worked out by hand:
// with one start and finish time in a band, additivity makes the fraction
// follow the isothermal law over the time spent in the band, so start and end
// temperatures and final fractions follow from the path alone.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "model/readouts/cct.h"
#include "model/core/errors.h"
#include "model_fixture.h"

namespace varkon {
namespace {

// C 0.4, Mn 2.0: Ms 320, Bs 542, transition band 542-562.8 °C, so the
// ferrite-pearlite and bainite bands do not overlap.
constexpr std::array<double, 10> manganese_steel = {0.4, 0, 2.0, 0, 0, 0, 0, 0, 0, 0};
constexpr double ms = 320;
constexpr double scale = 1.1;  // the kinetics' factor on tabulated times

std::unique_ptr<SimulationState> steel(double start, double finish, double hv) {
    auto s = test::make_state();
    test::set_composition(*s, manganese_steel);
    test::set_uniform_table(*s, start, finish, hv);
    return s;
}

// The transformation law as the kinetics write it: X = 1 − exp(−0.01·(t/ts)^n)
// with n = 6.127 / ln(tf/ts), so X(ts) = 1 − e^−0.01.
double exponent(double ts, double tf) { return 6.127 / std::log(tf / ts); }
double law_time(double X, double ts, double tf) { return ts * std::pow(-std::log(1 - X) / 0.01, 1 / exponent(ts, tf)); }
double law_fraction(double t, double ts, double tf) { return 1 - std::exp(-0.01 * std::pow(t / ts, exponent(ts, tf))); }
constexpr double one_percent = 0.01;
double vickers_to_hrc(double hv) { return -0.00013533 * hv * hv + 0.208 * hv - 20.8; }

CoolingPath at_rate(double rate) { return {CoolingPath::Kind::constant_rate, rate, 0, 20}; }

TEST(Cct, ConstantRateFerritePearliteFollowsTheIsothermalLawBelow725) {
    const auto s = steel(10, 100, 250);
    const CctPathResult r = cct_diagram(*s, 850, {at_rate(1)}).front();
    // At 1 K/s each second below 725 °C is one kelvin.
    ASSERT_TRUE(r.fp_start_temp);
    EXPECT_NEAR(*r.fp_start_temp, 725 - law_time(one_percent, 11, 110), 0.05);
    // The point freezes once 0.999 has formed, so its end (1 % short of the
    // final amount) lies between the law's 98.9 % and 99 %.
    ASSERT_TRUE(r.fp_end_temp);
    EXPECT_GE(*r.fp_end_temp, 725 - law_time(0.99, 11, 110) - 0.05);
    EXPECT_LE(*r.fp_end_temp, 725 - law_time(0.989, 11, 110) + 0.05);
    EXPECT_GE(r.ferrite_pearlite, 0.999);
    EXPECT_FALSE(r.bainite_start_temp);
    // The 0.1 % the frozen kinetics leave turns to martensite at 20 °C.
    const double martensite = (1 - r.ferrite_pearlite) * (1 - std::exp(-0.011 * (ms - 20)));
    EXPECT_NEAR(r.martensite, martensite, 1e-12);
    const double hm = 60 * std::sqrt(0.4) + 20;
    EXPECT_NEAR(r.hardness,
                vickers_to_hrc(250) * r.ferrite_pearlite + hm * martensite + 8 * (1 - r.ferrite_pearlite - martensite),
                1e-9);
}

TEST(Cct, NewtonianPathReachesOnePercentAfterTheTableTimeBelow725) {
    const auto s = steel(10, 100, 250);
    const double tau = 100;
    const CctPathResult r = cct_diagram(*s, 850, {{CoolingPath::Kind::newtonian, 0, tau, 20}}).front();
    const double t725 = tau * std::log((850.0 - 20) / (725 - 20));
    ASSERT_TRUE(r.fp_start_temp);
    EXPECT_NEAR(*r.fp_start_temp, 20 + 830 * std::exp(-(t725 + law_time(one_percent, 11, 110)) / tau), 0.5);
    EXPECT_NEAR(r.rate_700, 680 / tau, 1e-12);
}

TEST(Cct, BainiteBelowTheFastRowsAndMartensiteFromTheRest) {
    // Slow rows down to 550 °C, 10 s / 100 s from 525 °C: at 10 K/s all of
    // the bainite forms below 525 °C, 0.05 s for every half kelvin down to Ms.
    auto s = steel(10, 100, 250);
    for (int row = 0; row <= 7; ++row) {
        s->grade_data[table_item(start_time_column, row)] = 1e5;
        s->grade_data[table_item(finish_time_column, row)] = 1e6;
    }
    const CctPathResult r = cct_diagram(*s, 850, {at_rate(10)}).front();
    ASSERT_TRUE(r.bainite_start_temp);
    EXPECT_NEAR(*r.bainite_start_temp, 525 - 10 * law_time(one_percent, 11, 110), 0.1);
    const double time_in_band = 0.05 * ((525 - ms) / 0.5 + 1);  // every step that starts from 525 down to Ms
    const double bainite = law_fraction(time_in_band, 11, 110);
    EXPECT_NEAR(r.bainite, bainite, 2e-4);
    ASSERT_TRUE(r.bainite_end_temp);
    EXPECT_NEAR(*r.bainite_end_temp, 525 - 10 * law_time(bainite - 0.01, 11, 110), 0.2);
    EXPECT_LT(r.ferrite_pearlite, 1e-4);
    const double martensite = (1 - bainite) * (1 - std::exp(-0.011 * (ms - 20)));
    EXPECT_NEAR(r.martensite, martensite, 2e-4);
    const double hm = 60 * std::sqrt(0.4) + 20;
    EXPECT_NEAR(r.hardness, hm * martensite + vickers_to_hrc(250) * bainite + 8 * (1 - bainite - martensite), 0.02);
}

TEST(Cct, FastestPathOnlyMartensiteAndAusteniteSlowestNoMartensite) {
    const auto s = steel(10, 100, 250);
    const auto results = cct_diagram(*s, 850, {at_rate(1000), at_rate(0.1)});
    const CctPathResult &fast = results[0], &slow = results[1];
    EXPECT_LT(fast.ferrite_pearlite + fast.bainite, 1e-4);
    EXPECT_NEAR(fast.martensite, 1 - std::exp(-0.011 * (ms - 20)), 1e-4);
    EXPECT_FALSE(fast.fp_start_temp);
    EXPECT_FALSE(fast.bainite_start_temp);
    // Only the 0.1 % the frozen kinetics leave.
    EXPECT_LT(slow.martensite, 0.001);
    EXPECT_GE(slow.ferrite_pearlite + slow.bainite, 0.999);
}

TEST(Cct, HardnessFallsAsTheRateFalls) {
    // A table with a nose: fast near 600 °C, slow at both ends.
    auto s = steel(10, 100, 250);
    for (int row = 0; row < 20; ++row) {
        const double T = 725 - 25 * row;
        const double start = 2 * std::exp(std::pow((T - 600) / 80, 2));
        s->grade_data[table_item(start_time_column, row)] = start;
        s->grade_data[table_item(finish_time_column, row)] = 20 * start;
        s->grade_data[table_item(product_hardness_column, row)] = 200 + (725 - T) * 0.6;
    }
    std::vector<CoolingPath> paths;
    for (const double rate : default_cct_rates()) paths.push_back(at_rate(rate));
    const auto results = cct_diagram(*s, 850, paths);
    ASSERT_EQ(results.size(), 25u);
    for (std::size_t k = 1; k < results.size(); ++k) {
        EXPECT_LT(results[k].path.rate, results[k - 1].path.rate);
        EXPECT_LE(results[k].hardness, results[k - 1].hardness + 1e-9) << "rate " << results[k].path.rate;
    }
    EXPECT_GT(results.front().hardness, results.back().hardness + 20);
}

TEST(Cct, DefaultRatesAreLogSpacedFastestFirst) {
    const auto rates = default_cct_rates();
    ASSERT_EQ(rates.size(), 25u);
    EXPECT_EQ(rates.front(), 1000);
    EXPECT_EQ(rates.back(), 0.1);
    EXPECT_NEAR(rates[6], 100, 1e-9);  // four decades in 24 intervals: 6 per decade
    EXPECT_NEAR(rates[12], 10, 1e-9);
}

TEST(Cct, UnusablePathsAndTemperaturesAreRefused) {
    const auto s = steel(10, 100, 250);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* name;
        double heating;
        CoolingPath path;
    } cases[] = {
        {"zero rate", 850, at_rate(0)},
        {"NaN rate", 850, at_rate(nan)},
        {"infinite rate", 850, at_rate(std::numeric_limits<double>::infinity())},
        {"negative time constant", 850, {CoolingPath::Kind::newtonian, 0, -1, 20}},
        {"surroundings above heating", 850, {CoolingPath::Kind::newtonian, 0, 10, 900}},
        {"surroundings at the label temperature", 850, {CoolingPath::Kind::newtonian, 0, 10, 700}},
        {"rate below the slowest", 850, at_rate(cct_slowest_rate / 2)},
        {"rate above the fastest", 850, at_rate(cct_fastest_rate * 2)},
        {"heating below 20", 15, at_rate(1)},
        {"heating NaN", nan, at_rate(1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(cct_diagram(*s, c.heating, {c.path}), RunError);
    }
    EXPECT_THROW(log_spaced_rates(0, 10, 5), RunError);
    EXPECT_THROW(log_spaced_rates(1, 10, 0), RunError);
    // Bounds whose ratio overflows a double would make rates of NaN.
    EXPECT_THROW(log_spaced_rates(1e-300, 1e300, 3), RunError);
}

}  // namespace
}  // namespace varkon
