// The files use "." whatever the process locale says: the window toolkit sets
// the locale from the environment, where a comma may be the decimal separator.

#include <gtest/gtest.h>

#include <clocale>
#include <locale>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "file_test_support.h"
#include "files/grade_file.h"
#include "files/quenchant_file.h"
#include "files/result_file.h"

namespace varkon::test {
namespace {

class CommaLocale : public FileTest {
protected:
    void SetUp() override {
        FileTest::SetUp();
        for (const char* name :
             {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8", "nl_NL.UTF-8", "ru_RU.UTF-8"}) {
            try {
                std::locale::global(std::locale(name));  // sets the C locale as well
            } catch (const std::runtime_error&) {
                continue;
            }
            if (std::localeconv()->decimal_point == std::string(",")) return;
        }
        restore();
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    }
    void TearDown() override {
        restore();
        FileTest::TearDown();
    }
    static void restore() {
        std::locale::global(std::locale::classic());
        std::setlocale(LC_ALL, "C");
    }
};

TEST_F(CommaLocale, ReadersAndWritersKeepTheDecimalPoint) {
    GradeTable grade;
    Composition composition;
    std::vector<std::string> lines = grade_lines();
    lines[0] = "0.42";
    lines[1] = "0.5";
    lines[2] = "0.45 nominal";
    read_grade_file(write("in.gam", joined(lines)), 1, 150, grade, composition);
    EXPECT_EQ(grade[2], 0.5);
    EXPECT_EQ(composition[1], 0.45);
    EXPECT_THROW(read_grade_file(write("comma.gam", "0,45\r\n"), 1, 150, grade, composition), FileError);

    write_grade_file(path("out.gam"), 1, 2, grade);
    EXPECT_EQ(read(path("out.gam")), " 4.20000000000000E-0001\r\n");

    DegreeTable htc;
    double largest = 0;
    read_quenchant_file(write("q.scm", "2\r\n100.5 1000.5\r\n200.5 2000\r\n"), htc, largest);
    EXPECT_EQ(htc[50], 1000.5);
    EXPECT_EQ(htc[101], 1005);

    const auto state = std::make_unique<SimulationState>();
    state->history[0].time = 1.25;
    state->node_x[0] = 0.5;
    write_result_file(path("r.dat"), *state);
    const std::string result = read(path("r.dat"));
    EXPECT_NE(result.find("\r\nTime [s] 0.50000 "), std::string::npos);
    EXPECT_NE(result.find("\r\n1.250 "), std::string::npos);
    EXPECT_EQ(result.find(',', result.find("\r\n")), std::string::npos);  // the title holds the only comma
}

}  // namespace
}  // namespace varkon::test
