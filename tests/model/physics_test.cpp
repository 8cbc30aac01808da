// The conduction step against the exact cooling of an infinite cylinder with
// constant properties. Every node's a·dt is 0.05·s², so in step count the
// explicit update is the constant-property scheme whatever a(T) does: after
// k steps the field belongs to Fo = k·0.05/400, Bi = h·R/λ.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "model/quench/Vk_calc.h"
#include "model_fixture.h"

namespace varkon {
namespace {

// θ(ρ, Fo) = Σ Cn exp(−βn² Fo) J0(βn ρ), βn the roots of β J1(β) = Bi J0(β),
// Cn = 2 J1(βn) / (βn (J0(βn)² + J1(βn)²)).
struct Series {
    std::vector<double> beta, coeff;

    explicit Series(double biot, int terms = 30) {
        auto f = [biot](double b) { return b * std::cyl_bessel_j(1.0, b) - biot * std::cyl_bessel_j(0.0, b); };
        // Roots lie about π apart; a 0.1 scan brackets each one once.
        double lo = 1e-6;
        double f_lo = f(lo);
        while (static_cast<int>(beta.size()) < terms) {
            const double hi = lo + 0.1;
            const double f_hi = f(hi);
            if ((f_lo < 0) != (f_hi < 0)) beta.push_back(bisect(f, lo, hi));
            lo = hi;
            f_lo = f_hi;
        }
        for (const double b : beta) {
            const double j0 = std::cyl_bessel_j(0.0, b);
            const double j1 = std::cyl_bessel_j(1.0, b);
            coeff.push_back(2 * j1 / (b * (j0 * j0 + j1 * j1)));
        }
    }

    double theta(double rho, double fo) const {
        double sum = 0;
        for (std::size_t n = 0; n < beta.size(); ++n)
            sum += coeff[n] * std::exp(-beta[n] * beta[n] * fo) * std::cyl_bessel_j(0.0, beta[n] * rho);
        return sum;
    }

private:
    template <typename F>
    static double bisect(F f, double lo, double hi) {
        const bool rising = f(hi) > 0;
        for (int i = 0; i < 200 && hi - lo > 1e-15; ++i) {
            const double mid = 0.5 * (lo + hi);
            ((f(mid) > 0) == rising ? hi : lo) = mid;
        }
        return 0.5 * (lo + hi);
    }
};

// Data rows of one of the published tables, as numbers; rows whose Biot
// number is not finite ("inf") are left out.
std::vector<std::vector<double>> read_table(const std::string& name) {
    const std::string path = std::string(VARKON_ANALYTIC_DIR) + "/" + name;
    std::ifstream in(path);
    EXPECT_TRUE(in) << "cannot open " << path;
    std::vector<std::vector<double>> rows;
    std::string line;
    bool header = true;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        if (header) {
            header = false;
            continue;
        }
        if (line.rfind("inf,", 0) == 0) continue;
        std::vector<double> row;
        std::stringstream fields(line);
        std::string field;
        while (std::getline(fields, field, ',')) row.push_back(std::stod(field));
        rows.push_back(row);
    }
    return rows;
}

// One series per Biot number the tables list.
const Series& series_for(double biot) {
    static std::map<double, Series> cache;
    return cache.try_emplace(biot, biot).first->second;
}

TEST(ExactSeries, ReproducesThePublishedEigenvalues) {
    const auto rows = read_table("cylinder_analytic_eigenvalues.csv");  // Bi, n, beta_n, C_n, J0
    ASSERT_FALSE(rows.empty());
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << "Bi " << row[0] << " n " << row[1]);
        const Series& series = series_for(row[0]);
        const auto n = static_cast<std::size_t>(row[1]) - 1;
        EXPECT_NEAR(series.beta[n], row[2], 1e-8);
        EXPECT_NEAR(series.coeff[n], row[3], 1e-8);
    }
}

TEST(ExactSeries, ReproducesThePublishedTemperatures) {
    const auto rows = read_table("cylinder_analytic_theta_table.csv");  // Bi, Fo, centre, 0.5 R, surface, mean
    ASSERT_FALSE(rows.empty());
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << "Bi " << row[0] << " Fo " << row[1]);
        const Series& series = series_for(row[0]);
        EXPECT_NEAR(series.theta(0.0, row[1]), row[2], 1e-8);
        EXPECT_NEAR(series.theta(0.5, row[1]), row[3], 1e-8);
        EXPECT_NEAR(series.theta(1.0, row[1]), row[4], 1e-8);
    }
}

