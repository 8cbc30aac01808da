#include "files/vk_file.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "model/number_text.h"
#include "files/safe_file.h"

namespace varkon {
namespace {

constexpr const char* invalid_numeric_input = "Invalid numeric input";
constexpr const char* invalid_float_operation = "Invalid floating point operation";

constexpr std::size_t number_token_limit = 64;
constexpr std::size_t count_token_limit = 32;
constexpr int max_points = 1000;
constexpr long long max_count = 65535;

// --- Errors ------------------------------------------------------------------

[[noreturn]] void throw_at(const std::string& file_name, int line, const std::string& what) {
    throw FileError(file_name + ", line " + std::to_string(line) + ": " + what, file_name, line);
}

std::string quoted(std::string_view token, std::size_t limit) {
    if (token.size() > limit) return '"' + std::string(token.substr(0, limit)) + "...\"";
    return '"' + std::string(token) + '"';
}

// --- Reading -------------------------------------------------------------------

// Every reader takes its file whole, once: a pipe or a FIFO can be read only once.
// No grade or quenchant comes near this size; a larger file is something else.
constexpr std::size_t max_file_size = std::size_t{16} << 20;

std::string read_whole_file(const std::string& file_name) {
    errno = 0;
    FilePtr file(std::fopen(file_name.c_str(), "rb"));
    if (!file) throw_system_error(errno != 0 ? errno : ENOENT, file_name);
    std::string contents;
    constexpr std::size_t chunk = 65536;
    // One byte beyond the limit is enough to refuse the file; an endless device stops there.
    while (contents.size() <= max_file_size) {
        const std::size_t old_size = contents.size();
        contents.resize(old_size + chunk);
        errno = 0;
        const std::size_t got = std::fread(contents.data() + old_size, 1, chunk, file.get());
        contents.resize(old_size + got);
        if (got < chunk) {
            if (std::ferror(file.get())) throw_system_error(errno != 0 ? errno : EIO, file_name);
            break;
        }
    }
    return contents;
}

bool is_line_end(char c) { return c == '\r' || c == '\n'; }

// The line `pos` stands on; CR, LF and CR LF each end one line.
int line_at(std::string_view text, std::size_t pos) {
    int line = 1;
    for (std::size_t i = 0; i < pos; ++i) {
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) ++line;
    }
    return line;
}

// The number of the last line, whether or not a line end closes it; 0 for no text.
int last_line(std::string_view text) {
    if (text.empty()) return 0;
    return line_at(text, text.size()) - (is_line_end(text.back()) ? 1 : 0);
}

// The text the parser reads: refuses what is not 8-bit text and skips a UTF-8
// byte-order mark, which editors put in front of text they save.
std::string_view text_body(std::string_view contents, const std::string& file_name, const char* kind) {
    if (contents.size() > max_file_size)
        throw FileError(file_name + ": the file is larger than 16 MiB, too large for " + kind, file_name);
    if (contents.starts_with("\xFF\xFE") || contents.starts_with("\xFE\xFF"))
        throw FileError(file_name + ": not a text file (it starts with a UTF-16 byte-order mark)", file_name, 1);
    // A NUL would split a number in two: "0.4\0" "5" must not read as 4.5.
    if (const std::size_t nul = contents.find('\0'); nul != std::string_view::npos) {
        const int line = line_at(contents, nul);
        throw FileError(file_name + ": not a text file (it holds a NUL byte at line " + std::to_string(line) + ")",
                        file_name, line);
    }
    if (contents.starts_with("\xEF\xBB\xBF")) contents.remove_prefix(3);
    return contents;
}

// Sequential reader of a text with the toolkit's number reading rules:
// characters of code 32 or below separate tokens, and CR, LF and CR LF each end
// one line (counted for the messages).
class TextReader {
public:
    TextReader(std::string_view text, const std::string& file_name) : text_(text), name_(file_name) {}

    const std::string& name() const { return name_; }

    // The next token; nothing at the end of the text. `token_line` receives
    // the line the token starts on.
    std::optional<std::string_view> next_token(int& token_line) {
        skip_separators();
        token_line = line_;
        if (pos_ == text_.size()) return std::nullopt;
        const std::size_t start = pos_;
        while (pos_ < text_.size() && static_cast<unsigned char>(text_[pos_]) > 32) ++pos_;
        return text_.substr(start, pos_ - start);
    }

