#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "file_test_support.h"
#include "vk_file.h"

namespace varkon::test {
namespace {

constexpr double sentinel = -12345.0;

GradeTable filled_grade(double value) {
    GradeTable g;
    g.fill(value);
    return g;
}

Composition filled_composition(double value) {
    Composition c;
    c.fill(value);
    return c;
}

class GradeFile : public FileTest {
protected:
    void read(const std::string& file) { read_grade_file(file, 1, 150, grade, composition); }
    void expect_untouched() const {
        EXPECT_EQ(grade, filled_grade(sentinel));
        EXPECT_EQ(composition, filled_composition(sentinel));
    }
    GradeTable grade = filled_grade(sentinel);
    Composition composition = filled_composition(sentinel);
};

// --- Token syntax, one file per token ---------------------------------------------

struct TokenCase {
    const char* text;             // the whole file
    std::optional<double> value;  // entry 1, or no value: the read fails
    const char* shown;            // the token as the message quotes it
};

const TokenCase token_cases[] = {
    {"5", 5.0, nullptr},
    {"5.", 5.0, nullptr},
    {".5", 0.5, nullptr},
    {"+1.25", 1.25, nullptr},
    {"-0.5", -0.5, nullptr},
    {"0045", 45.0, nullptr},
    {"1E3", 1000.0, nullptr},
    {"1e+3", 1000.0, nullptr},
    {"2.5e-3", 0.0025, nullptr},
    {"1.e2", 100.0, nullptr},
    {".5E-1", 0.05, nullptr},
    {"\x01\x1f \t 7", 7.0, nullptr},  // every code up to 32 separates
    {"7;comment", std::nullopt, "7;comment"},
    {"7 ;comment 8", 7.0, nullptr},
    {"5 e3", 5.0, nullptr},  // text after the token is ignored
    {"", 0.0, nullptr},      // end of file reads 0
    {"  \r\n\r\n", 0.0, nullptr},
    {"1e-320", 1e-320, nullptr},
    {"0000000000000000000000000000000000000000000000000000000000000001", 1.0, nullptr},  // 64 characters
    {"00000000000000000000000000000000000000000000000000000000000000001", std::nullopt,
     "0000000000000000000000000000000000000000000000000000000000000000..."},  // 65
    {".", std::nullopt, "."},
    {"+", std::nullopt, "+"},
    {"-", std::nullopt, "-"},
    {"-.", std::nullopt, "-."},
    {"e5", std::nullopt, "e5"},
    {"5e", std::nullopt, "5e"},
    {"5e+", std::nullopt, "5e+"},
    {"5e1.5", std::nullopt, "5e1.5"},
    {"1.2.3", std::nullopt, "1.2.3"},
    {"0,45", std::nullopt, "0,45"},
    {"++1", std::nullopt, "++1"},
    {"1e5x", std::nullopt, "1e5x"},
    {"0x10", std::nullopt, "0x10"},
    {"$10", std::nullopt, "$10"},
    {"inf", std::nullopt, "inf"},
    {"nan", std::nullopt, "nan"},
    {"5\xc2\xb0", std::nullopt, "5\xc2\xb0"},  // bytes above 127 belong to the token
};

TEST_F(GradeFile, TokenSyntax) {
    for (const auto& c : token_cases) {
        SCOPED_TRACE(std::string("file text: ") + c.text);
        const std::string file = write("token.gam", c.text);
        grade = filled_grade(sentinel);
        if (c.value) {
            read(file);
            EXPECT_EQ(grade[1], *c.value);
        } else {
            expect_file_error([&] { read(file); },
                              file + ", line 1: Invalid numeric input: \"" + c.shown + "\"", 1);
            EXPECT_EQ(grade, filled_grade(sentinel));
        }
    }
}

TEST_F(GradeFile, NumbersBeyondTheRangeOfADoubleAreRejected) {
    for (const char* token : {"1e400", "-1e400", "1e-400", "1e99999999999999999999"}) {
        SCOPED_TRACE(token);
        const std::string file = write("huge.gam", token);
        expect_file_error([&] { read(file); },
                          file + ", line 1: Invalid numeric input: \"" + token +
                              "\" is beyond the range of a double",
                          1);
        expect_untouched();
    }
}

// --- Line structure -----------------------------------------------------------------

TEST_F(GradeFile, CommentsBlankLinesAndEveryLineEndKeepTheMap) {
    // Entry i is i × 0.25 in many spellings; CR LF, LF and CR line ends,
    // blank lines every ten entries, and two numbers after entry 149.
    read(data("grade_commented.gam"));
    for (int i = 1; i <= 149; ++i) EXPECT_EQ(grade[i], i * 0.25) << "entry " << i;
    EXPECT_EQ(grade[150], sentinel);
    for (int k = 1; k <= 10; ++k) EXPECT_EQ(composition[k], 3 * k * 0.25) << "element " << k;
}

TEST_F(GradeFile, OnlyTheFirstNumberOfALineCounts) {
    const std::string file = write("pairs.gam", "1 100\r\n2 200\n3 300\r4 400");
    read(file);
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(grade[i], i);
}

TEST_F(GradeFile, MissingNumbersReadAsZero) {
    const std::string file = write("short.gam", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n");
    read(file);
    for (int i = 1; i <= 7; ++i) EXPECT_EQ(grade[i], i);
    for (int i = 8; i <= 149; ++i) EXPECT_EQ(grade[i], 0) << "entry " << i;
    EXPECT_EQ(grade[150], sentinel);  // never read
    EXPECT_EQ(composition[1], 3);
    EXPECT_EQ(composition[2], 6);
    for (int k = 3; k <= 10; ++k) EXPECT_EQ(composition[k], 0);
}

TEST_F(GradeFile, CompositionAlwaysComesFromTheFirstThirtyNumbers) {
    std::string text;
    for (int i = 1; i <= 40; ++i) text += std::to_string(i) + "\r\n";
    const std::string file = write("forty.gam", text);
    read_grade_file(file, 20, 25, grade, composition);
    for (int i = 20; i <= 24; ++i) EXPECT_EQ(grade[i], i - 19);  // read from line 1 on
    EXPECT_EQ(grade[19], sentinel);
    EXPECT_EQ(grade[25], sentinel);
    for (int k = 1; k <= 10; ++k) EXPECT_EQ(composition[k], 3 * k);
}

TEST_F(GradeFile, ASecondFileReplacesEveryEntry) {
    read(data("grade_commented.gam"));
    read(data("grade_golden.gam"));
    EXPECT_EQ(grade[1], 0.5);
    EXPECT_EQ(grade[2], 850);
    EXPECT_EQ(grade[149], -163.9);  // -(149 × 1.1) to 15 digits
    EXPECT_EQ(composition[1], -0.5);
    EXPECT_EQ(grade[150], sentinel);
}

// --- Failures -------------------------------------------------------------------------

TEST_F(GradeFile, BadTokenNamesFileLineAndTokenAndChangesNothing) {
    std::string text;
    for (int i = 1; i <= 11; ++i) text += std::to_string(i) + (i % 2 ? "\r\n" : "\n");
    text += "\r\n  0,45 nominal\r\n";  // line 13
    const std::string file = write("steel.gam", text);
    expect_file_error([&] { read(file); }, file + ", line 13: Invalid numeric input: \"0,45\"", 13);
    expect_untouched();
}

TEST_F(GradeFile, BadTokenAfterTheCompositionChangesNothing) {
    std::string text;
    for (int i = 1; i <= 100; ++i) text += std::to_string(i) + "\r\n";
    text += "12..5\r\n";
    const std::string file = write("late.gam", text);
    expect_file_error([&] { read(file); }, file + ", line 101: Invalid numeric input: \"12..5\"", 101);
    expect_untouched();
}

TEST_F(GradeFile, MissingFileIsFileNotFound) {
    const std::string file = path("absent.gam");
    expect_file_error([&] { read(file); }, "File not found: " + file, 0);
    expect_untouched();
}

TEST_F(GradeFile, FolderGivesTheSystemReason) {
    const std::string folder = path("folder.gam");
    std::filesystem::create_directory(folder);
    expect_file_error([&] { read(folder); }, "Is a directory: " + folder, 0);
    expect_untouched();
}

TEST_F(GradeFile, EntryRangeOutsideTheTableIsRangeCheckError) {
    const std::string file = write("ok.gam", "1\r\n");
    struct Range {
        std::uint16_t first, end;
    };
    for (const Range r : {Range{0, 150}, Range{1, 152}, Range{10, 9}}) {
        SCOPED_TRACE(testing::Message() << r.first << ".." << r.end);
        expect_file_error([&] { read_grade_file(file, r.first, r.end, grade, composition); },
                          "Range check error: grade entries from " + std::to_string(r.first) +
                              " up to (not including) " + std::to_string(r.end) + " do not lie within 1 to 150",
                          0);
        expect_untouched();
    }
}

// --- Writing ----------------------------------------------------------------------------

// The values of grade_golden.gam: format examples, the rounding edge cases,
// then 1/i and -(i × 1.1) so that most lines round something.
GradeTable golden_values() {
    const double special[] = {0.5,     850.0,  -0.5,  0.0,   0.45,    1.0 / 3,   -2.0 / 3,
                              1e-5,    1234567890123445.0,   // exact half: half up, not half even
                              999999999999999.5,             // rounds up into the next power of ten
                              1e300,   5e-324, -0.0,  1.5e308, 0.1, 1234.5678,
                              1.000000000000145};            // binary value just below the half: rounds down
    GradeTable g;
    for (int i = 1; i <= 149; ++i) {
        if (i <= static_cast<int>(std::size(special)))
            g[i] = special[i - 1];
        else if (i <= 84)
            g[i] = 1.0 / i;
        else
            g[i] = -(i * 1.1);
    }
    g[150] = 99;  // never written
    return g;
}

TEST_F(GradeFile, WriterMatchesTheGoldenFileByteForByte) {
    const std::string file = path("out.gam");
    write_grade_file(file, 1, 150, golden_values());
    const std::string written = FileTest::read(file);
    EXPECT_EQ(written, FileTest::read(data("grade_golden.gam")));
    // The format's own examples, by hand.
    EXPECT_EQ(written.substr(0, 4 * 25),
              " 5.00000000000000E-0001\r\n 8.50000000000000E+0002\r\n"
              "-5.00000000000000E-0001\r\n 0.00000000000000E+0000\r\n");
    EXPECT_EQ(written.substr(8 * 25, 25), " 1.23456789012345E+0015\r\n");
    EXPECT_EQ(written.substr(9 * 25, 25), " 1.00000000000000E+0015\r\n");
    EXPECT_EQ(written.substr(16 * 25, 25), " 1.00000000000014E+0000\r\n");
}

TEST_F(GradeFile, NumberFormatRoundsTheExactValueHalfUp) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {0.5, " 5.00000000000000E-0001"},
        {850, " 8.50000000000000E+0002"},
        {-0.5, "-5.00000000000000E-0001"},
        {0, " 0.00000000000000E+0000"},
        {-0.0, " 0.00000000000000E+0000"},
        {1e-5, " 1.00000000000000E-0005"},
        {1e100, " 1.00000000000000E+0100"},
        {-1.5e308, "-1.50000000000000E+0308"},
        {5e-324, " 4.94065645841247E-0324"},
        {123.456, " 1.23456000000000E+0002"},
        // Typed with a 16th digit 5, but the binary values lie just below the half.
        {1.000000000000145, " 1.00000000000014E+0000"},
        {0.1234567890123455, " 1.23456789012345E-0001"},
        {-0.1234567890123455, "-1.23456789012345E-0001"},
        {1234567890123445.0, " 1.23456789012345E+0015"},  // an exact half: up, not to the even digit
        {1.0000000000000049, " 1.00000000000000E+0000"},  // 16th digit 4: the digits after it do not count
        {9.999999999999996, " 1.00000000000000E+0001"},   // the carry moves the exponent
    };
    const std::string file = path("one.gam");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        GradeTable g;
        g[1] = c.value;
        write_grade_file(file, 1, 2, g);
        EXPECT_EQ(FileTest::read(file), std::string(c.text) + "\r\n");
    }
}

