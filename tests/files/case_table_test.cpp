// The number cells of a case table: one rule for every number column, a sign
// at most once.
#include <gtest/gtest.h>

#include <string>

#include "file_test_support.h"
#include "files/case_table.h"

namespace varkon::test {
namespace {

const std::string heading = "id,grade,quenchant,radius,heating,stop_at,conduction,nodes\n";

TEST(CaseTable, NumberCellsTakeOneSignAndNoOtherText) {
    const struct {
        const char* name;
        std::string row;
        std::string error;
    } cases[] = {
        {"signed radius and nodes", "a,g.gam,q.scm,+12,-5,+300,refined,+41", ""},
        {"two signs on the radius", "a,g.gam,q.scm,+-12,850,ms,,",
         "cases.csv line 2, column radius: '+-12' is not a number above zero"},
        {"radius beyond any bar", "a,g.gam,q.scm,1e300,850,ms,,",
         "cases.csv line 2, column radius: '1e300' lies above the largest radius, 1000 mm"},
        {"two signs on the heating", "a,g.gam,q.scm,12,+-850,ms,,",
         "cases.csv line 2, column heating: '+-850' is not a finite number"},
        {"two signs on the stop", "a,g.gam,q.scm,12,850,-+300,,",
         "cases.csv line 2, column stop_at: '-+300' is neither ms nor a number"},
        {"infinite heating", "a,g.gam,q.scm,12,inf,ms,,", "cases.csv line 2, column heating: 'inf' is not a finite number"},
        {"nodes with a decimal point", "a,g.gam,q.scm,12,850,ms,refined,41.0",
         "cases.csv line 2, column nodes: '41.0' is not a whole number"},
        {"nodes with two signs", "a,g.gam,q.scm,12,850,ms,refined,+-41",
         "cases.csv line 2, column nodes: '+-41' is not a whole number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CaseTable table = parse_case_table(heading + c.row + "\n", "cases.csv", "");
        ASSERT_EQ(table.rows.size(), 1u);
        EXPECT_EQ(table.rows[0].error, c.error);
    }
}

TEST(CaseTable, SettingsReadTheSignedCells) {
    const CaseTable table = parse_case_table(heading + "a,g.gam,q.scm,+12,-5,+300,refined,+41\n", "cases.csv", "");
    ASSERT_EQ(table.rows.size(), 1u);
    const CaseSettings settings = case_settings(table.rows[0], 1000);
    EXPECT_EQ(settings.run.radius, 12);
    EXPECT_EQ(settings.run.heating_temp, -5);
    EXPECT_EQ(settings.run.stop_field, 300);
    EXPECT_EQ(settings.nodes, 41);
    EXPECT_EQ(settings.conduction, Conduction::refined);
}

TEST(CaseTable, TheTableIsCheckedAsText) {
    const std::string table = heading + "a,g.gam,q.scm,12,850,ms,,\n";
    expect_file_error([&] { parse_case_table(table + std::string(1, '\0'), "cases.csv", ""); },
                      "cases.csv: not a text file (it holds a NUL byte at line 3)", 3);
    expect_file_error([&] { parse_case_table("\xff\xfe" + table, "cases.csv", ""); },
                      "cases.csv: not a text file (it starts with a UTF-16 byte-order mark)", 1);
    const CaseTable marked = parse_case_table("\xef\xbb\xbf" + table, "cases.csv", "");
    ASSERT_EQ(marked.rows.size(), 1u);
    EXPECT_EQ(marked.rows[0].id(), "a");
    EXPECT_EQ(marked.rows[0].error, "");
}

}  // namespace
}  // namespace varkon::test
