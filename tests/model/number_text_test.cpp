// The rules that read numbers from text: the grade and quenchant files'
// tokens, a command line's options, and the window's fields. Each table holds
// the cases where the rules differ on purpose next to the ones they share.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "model/core/number_text.h"

namespace varkon {
namespace {

using Fault = FileNumber::Fault;

struct FileCase {
    std::string token;
    Fault fault;
    double value;
};

TEST(NumberText, FileTokensHaveTheRealSyntaxAndFitADouble) {
    const std::vector<FileCase> cases{
        {"0.45", Fault::none, 0.45},
        {"+5", Fault::none, 5},
        {"-2.5E-3", Fault::none, -2.5e-3},
        {".5", Fault::none, 0.5},
        {"5.", Fault::none, 5},
        {"1e-310", Fault::none, 1e-310},  // subnormal, but not zero
        {"0e-999", Fault::none, 0},
        {std::string(64, '1'), Fault::none, 1.111111111111111e63},
        {std::string(65, '1'), Fault::syntax, 0},  // longer than a file token may be
        {"1e999", Fault::out_of_range, 0},
        {"-1e999", Fault::out_of_range, 0},
        {"2.4e-324", Fault::out_of_range, 0},  // would round to zero
        {"", Fault::syntax, 0},
        {".", Fault::syntax, 0},
        {"+-5", Fault::syntax, 0},
        {"1,5", Fault::syntax, 0},  // no decimal comma in files
        {"1e", Fault::syntax, 0},
        {"e5", Fault::syntax, 0},
        {"inf", Fault::syntax, 0},
        {"nan", Fault::syntax, 0},
        {"0x10", Fault::syntax, 0},
        {"1.2.3", Fault::syntax, 0},
        {" 1", Fault::syntax, 0},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.token);
        const FileNumber n = file_number(c.token);
        EXPECT_EQ(n.fault, c.fault);
        if (c.fault == Fault::none) {
            EXPECT_DOUBLE_EQ(n.value, c.value);
        }
        EXPECT_EQ(has_real_syntax(c.token), c.fault != Fault::syntax || c.token.size() > file_number_limit);
    }
}

TEST(NumberText, FileCountsAreDecimalOrDollarHexadecimalWithin32Bits) {
    const std::vector<std::pair<std::string, std::optional<long long>>> cases{
        {"12", 12},
        {"+12", 12},
        {"-3", -3},
        {"$FF", 255},
        {"$ff", 255},
        {"$7FFFFFFF", 2147483647},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483648LL},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"$80000000", std::nullopt},
        {std::string(32, '0'), 0},
        {std::string(33, '0'), std::nullopt},  // longer than a count may be
        {"$", std::nullopt},
        {"+", std::nullopt},
        {"", std::nullopt},
        {"$-1", std::nullopt},
        {"1.0", std::nullopt},
        {"0x10", std::nullopt},
        {"12a", std::nullopt},
    };
    for (const auto& [token, count] : cases) {
        SCOPED_TRACE(token);
        EXPECT_EQ(file_count(token), count);
    }
}

struct TypedCase {
    std::string text;
    std::optional<double> option;  // parse_decimal, as a command line reads it
    std::optional<double> comma;   // parse_decimal with a decimal comma
    std::optional<double> field;   // field_number
};

TEST(NumberText, TypedNumbersDifferOnlyInTheCommaBlanksAndALoneDecimalMark) {
    const std::optional<double> none;
    const std::vector<TypedCase> cases{
        {"20", 20, 20, 20},
        {"010", 10, 10, 10},
        {"+2.5", 2.5, 2.5, 2.5},
        {"-0.5", -0.5, -0.5, -0.5},
        {"5.", 5, 5, 5},
        {".25", 0.25, 0.25, 0.25},
        {"1e3", 1000, 1000, 1000},
        {"2.5E-3", 2.5e-3, 2.5e-3, 2.5e-3},
        {"3.e+2", 300, 300, 300},
        {"2,5", none, 2.5, 2.5},
        {",25", none, 0.25, 0.25},
        {"5,", none, 5, 5},
        {"-0,5", none, -0.5, -0.5},
        {"1,5e3", none, 1500, 1500},
        {"   850", none, none, 850},
        {"  850,25", none, none, 850.25},
        {".", none, none, 0},
        {"-.", none, none, 0},
        {",", none, none, 0},
        {".e7", none, none, 0},
        {"", none, none, none},
        {"  ", none, none, none},
        {"-", none, none, none},
        {"+", none, none, none},
        {"+-1", none, none, none},
        {"--1", none, none, none},
        {"- 1", none, none, none},
        {"1e", none, none, none},
        {"1e-", none, none, none},
        {".e", none, none, none},
        {"e5", none, none, none},
        {"20x", none, none, none},
        {"5 mm", none, none, none},
        {"20 ", none, none, none},
        {"1.2.3", none, none, none},
        {"1,2,3", none, none, none},
        {"1.2,3", none, none, none},
        {"1,2.3", none, none, none},
        {"1,000.5", none, none, none},
        {"0x10", none, none, none},
        {"inf", none, none, none},
        {"nan", none, none, none},
        {"1e999", none, none, none},
        {"1e-400", none, none, none},
    };
    for (const TypedCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_decimal(c.text), c.option);
        EXPECT_EQ(parse_decimal(c.text, DecimalMark::point_or_comma), c.comma);
        EXPECT_EQ(field_number(c.text), c.field);
    }
}

TEST(NumberText, WholeNumbersAreDecimal) {
    const std::vector<std::pair<std::string, std::optional<long>>> cases{
        {"010", 10},
        {"+7", 7},
        {"-3", -3},
        {"0", 0},
        {"0x10", std::nullopt},
        {"1e3", std::nullopt},
        {"", std::nullopt},
        {"+-1", std::nullopt},
        {"12 ", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const auto& [text, value] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(parse_whole(text), value);
    }
}

}  // namespace
}  // namespace varkon