TEST_F(GradeFile, AllZeroTableIs149ZeroLines) {
    const std::string file = path("zero.gam");
    write_grade_file(file, 1, 150, GradeTable{});
    std::string expected;
    for (int i = 0; i < 149; ++i) expected += " 0.00000000000000E+0000\r\n";
    EXPECT_EQ(FileTest::read(file), expected);
}

TEST_F(GradeFile, RoundTripKeepsFifteenDigits) {
    GradeTable original;
    for (int i = 1; i <= 149; ++i) original[i] = (i % 2 ? 1 : -1) * std::pow(10.0, i % 40 - 20) / 7.0 * i;
    const std::string file = path("trip.gam");
    write_grade_file(file, 1, 150, original);
    read(file);
    // Half a unit of the 15th digit, plus the conversion back.
    for (int i = 1; i <= 149; ++i)
        EXPECT_NEAR(grade[i], original[i], 6e-15 * std::fabs(original[i])) << "entry " << i;
    EXPECT_EQ(grade[150], sentinel);
    for (int k = 1; k <= 10; ++k) EXPECT_EQ(composition[k], grade[3 * k]);
}

TEST_F(GradeFile, SavingReplacesAnOldFileAndLeavesNoTemporary) {
    const std::string file = write("old.gam", std::string(10000, 'x'));
    write_grade_file(file, 1, 150, GradeTable{});
    EXPECT_EQ(std::filesystem::file_size(file), 149u * 25u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir()), std::filesystem::directory_iterator()), 1);
}