    // Everything up to and including the next line end.
    void skip_line() {
        while (pos_ < text_.size()) {
            const char c = text_[pos_++];
            if (is_line_end(c)) {
                end_line(c);
                return;
            }
        }
    }

private:
    // Called after a CR or LF has been consumed: a LF right after a CR belongs to it.
    void end_line(char c) {
        ++line_;
        if (c == '\r' && pos_ < text_.size() && text_[pos_] == '\n') ++pos_;
    }

    void skip_separators() {
        while (pos_ < text_.size() && static_cast<unsigned char>(text_[pos_]) <= 32) {
            const char c = text_[pos_++];
            if (is_line_end(c)) end_line(c);
        }
    }

    std::string_view text_;
    std::string name_;
    std::size_t pos_ = 0;
    int line_ = 1;
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_hex_digit(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// [+-] digits [. digits] [(E|e) [+-] digits], with at least one mantissa digit.
bool has_real_syntax(std::string_view t) {
    std::size_t i = 0;
    const std::size_t n = t.size();
    if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
    std::size_t digits = 0;
    for (; i < n && is_digit(t[i]); ++i) ++digits;
    if (i < n && t[i] == '.') {
        ++i;
        for (; i < n && is_digit(t[i]); ++i) ++digits;
    }
    if (digits == 0) return false;
    if (i < n && (t[i] == 'E' || t[i] == 'e')) {
        ++i;
        if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
        std::size_t exponent_digits = 0;
        for (; i < n && is_digit(t[i]); ++i) ++exponent_digits;
        if (exponent_digits == 0) return false;
    }
    return i == n;
}

// One real and the line it stands on; nothing at the end of the text.
struct Number {
    double value;
    int line;
};

std::optional<Number> read_real(TextReader& in) {
    int line = 0;
    const auto token = in.next_token(line);
    if (!token) return std::nullopt;
    const auto reject = [&](const char* why) {
        throw_at(in.name(), line,
                 std::string(invalid_numeric_input) + ": " + quoted(*token, number_token_limit) + why);
    };
    if (token->size() > number_token_limit || !has_real_syntax(*token)) reject("");
    // from_chars takes no leading "+" and ignores the locale.
    const char* first = token->data() + (token->front() == '+' ? 1 : 0);
    const char* last = token->data() + token->size();
    double value = 0;
    const auto [ptr, ec] = std::from_chars(first, last, value);
    if (ec == std::errc::result_out_of_range) reject(" is beyond the range of a double");
    if (ec != std::errc{} || ptr != last) reject("");
    return Number{value, line};
}

// The point count: [+-] decimal digits or "$" hex digits, inside the 32-bit
// signed range; 0 at the end of the file.
long long read_count(TextReader& in, int& token_line) {
    const auto token = in.next_token(token_line);
    if (!token) return 0;
    const std::string_view t = *token;
    const auto reject = [&] {
        throw_at(in.name(), token_line,
                 std::string(invalid_numeric_input) + ": " + quoted(t, count_token_limit));
    };
    if (t.size() > count_token_limit) reject();
    const bool hex = t.front() == '$';
    std::size_t i = 0;
    bool negative = false;
    if (hex) {
        i = 1;
    } else if (t.front() == '+' || t.front() == '-') {
        negative = t.front() == '-';
        i = 1;
    }
    if (i == t.size()) reject();
    constexpr long long limit = 2147483648LL;  // magnitude just outside the signed 32-bit range
    long long magnitude = 0;
    for (; i < t.size(); ++i) {
        const char c = t[i];
        if (hex ? !is_hex_digit(c) : !is_digit(c)) reject();
        const int digit = is_digit(c) ? c - '0' : (c | 0x20) - 'a' + 10;
        magnitude = magnitude * (hex ? 16 : 10) + digit;
        if (magnitude > limit) reject();
    }
    if (!negative && magnitude == limit) reject();
    return negative ? -magnitude : magnitude;
}

// The shortest text that reads back as `value`, for quoting values in messages.
std::string value_text(double value) {
    char buffer[32];
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

std::string at_line(const std::string& file_name, int line) {
    return file_name + ", line " + std::to_string(line) + ": ";
}

// A count alone on the first line, then lines that start with two numbers:
// the shape of a quenchant file, worth naming when one is opened as a grade.
bool looks_like_quenchant(std::string_view text) {
    TextReader in(text, {});
    int count_line = 0;
    const auto count = in.next_token(count_line);
    if (!count) return false;
    const std::string_view digits = count->starts_with('$') || count->starts_with('+') ? count->substr(1) : *count;
    const bool hex = count->starts_with('$');
    if (digits.empty() || digits.find_first_not_of('0') == std::string_view::npos) return false;
    for (const char c : digits)
        if (hex ? !is_hex_digit(c) : !is_digit(c)) return false;
    in.skip_line();
    int points = 0;
    for (; points < 3; ++points) {
        int temp_line = 0, htc_line = 0;
        const auto temp = in.next_token(temp_line);
        if (!temp) break;
        const auto htc = in.next_token(htc_line);
        if (!htc || htc_line != temp_line || !has_real_syntax(*temp) || !has_real_syntax(*htc)) return false;
        in.skip_line();
    }
    return points > 0;
}

// --- Writing -------------------------------------------------------------------

// 23 characters: sign (blank or "-"), d.dddddddddddddd with the 15th
// significant digit rounded half up from the exact binary value, "E", the
// exponent's sign and 4 exponent digits.
std::string grade_number_text(double value) {
    if (value == 0) return " 0.00000000000000E+0000";
    // Every double has an exact decimal expansion of at most 767 significant
    // digits, so this precision leaves nothing to round and digit 16 is exact.
    constexpr int exact_precision = 770;
    std::array<char, exact_precision + 16> buffer{};
    const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), std::fabs(value),
                                   std::chars_format::scientific, exact_precision)
                         .ptr;
    const std::string_view exact(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
    // exact = "d.<770 digits>e±xx"
    std::string digits;
    digits.push_back(exact[0]);
    digits.append(exact.substr(2, 15));
    const std::size_t e = exact.find('e');
    int exponent = 0;
    std::from_chars(exact.data() + e + (exact[e + 1] == '+' ? 2 : 1), exact.data() + exact.size(),
                    exponent);
    const bool round_up = digits[15] >= '5';
    digits.resize(15);
    if (round_up) {
        std::size_t i = digits.size();
        while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
        if (i == 0) {
            digits.front() = '1';
            ++exponent;
        } else {
            ++digits[i - 1];
        }
    }
    std::string text;
    text.push_back(value < 0 ? '-' : ' ');
    text.push_back(digits[0]);
    text.push_back('.');
    text.append(digits, 1, 14);
    text.push_back('E');
    text.push_back(exponent < 0 ? '-' : '+');
    // A double's decimal exponent lies within -324..308: four digits hold it.
    const int magnitude = exponent < 0 ? -exponent : exponent;
    char exponent_digits[4];
    const auto exponent_end = std::to_chars(exponent_digits, exponent_digits + 4, magnitude).ptr;
    text.append(static_cast<std::size_t>(4 - (exponent_end - exponent_digits)), '0');
    text.append(exponent_digits, exponent_end);
    return text;
}

// Entries first..end-1 must lie inside the table; first == end reads or writes none.
void check_grade_range(const std::string& file_name, std::uint16_t first, std::uint16_t end) {
    if (first < GradeTable::first || first > end || end > GradeTable::last + 1)
        throw FileError(std::string(range_check_error) + ": grade entries from " + std::to_string(first) +
                            " up to (not including) " + std::to_string(end) + " do not lie within 1 to " +
                            std::to_string(GradeTable::last),
                        file_name);
}

}  // namespace

// --- Steel grade file ------------------------------------------------------------

namespace {

constexpr int grade_values = GradeTable::last - 1;  // 149 numbers; entry 150 is never stored
constexpr int composition_values = 3 * Composition::size;
constexpr int first_table_value = 85;
constexpr int table_rows = 20;
// Contents that add up to exactly 100 in decimal may exceed it in binary.
constexpr double sum_tolerance = 1e-9;

// The value as the grade writer stores it, so that a saved grade opens with
// the verdict of the grade it was saved from.
double stored_value(double value) {
    const std::string text = grade_number_text(value);
    double back = 0;
    std::from_chars(text.data() + 1, text.data() + text.size(), back);
    return text.front() == '-' ? -back : back;
}

[[noreturn]] void refuse_short_grade(std::string_view text, const std::string& file_name, std::uint16_t first,
                                     std::uint16_t end, std::size_t found, std::size_t wanted) {
    std::string why;
    if (first == GradeTable::first && end == GradeTable::last)
        why = "a steel grade has " + std::to_string(grade_values) + " values";
    else if (static_cast<std::size_t>(end - first) == wanted)
        why = "grade entries " + std::to_string(first) + " to " + std::to_string(end - 1) + " take " +
              std::to_string(wanted) + " values";
    else
        why = "the composition takes " + std::to_string(composition_values) + " values";
    if (looks_like_quenchant(text)) why += " (this looks like a quenchant file)";
    const int line = last_line(text);
    if (line == 0) throw FileError(file_name + ": the file is empty; " + why, file_name);
    throw FileError(file_name + ": ends at line " + std::to_string(line) + " with " + std::to_string(found) +
                        (found == 1 ? " value; " : " values; ") + why,
                    file_name, line);
}

// Values 1..30 are the minimum, maximum and nominal content of each element in mass %.
void check_contents(std::string_view text, const std::string& file_name, const std::vector<Number>& values) {
    const auto hint = [&] { return looks_like_quenchant(text) ? std::string(" (this looks like a quenchant file)") : ""; };
    static constexpr const char* kinds[] = {"minimum", "maximum", "nominal"};
    for (std::size_t j = 0; j < composition_values; ++j) {
        const Number& v = values[j];
        if (v.value >= 0 && v.value <= 100) continue;
        throw FileError(at_line(file_name, v.line) + "the " + kinds[j % 3] + " content of " + element_names[j / 3] +
                            " (" + value_text(v.value) + ") lies outside 0 to 100 %" + hint(),
                        file_name, v.line);
    }
    double sum = 0;
    std::string lines;
    for (int k = 1; k <= Composition::size; ++k) {
        const Number& nominal = values[static_cast<std::size_t>(3 * k - 1)];
        sum += stored_value(nominal.value);
        lines += (k == 1 ? "" : k == Composition::size ? " and " : ", ") + std::to_string(nominal.line);
    }
    if (sum > 100 + sum_tolerance) {
        char buffer[32];
        const auto sum_end = std::to_chars(buffer, buffer + sizeof buffer, sum, std::chars_format::general, 15).ptr;
        throw FileError(file_name + ", lines " + lines + ": the nominal contents sum to " +
                            std::string(buffer, sum_end) + " %, above 100 %" + hint(),
                        file_name, values[2].line);
    }
}

// Stored grades hold rows at temperatures their runs never reach, so an
// unusable row is worth a warning, not a refusal; the kinetics stop on one.
void warn_unusable_rows(const std::string& file_name, const std::vector<Number>& values, ReadWarnings& warnings) {
    for (int r = 0; r < table_rows; ++r) {
        const Number& start = values[static_cast<std::size_t>(first_table_value - 1 + 3 * r)];
        const Number& finish = values[static_cast<std::size_t>(first_table_value + 3 * r)];
        if (std::isfinite(start.value) && std::isfinite(finish.value) && start.value > 0 &&
            finish.value > start.value)
            continue;
        warnings.push_back(at_line(file_name, start.line) + "the transformation table row at " +
                           std::to_string(725 - 25 * r) + " °C is unusable (start " + value_text(start.value) +
                           " s, finish " + value_text(finish.value) + " s): a run that reaches it will stop");
    }
}

}  // namespace

void parse_grade_text(std::string_view contents, const std::string& file_name, std::uint16_t first,
                      std::uint16_t end, GradeTable& grade_data, Composition& composition, ReadWarnings& warnings) {
    check_grade_range(file_name, first, end);
    const std::string_view text = text_body(contents, file_name, "a steel grade");
    // Entry `first` is the file's first number; the composition is always its numbers 3, 6, ..., 30.
    const std::size_t wanted = std::max<std::size_t>(end - first, composition_values);
    std::vector<Number> values;
    values.reserve(wanted);
    TextReader in(text, file_name);
    while (values.size() < wanted) {
        const auto value = read_real(in);
        if (!value) refuse_short_grade(text, file_name, first, end, values.size(), wanted);
        values.push_back(*value);
        in.skip_line();
    }
    check_contents(text, file_name, values);
    ReadWarnings new_warnings;
    if (values.size() >= first_table_value - 1 + 3 * table_rows)
        warn_unusable_rows(file_name, values, new_warnings);

    GradeTable new_grade = grade_data;
    for (int i = first; i < end; ++i) new_grade[i] = values[static_cast<std::size_t>(i - first)].value;
    Composition new_composition;
    for (int k = 1; k <= Composition::size; ++k)
        new_composition[k] = values[static_cast<std::size_t>(3 * k - 1)].value;
    grade_data = new_grade;
    composition = new_composition;
    warnings = std::move(new_warnings);
}

void read_grade_file(const std::string& file_name, std::uint16_t first, std::uint16_t end,
                     GradeTable& grade_data, Composition& composition) {
    ReadWarnings ignored;
    read_grade_file(file_name, first, end, grade_data, composition, ignored);
}

void read_grade_file(const std::string& file_name, std::uint16_t first, std::uint16_t end,
                     GradeTable& grade_data, Composition& composition, ReadWarnings& warnings) {
    check_grade_range(file_name, first, end);
    parse_grade_text(read_whole_file(file_name), file_name, first, end, grade_data, composition, warnings);
}

std::string format_grade_text(const std::string& file_name, std::uint16_t first, std::uint16_t end,
                              const GradeTable& grade_data) {
    check_grade_range(file_name, first, end);
    std::string content;
    content.reserve(static_cast<std::size_t>(end - first) * 25);
    for (int i = first; i < end; ++i) {
        const double value = grade_data[i];
        if (!std::isfinite(value))
            throw FileError(std::string(invalid_float_operation) + ": grade entry " + std::to_string(i) +
                                " is not a finite number, " + file_name + " not written",
                            file_name);
        const std::string text = grade_number_text(value);
        // Near the largest double, rounding to 15 digits can leave the range:
        // such a file could not be read back.
        double back = 0;
        if (std::from_chars(text.data() + 1, text.data() + text.size(), back).ec != std::errc{})
            throw FileError(std::string(invalid_float_operation) + ": grade entry " + std::to_string(i) + " (" +
                                text.substr(text.find_first_not_of(' ')) +
                                ") is beyond the range of a double, " + file_name + " not written",
                            file_name);
        content += text;
        content += "\r\n";
    }
    return content;
}

void write_grade_file(const std::string& file_name, std::uint16_t first, std::uint16_t end,
                      const GradeTable& grade_data) {
    write_file_safely(file_name, format_grade_text(file_name, first, end, grade_data));
}

// --- Quenchant file --------------------------------------------------------------

namespace {

// The first of a kind of lenient reading, with how many more there were: one
// warning per kind, however long the file.
struct Leniency {
    int count = 0;
    int first_line = 0;
    int latest_line = 0;
    std::string first_what;

