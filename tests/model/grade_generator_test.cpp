// The generator against the published tables it is built to reproduce, and
// the table factors against hand computations.

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/quench/Vk_calc.h"
#include "model/hardenability/grade_generator.h"

namespace {

using namespace varkon;

std::vector<std::vector<std::string>> csv_rows(const std::string& path) {
    std::ifstream in(path);
    EXPECT_TRUE(in) << path;
    std::vector<std::vector<std::string>> rows;
    std::string line;
    bool header = true;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        if (header) {
            header = false;
            continue;
        }
        std::vector<std::string> fields;
        std::stringstream ss(line);
        for (std::string f; std::getline(ss, f, ',');) fields.push_back(f);
        rows.push_back(fields);
    }
    return rows;
}

// "C0.4 Mn0.875 Si0.25" as a composition.
Composition parse_analysis(const std::string& text) {
    Composition c{};
    std::stringstream ss(text);
    for (std::string token; ss >> token;) {
        std::size_t digits = token.find_first_of("0123456789.");
        const std::string symbol = token.substr(0, digits);
        bool known = false;
        for (int e = 1; e <= Composition::size; ++e) {
            if (symbol == element_names[static_cast<std::size_t>(e - 1)]) {
                c[e] = std::stod(token.substr(digits));
                known = true;
            }
        }
        EXPECT_TRUE(known) << token;
    }
    return c;
}

// A value as the tables print it: four significant digits.
double printed(double value) {
    std::ostringstream out;
    out.precision(4);
    out << value;
    return std::stod(out.str());
}

struct PublishedSteel {
    std::string name;
    Composition composition;
    double grain_size;
    double ae3, ae1, bs, ms;
};

std::vector<PublishedSteel> published_steels() {
    std::vector<PublishedSteel> steels;
    for (const auto& f : csv_rows(VARKON_TTT_DIR "/ttt_li1998_critical_temperatures.csv")) {
        steels.push_back({f[0], parse_analysis(f[1]), std::stod(f[2]), std::stod(f[3]), std::stod(f[4]),
                          std::stod(f[5]), std::stod(f[6])});
    }
    return steels;
}

TEST(GradeGenerator, ReproducesEveryPublishedTableToItsPrintedDigits) {
    const auto steels = published_steels();
    ASSERT_EQ(steels.size(), 7u);
    for (const PublishedSteel& steel : steels) {
        SCOPED_TRACE(steel.name);
        const GeneratorTemps t = generator_temps(steel.composition);
        EXPECT_NEAR(t.ae3, steel.ae3, 0.05);
        EXPECT_NEAR(t.ae1, steel.ae1, 0.05);
        EXPECT_NEAR(t.bs, steel.bs, 0.05);
        EXPECT_NEAR(t.ms, steel.ms, 0.05);

        const auto table = csv_rows(VARKON_TTT_DIR "/ttt_table20_li1998_" + steel.name + ".csv");
        ASSERT_EQ(table.size(), static_cast<std::size_t>(table_rows));
        const auto rows = generate_rows(steel.composition, steel.grain_size);
        for (int i = 0; i < table_rows; ++i) {
            const auto& expected = table[static_cast<std::size_t>(i)];
            const GeneratedRow& row = rows[static_cast<std::size_t>(i)];
            SCOPED_TRACE(expected[0] + " °C");
            EXPECT_EQ(row.temperature, std::stod(expected[0]));
            EXPECT_EQ(printed(row.start), std::stod(expected[1]));
            EXPECT_EQ(printed(row.finish), std::stod(expected[2]));
            EXPECT_EQ(row.hardness, std::stod(expected[3]));
        }
    }
}

TEST(GradeGenerator, FractionIntegralMatchesItsPublishedValues) {
    // S(0.01) and S(0.99) as the data's notes give them; S(0.5) by the same rule.
    EXPECT_NEAR(li_fraction_integral(0.01), 0.10434, 5e-6);
    EXPECT_NEAR(li_fraction_integral(0.99), 1.94742, 5e-6);
    EXPECT_NEAR(li_fraction_integral(0.99) / li_fraction_integral(0.01), 18.66, 0.005);
}