TEST_F(GradeFile, SavingThroughALinkKeepsTheLink) {
    const std::string target = write("real.gam", "old\r\n");
    const std::string link = path("link.gam");
    std::filesystem::create_symlink(target, link);
    write_grade_file(link, 1, 150, GradeTable{});
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(std::filesystem::file_size(target), 149u * 25u);
}

TEST_F(GradeFile, NonFiniteEntryIsRefusedAndTheOldFileStays) {
    const std::string file = write("keep.gam", "old contents\r\n");
    GradeTable g;
    for (double bad : {NAN, INFINITY, -INFINITY}) {
        g[42] = bad;
        expect_file_error([&] { write_grade_file(file, 1, 150, g); },
                          "Invalid floating point operation: grade entry 42 is not a finite number, " + file +
                              " not written",
                          0);
    }
    EXPECT_EQ(FileTest::read(file), "old contents\r\n");
}

TEST_F(GradeFile, EntryThatWouldNotReadBackIsRefused) {
    const std::string file = write("keep.gam", "old contents\r\n");
    GradeTable g;
    g[7] = -1.7976931348623157e308;  // 15 digits round it to -1.79769313486232E+0308
    expect_file_error([&] { write_grade_file(file, 1, 150, g); },
                      "Invalid floating point operation: grade entry 7 (-1.79769313486232E+0308) is beyond the "
                      "range of a double, " + file + " not written",
                      0);
    g[7] = 1.797693134862314e308;  // rounds down and reads back
    write_grade_file(file, 1, 150, g);
    EXPECT_EQ(FileTest::read(file).substr(6 * 25, 25), " 1.79769313486231E+0308\r\n");
}