    void add(int line, std::string what) {
        if (count++ == 0) {
            first_line = line;
            first_what = std::move(what);
        }
        latest_line = line;
    }
    void report(const std::string& file_name, ReadWarnings& warnings) const {
        if (count == 0) return;
        std::string text = at_line(file_name, first_line) + first_what;
        if (count == 2) text += "; 1 more like it on line " + std::to_string(latest_line);
        if (count > 2)
            text += "; " + std::to_string(count - 1) + " more like it, the last on line " + std::to_string(latest_line);
        warnings.push_back(text);
    }
};

std::string points_text(long long n) { return std::to_string(n) + (n == 1 ? " point" : " points"); }

}  // namespace

void read_quenchant_file(const std::string& file_name, DegreeTable& quench_htc, double& largest) {
    ReadWarnings ignored;
    read_quenchant_file(file_name, quench_htc, largest, ignored);
}

void read_quenchant_file(const std::string& file_name, DegreeTable& quench_htc, double& largest,
                         ReadWarnings& warnings) {
    parse_quenchant_text(read_whole_file(file_name), file_name, quench_htc, largest, warnings);
}

void parse_quenchant_text(std::string_view contents, const std::string& file_name, DegreeTable& quench_htc,
                          double& largest, ReadWarnings& warnings) {
    const std::string_view text = text_body(contents, file_name, "a quenchant");
    ReadWarnings new_warnings;
    std::vector<double> temp;  // P(1..n), stored from index 0
    std::vector<double> htc;   // H(1..n)
    std::vector<int> line_of;  // the line each point's temperature stands on
    {
        TextReader in(text, file_name);
        int count_line = 0;
        const long long count = read_count(in, count_line);
        if (count < 0)
            throw_at(file_name, count_line,
                     std::string(range_check_error) + ": negative point count " + std::to_string(count));
        if (count == 0) throw_at(file_name, count_line, std::string(range_check_error) + ": the point count is 0");
        // The count is a 16-bit number: a larger one is no count, not a request for 1000 points.
        if (count > max_count)
            throw_at(file_name, count_line,
                     std::string(range_check_error) + ": the point count " + std::to_string(count) + " is above " +
                         std::to_string(max_count));
        in.skip_line();
        const int n = count > max_points ? max_points : static_cast<int>(count);
        temp.reserve(static_cast<std::size_t>(n));
        htc.reserve(static_cast<std::size_t>(n));
        line_of.reserve(static_cast<std::size_t>(n));
        const std::string count_is = "the point count is " + std::to_string(count);
        const auto refuse_short = [&](long long held, const std::string& why) {
            throw_at(file_name, count_line, count_is + " but the file holds " + points_text(held) + why);
        };
        Leniency unsigned_coefficients, unordered_points;
        for (int j = 0; j < n; ++j) {
            const auto t = read_real(in);
            if (!t) refuse_short(j, "");
            const auto h = read_real(in);
            if (!h)
                refuse_short(j, " (the temperature on line " + std::to_string(t->line) + " has no coefficient)");
            if (h->value < 0)
                unsigned_coefficients.add(h->line, "the coefficient " + value_text(h->value) +
                                                       " is negative; it is read as " + value_text(-h->value));
            if (j > 0 && t->value < temp.back())
                unordered_points.add(t->line, "the point at " + value_text(t->value) +
                                                  " °C lies below the one before it (" + value_text(temp.back()) +
                                                  " °C); the points are used in the file's order");
            temp.push_back(t->value);
            htc.push_back(std::fabs(h->value));
            line_of.push_back(t->line);
            in.skip_line();
        }
        // The lines after the points read that start with a number are further
        // points: the counted ones beyond the first 1000, then any beyond the count.
        const long long unread = count - n;
        long long further = 0;
        int first_further_line = 0, first_uncounted_line = 0;
        int line = 0;
        for (auto token = in.next_token(line); token; token = in.next_token(line)) {
            if (has_real_syntax(*token)) {
                if (further == 0) first_further_line = line;
                if (further == unread) first_uncounted_line = line;
                ++further;
            }
            in.skip_line();
        }
        if (further < unread) refuse_short(n + further, "");

        unsigned_coefficients.report(file_name, new_warnings);
        unordered_points.report(file_name, new_warnings);
        if (unread > 0)
            new_warnings.push_back(at_line(file_name, count_line) + count_is + "; only the first " +
                                   std::to_string(max_points) + " points are read, the " + std::to_string(unread) +
                                   " from line " + std::to_string(first_further_line) + " on are ignored");
        if (further > unread) {
            const long long extra = further - unread;
            new_warnings.push_back(at_line(file_name, first_uncounted_line) + count_is + ", so the " +
                                   (extra == 1 ? std::string("point on this line is") :
                                                 points_text(extra) + " from this line on are") +
                                   " not read");
        }
    }

    const std::size_t n = temp.size();
    DegreeTable table;  // starts at zero, entries 1 and 1000 included
    double new_largest = -1000;
    for (int i = 1; i <= DegreeTable::last; ++i) {
        const double t = i;
        double entry = 0;
        bool set = false;
        if (t > temp[n - 1]) {
            entry = htc[n - 1];
            set = true;
        }
        if (t < temp[0]) {
            entry = htc[0];
            set = true;
        }
        for (std::size_t s = 0; s + 1 < n; ++s) {
            if (!(temp[s] <= t && t <= temp[s + 1])) continue;
            if (temp[s] == temp[s + 1])
                throw FileError(file_name + ", lines " + std::to_string(line_of[s]) + " and " +
                                    std::to_string(line_of[s + 1]) + ": " + invalid_float_operation +
                                    ": both points lie at " + std::to_string(i) + " °C",
                                file_name, line_of[s + 1]);
            const double x = (t - temp[s]) / (temp[s + 1] - temp[s]);
            const double value = std::nearbyint(x * htc[s + 1] + (1 - x) * htc[s]);
            if (!std::isfinite(value))
                throw FileError(file_name + ", lines " + std::to_string(line_of[s]) + " and " +
                                    std::to_string(line_of[s + 1]) + ": " + invalid_float_operation +
                                    ": the coefficient at " + std::to_string(i) + " °C overflows",
                                file_name, line_of[s + 1]);
            entry = value;
            set = true;
        }
        // Only a single point can leave a degree uncovered, the one it stands
        // on: the curve of one point is that point's coefficient throughout.
        if (!set) entry = htc[0];
        table[i] = entry;
        if (entry > new_largest) new_largest = entry;
    }
    quench_htc = table;
    largest = new_largest;
    warnings = std::move(new_warnings);
}

// --- Result file -----------------------------------------------------------------

void write_result_file(const std::string& file_name, const SimulationState& s) {
    if (s.history_count > last_history_record)
        throw FileError(std::string(range_check_error) + ": history_count " + std::to_string(s.history_count) +
                            " is above " + std::to_string(last_history_record) + ", " + file_name +
                            " not written",
                        file_name);
    std::string content;
    const auto number = [&](double value, int decimals, const auto& where) {
        if (!std::isfinite(value))
            throw FileError(std::string(invalid_float_operation) + ": " + where() + " is not a finite number, " +
                                file_name + " not written",
                            file_name);
        std::string text = fixed_text(value, decimals);
        // A negative zero, or a small negative value that shows as zero, is
        // written as zero: "-0.000" would suggest a value the text cannot show.
        if (text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
        content += text;
        content += ' ';
    };
    const auto coordinates = [&](const char* label) {
        content += label;
        for (int i = 0; i < node_count; ++i)
            number(s.node_x[i], 5, [&] { return "node_x[" + std::to_string(i) + "]"; });
        content += "\r\n";
    };

    content += "Temperature evolution (time[s], local coordinate [mm])\r\n";
    coordinates("Time [s] ");
    for (int j = 0; j <= s.history_count; ++j) {
        const Snapshot& snap = s.history[j];
        number(snap.time, 3, [&] { return "the time of snapshot " + std::to_string(j); });
        for (int i = 0; i < node_count; ++i)
            number(snap.nodes[i].temp, 3, [&] {
                return "the temperature of node " + std::to_string(i) + " in snapshot " + std::to_string(j);
            });
        content += "\r\n";
    }
    content += "\r\n";

    content += "Fraction tranformed and hardness evolution\r\n";
    coordinates("Component ");
    const Snapshot& last = s.history[s.history_count];
    const auto fraction_row = [&](const char* label, double SnapshotNode::*fraction, const char* name) {
        content += label;
        for (int i = 0; i < node_count; ++i)
            number(100 * (last.nodes[i].*fraction), 3, [&] {
                return std::string(name) + " of node " + std::to_string(i) + " in snapshot " +
                       std::to_string(s.history_count);
            });
        content += "\r\n";
    };
    fraction_row("Ferrite[%] ", &SnapshotNode::ferrite_pearlite, "the ferrite-pearlite fraction");
    fraction_row("Bainite[%] ", &SnapshotNode::bainite, "the bainite fraction");
    fraction_row("Martensite[%] ", &SnapshotNode::martensite, "the martensite fraction");
    content += "Hardness[HRC] ";
    // Until the hardness step has run, the row has always held the product hardness sum.
    for (int i = 0; i < node_count; ++i) {
        const NodeState& node = s.node_state[i];
        number(s.hardness_pending ? node.product_hardness_sum : node.hardness, 3,
               [&] { return "the hardness of node " + std::to_string(i); });
    }
    content += "\r\n";

    write_file_safely(file_name, content);
}

}  // namespace varkon
