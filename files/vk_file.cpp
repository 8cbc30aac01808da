#include "vk_file.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "number_text.h"
#include "safe_file.h"

namespace varkon {
namespace {

namespace fs = std::filesystem;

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

// Sequential reader of a text file with the toolkit's number reading rules:
// characters of code 32 or below separate tokens, and CR, LF and CR LF each end
// one line (counted for the messages).
class TextReader {
public:
    explicit TextReader(const std::string& file_name) : name_(file_name) {
        errno = 0;
        file_.reset(std::fopen(file_name.c_str(), "rb"));
        if (!file_) throw_system_error(errno != 0 ? errno : ENOENT, file_name);
    }

    const std::string& name() const { return name_; }

    // The next token, at most `limit` + 1 characters of it (enough to tell that
    // it is too long); nothing at the end of the file. `token_line` receives
    // the line the token starts on.
    std::optional<std::string> next_token(std::size_t limit, int& token_line) {
        skip_separators();
        token_line = line_;
        if (peek() < 0) return std::nullopt;
        std::string token;
        for (int c = peek(); c > 32; c = peek()) {
            if (token.size() <= limit) token.push_back(static_cast<char>(c));
            ++pos_;
        }
        return token;
    }

    // Everything up to and including the next line end.
    void skip_line() {
        for (int c = peek(); c >= 0; c = peek()) {
            ++pos_;
            if (c == '\r' || c == '\n') {
                end_line(c);
                return;
            }
        }
    }

private:
    // The byte at the read position as 0..255, or -1 at the end of the file.
    int peek() {
        if (pos_ == len_ && !refill()) return -1;
        return static_cast<unsigned char>(buffer_[pos_]);
    }

    bool refill() {
        if (at_end_) return false;
        errno = 0;
        len_ = std::fread(buffer_.data(), 1, buffer_.size(), file_.get());
        pos_ = 0;
        if (len_ < buffer_.size()) {
            if (std::ferror(file_.get())) throw_system_error(errno != 0 ? errno : EIO, name_);
            at_end_ = true;
        }
        return len_ > 0;
    }

    // Called after a CR or LF has been consumed: a LF right after a CR belongs to it.
    void end_line(int c) {
        if (line_ < std::numeric_limits<int>::max()) ++line_;
        if (c == '\r' && peek() == '\n') ++pos_;
    }

    void skip_separators() {
        for (int c = peek(); c >= 0 && c <= 32; c = peek()) {
            ++pos_;
            if (c == '\r' || c == '\n') end_line(c);
        }
    }

    std::string name_;
    FilePtr file_;
    std::vector<char> buffer_ = std::vector<char>(65536);
    std::size_t pos_ = 0;
    std::size_t len_ = 0;
    bool at_end_ = false;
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

// One real; 0 at the end of the file.
double read_real(TextReader& in, int* token_line = nullptr) {
    int line = 0;
    const auto token = in.next_token(number_token_limit, line);
    if (token_line) *token_line = line;
    if (!token) return 0.0;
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
    return value;
}

// The point count: [+-] decimal digits or "$" hex digits, inside the 32-bit
// signed range; 0 at the end of the file.
long long read_count(TextReader& in, int& token_line) {
    const auto token = in.next_token(count_token_limit, token_line);
    if (!token) return 0;
    const std::string& t = *token;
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

void read_grade_file(const std::string& file_name, std::uint16_t first, std::uint16_t end,
                     GradeTable& grade_data, Composition& composition) {
    ReadWarnings ignored;
    read_grade_file(file_name, first, end, grade_data, composition, ignored);
}

void read_grade_file(const std::string& file_name, std::uint16_t first, std::uint16_t end,
                     GradeTable& grade_data, Composition& composition, ReadWarnings& warnings) {
    ReadWarnings new_warnings;
    check_grade_range(file_name, first, end);
    GradeTable new_grade = grade_data;
    {
        TextReader in(file_name);
        for (int i = first; i < end; ++i) {
            new_grade[i] = read_real(in);
            in.skip_line();
        }
    }
    // The composition is the nominal value of each triple, lines 3, 6, ..., 30
    // counted from the start whatever part of the table was read.
    Composition new_composition;
    {
        TextReader in(file_name);
        for (int j = 1; j <= 3 * Composition::size; ++j) {
            const double value = read_real(in);
            in.skip_line();
            if (j % 3 == 0) new_composition[j / 3] = value;
        }
    }
    grade_data = new_grade;
    composition = new_composition;
    warnings = std::move(new_warnings);
}

void write_grade_file(const std::string& file_name, std::uint16_t first, std::uint16_t end,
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
    write_file_safely(file_name, content);
}

// --- Quenchant file --------------------------------------------------------------

void read_quenchant_file(const std::string& file_name, DegreeTable& quench_htc, double& largest) {
    ReadWarnings ignored;
    read_quenchant_file(file_name, quench_htc, largest, ignored);
}

void read_quenchant_file(const std::string& file_name, DegreeTable& quench_htc, double& largest,
                         ReadWarnings& warnings) {
    ReadWarnings new_warnings;
    std::vector<double> temp;  // P(1..n), stored from index 0
    std::vector<double> htc;   // H(1..n)
    std::vector<int> line_of;  // the line each point's temperature stands on
    {
        TextReader in(file_name);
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
        for (int j = 0; j < n; ++j) {
            int line = 0;
            temp.push_back(read_real(in, &line));
            htc.push_back(std::fabs(read_real(in)));
            line_of.push_back(line);
            in.skip_line();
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
    for (int i = 0; i < node_count; ++i)
        number(s.node_state[i].hardness, 3, [&] { return "the hardness of node " + std::to_string(i); });
    content += "\r\n";

    write_file_safely(file_name, content);
}

}  // namespace varkon
