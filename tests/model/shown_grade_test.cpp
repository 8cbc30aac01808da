// A composition as the fields show it, with its critical temperatures, or the
// first thing that keeps it from being a grade's.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <variant>

#include "model/runs/case_run.h"
#include "model_fixture.h"

namespace varkon {
namespace {

Composition c45_composition() {
    Composition c{};
    for (int e = C; e <= Cu; ++e) c[e] = test::c45[static_cast<std::size_t>(e - 1)];
    return c;
}

TEST(ShownGrade, ContentsAreRoundedAsShownAndTheTemperaturesFollowThem) {
    GradeTable data{};
    data.fill(7);
    Composition c = c45_composition();
    c[C] = 0.45049;  // shows as 0.450
    c[Si] = 0.0625;  // an exact binary half: shows as 0.062, the even neighbour
    const auto shown = shown_grade(data, c);
    ASSERT_TRUE(std::holds_alternative<Grade>(shown));
    const Grade& g = std::get<Grade>(shown);
    EXPECT_EQ(g.composition[C], 0.45);
    EXPECT_EQ(g.composition[Si], 0.062);
    EXPECT_EQ(g.data[content_item(C)], 0.45);
    EXPECT_EQ(g.data[minimum_item(C)], 7);
    EXPECT_EQ(g.data[table_item(start_time_column, 0)], 7);
    Composition rounded = c;
    rounded[C] = 0.45;
    rounded[Si] = 0.062;
    EXPECT_EQ(g.temps.ms, critical_temps(rounded).ms);
    EXPECT_EQ(g.temps.a3, critical_temps(rounded).a3);
}

TEST(ShownGrade, TheFirstFaultIsNamed) {
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        int element;
        double value;
        int fault;  // the element named, 0 for the critical temperatures
        const char* message;
    };
    const Case cases[] = {
        {"an infinite chromium content", Cr, inf, Cr, "The content of Cr is not a finite number."},
        {"a NaN copper content", Cu, nan, Cu, "The content of Cu is not a finite number."},
        {"carbon so high that Ms overflows", C, 1e306, 0,
         "The critical temperatures of this composition are not finite numbers."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Composition composition = c45_composition();
        composition[c.element] = c.value;
        const auto shown = shown_grade(GradeTable{}, composition);
        ASSERT_TRUE(std::holds_alternative<CompositionFault>(shown));
        EXPECT_EQ(std::get<CompositionFault>(shown).element, c.fault);
        try {
            grade_with_composition(Grade{}, composition);
            ADD_FAILURE() << "not refused";
        } catch (const RunError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    Composition both = c45_composition();
    both[Si] = nan;
    both[Mo] = inf;
    EXPECT_EQ(std::get<CompositionFault>(shown_grade(GradeTable{}, both)).element, Si);
}

}  // namespace
}  // namespace varkon