// A 20 mm bar from 850 °C into 20 °C with the kinetics held still.
std::unique_ptr<SimulationState> frozen_bar(double h, Geometry g = Geometry::cylinder) {
    auto s = test::make_state();
    s->geometry = g;
    s->quench_htc.fill(h);
    init_temperature_field(*s);
    test::freeze_kinetics(*s);
    return s;
}

void model_step(SimulationState& s) {
    conduction_step(s);
    s.node_temp_old = s.node_temp;
}

TEST(ConductionPhysics, BarFollowsTheExactCooling) {
    for (const double h : {1000.0, 5000.0}) {
        SCOPED_TRACE(testing::Message() << "h " << h);
        const double biot = h * 0.02 / 20.0;
        const Series series(biot);
        auto s = frozen_bar(h);
        double worst = 0;
        long done = 0;
        for (const long steps : {160L, 400L, 800L, 1600L, 2400L, 4000L, 6000L, 8000L}) {
            for (; done < steps; ++done) model_step(*s);
            const double fo = static_cast<double>(steps) * 0.05 / 400;
            for (int i = 0; i < node_count; ++i) {
                const double exact = 20 + 830 * series.theta(i / 20.0, fo);
                EXPECT_NEAR(s->node_temp[i], exact, 1.0) << "node " << i << " at Fo " << fo;
                worst = std::max(worst, std::abs(s->node_temp[i] - exact));
            }
        }
        testing::Test::RecordProperty("worst_kelvin_Bi" + std::to_string(static_cast<int>(biot)),
                                      std::to_string(worst));
    }
}

TEST(ConductionPhysics, StepIsTheUniformMeshScheme) {
    for (const Geometry g : {Geometry::cylinder, Geometry::plate}) {
        SCOPED_TRACE(g == Geometry::plate ? "plate" : "cylinder");
        const double h = 5000;
        auto s = frozen_bar(h, g);
        std::vector<double> T(node_count, 850.0);
        std::vector<double> scratch;
        for (int k = 0; k < 1600; ++k) {
            model_step(*s);
            test::reference_step(T, scratch, g, 2 * 0.001 * h / 20.0, 20);
        }
        for (int i = 0; i < node_count; ++i) EXPECT_NEAR(s->node_temp[i], T[i], 1e-9) << "node " << i;
    }
}

// The same scheme on N = 20, 40, 80 intervals at Fo = 0.2; the error at the
// 21 positions the three meshes share must fall at second order (at least 1.5).
TEST(ConductionPhysics, ErrorFallsWithTheSquareOfTheSpacing) {
    const double fo = 0.2;
    for (const double biot : {1.0, 5.0}) {
        SCOPED_TRACE(testing::Message() << "Bi " << biot);
        const Series series(biot);
        std::vector<double> errors;
        for (const std::size_t n : {20u, 40u, 80u}) {
            std::vector<double> theta(n + 1, 1.0);
            std::vector<double> scratch;
            const auto steps = static_cast<long>(std::lround(fo * static_cast<double>(n * n) / 0.05));
            for (long k = 0; k < steps; ++k)
                test::reference_step(theta, scratch, Geometry::cylinder, 2 * biot / static_cast<double>(n), 0);
            double worst = 0;
            for (std::size_t j = 0; j <= 20; ++j)
                worst = std::max(worst, std::abs(theta[j * n / 20] - series.theta(static_cast<double>(j) / 20, fo)));
            errors.push_back(worst);
        }
        for (std::size_t k = 0; k + 1 < errors.size(); ++k) {
            const double order = std::log2(errors[k] / errors[k + 1]);
            EXPECT_GE(order, 1.5) << "errors " << errors[k] << " then " << errors[k + 1];
            testing::Test::RecordProperty(
                "order_Bi" + std::to_string(static_cast<int>(biot)) + "_step" + std::to_string(k),
                std::to_string(order));
        }
    }
}

}  // namespace
}  // namespace varkon