TEST(GradeGenerator, CompleteGradeHoldsContentsTableAndGrainSize) {
    Composition nominal{}, low{}, high{};
    nominal[Element::C] = 0.42, low[Element::C] = 0.38, high[Element::C] = 0.45;
    nominal[Element::Mn] = 0.75, low[Element::Mn] = 0.6, high[Element::Mn] = 0.9;
    const GradeTable g = generate_grade(nominal, 7, low, high);
    EXPECT_EQ(g[1], 0.38);
    EXPECT_EQ(g[2], 0.45);
    EXPECT_EQ(g[3], 0.42);
    EXPECT_EQ(g[7], 0.6);
    EXPECT_EQ(g[9], 0.75);
    EXPECT_EQ(g[grain_size_item], 7);
    EXPECT_EQ(g[time_factor_item], 0);
    const auto rows = generate_rows(nominal, 7);
    EXPECT_EQ(g[85], rows[0].start);
    EXPECT_EQ(g[143], rows[19].finish);
    EXPECT_EQ(g[144], rows[19].hardness);
    const GradeTable same = generate_grade(nominal, 7);
    EXPECT_EQ(same[1], 0.42);
    EXPECT_EQ(same[2], 0.42);
}

TEST(GradeGenerator, RefusesGrainSizesOutsideTheModel) {
    Composition c{};
    c[Element::C] = 0.4;
    for (const double g : {0.0, -3.0, 16.0, std::nan("")}) {
        SCOPED_TRACE(g);
        EXPECT_THROW(generate_rows(c, g), Error);
    }
}

// A grade with two rows on either side of its Bs (540 °C for C 0.4 Mn 1 Cr 0.8 ...).
GradeTable two_row_grade() {
    GradeTable g{};
    g[3] = 0.4;  // C
    for (int i = 0; i < table_rows; ++i) {
        g[table_item(start_time_column, i)] = 10;
        g[table_item(finish_time_column, i)] = 100;
        g[table_item(product_hardness_column, i)] = 300;
    }
    return g;
}

TEST(TableFactors, ScaleTimesAndRatioInLogTimeAroundTheStart) {
    const GradeTable g = two_row_grade();
    const double bs = generator_temps(grade_composition(g)).bs;  // 637 − 58·0.4 = 613.8
    ASSERT_NEAR(bs, 613.8, 1e-9);
    const GradeTable out = apply_table_factors(g, {2, 1.5, 0.5, 0.8});
    // 725 °C is above Bs: start 20 s, finish 20 · 10^1.5.
    EXPECT_DOUBLE_EQ(out[85], 20);
    EXPECT_DOUBLE_EQ(out[86], 20 * std::pow(10.0, 1.5));
    EXPECT_EQ(out[87], 300);
    // 600 °C (row 5) is below: start 5 s, finish 5 · 10^0.8.
    EXPECT_DOUBLE_EQ(out[85 + 15], 5);
    EXPECT_DOUBLE_EQ(out[86 + 15], 5 * std::pow(10.0, 0.8));
    EXPECT_EQ(out[time_factor_item], 2);
    EXPECT_EQ(out[ratio_factor_below_bs_item], 0.8);
}

TEST(TableFactors, ComposeWithThoseAGradeRecords) {
    const GradeTable g = two_row_grade();
    const GradeTable twice = apply_table_factors(apply_table_factors(g, {2, 1.5, 3, 0.5}), {4, 2, 0.5, 3});
    const GradeTable once = apply_table_factors(g, {8, 3, 1.5, 1.5});
    for (int k = 85; k <= 149; ++k) EXPECT_NEAR(twice[k], once[k], 1e-9 * std::fabs(once[k])) << k;
    EXPECT_EQ(recorded_factors(twice), (TableFactors{8, 3, 1.5, 1.5}));
    EXPECT_EQ(recorded_factors(g), TableFactors{});
}

TEST(TableFactors, RefuseFactorsThatAreNoScale) {
    const GradeTable g = two_row_grade();
    for (const double bad : {0.0, -1.0, HUGE_VAL, std::nan("")}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(apply_table_factors(g, {bad, 1, 1, 1}), Error);
        EXPECT_THROW(apply_table_factors(g, {1, 1, 1, bad}), Error);
    }
    EXPECT_THROW(apply_table_factors(g, {1e308, 1, 1, 1}), Error);
}

}  // namespace