TEST_F(GradeFile, MissingFolderIsReportedAsTheFolder) {
    const std::string folder = path("no/such/folder");
    const std::string file = folder + "/g.gam";
    expect_file_error([&] { write_grade_file(file, 1, 150, GradeTable{}); },
                      "Folder not found: " + folder + " does not exist, " + file + " not written", 0);
    const std::string plain = write("plain.gam", "1\r\n");
    expect_file_error([&] { write_grade_file(plain + "/g.gam", 1, 150, GradeTable{}); },
                      "Folder not found: " + plain + " is not a folder, " + plain + "/g.gam not written", 0);
    EXPECT_EQ(FileTest::read(plain), "1\r\n");
}

// Needs permissions to be enforced, so it cannot run as root.
TEST_F(GradeFile, ReadOnlyFileOrFolderIsAccessDeniedAndTheFileStays) {
    const std::string file = write("locked.gam", "old\r\n");
    namespace fs = std::filesystem;
    fs::permissions(file, fs::perms::owner_read);
    if (std::ofstream(file, std::ios::app).good()) GTEST_SKIP() << "permissions are not enforced for this user";
    expect_file_error([&] { write_grade_file(file, 1, 150, GradeTable{}); }, "File access denied: " + file, 0);
    EXPECT_EQ(FileTest::read(file), "old\r\n");

    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    fs::permissions(dir(), fs::perms::owner_read | fs::perms::owner_exec);
    expect_file_error([&] { write_grade_file(file, 1, 150, GradeTable{}); }, "File access denied: " + file, 0);
    EXPECT_EQ(FileTest::read(file), "old\r\n");
}

}  // namespace
}  // namespace varkon::test
