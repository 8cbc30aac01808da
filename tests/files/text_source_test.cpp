// Where the readers' text comes from: a file, a pipe, a FIFO, a device, or
// memory. Each source is read once, whole, so every one of them reads alike.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "file_test_support.h"
#include "files/grade_file.h"
#include "files/quenchant_file.h"

namespace varkon::test {
namespace {

constexpr std::size_t size_limit = std::size_t{16} << 20;

// What a read left behind: the tables and warnings, or the error.
struct GradeOutcome {
    GradeTable grade;
    Composition composition;
    ReadWarnings warnings;
    std::optional<std::string> error;
    int error_line = 0;
    bool operator==(const GradeOutcome&) const = default;
};

struct QuenchantOutcome {
    DegreeTable htc;
    double largest = 0;
    ReadWarnings warnings;
    std::optional<std::string> error;
    int error_line = 0;
    bool operator==(const QuenchantOutcome&) const = default;
};

template <typename Outcome, typename Read>
Outcome outcome_of(Read read) {
    Outcome o;
    try {
        read(o);
    } catch (const FileError& e) {
        o.error = e.what();
        o.error_line = e.line();
    }
    return o;
}

GradeOutcome grade_from_file(const std::string& file) {
    return outcome_of<GradeOutcome>(
        [&](GradeOutcome& o) { read_grade_file(file, 1, 150, o.grade, o.composition, o.warnings); });
}

GradeOutcome grade_from_text(const std::string& text, const std::string& name) {
    return outcome_of<GradeOutcome>(
        [&](GradeOutcome& o) { parse_grade_text(text, name, 1, 150, o.grade, o.composition, o.warnings); });
}

QuenchantOutcome quenchant_from_file(const std::string& file) {
    return outcome_of<QuenchantOutcome>(
        [&](QuenchantOutcome& o) { read_quenchant_file(file, o.htc, o.largest, o.warnings); });
}

QuenchantOutcome quenchant_from_text(const std::string& text, const std::string& name) {
    return outcome_of<QuenchantOutcome>(
        [&](QuenchantOutcome& o) { parse_quenchant_text(text, name, o.htc, o.largest, o.warnings); });
}

// A grade with an unusable row, so that a source that loses the warnings shows.
std::string grade_text() {
    std::vector<std::string> lines = grade_lines();
    lines[96] = "0";
    return joined(lines);
}

const char* const quenchant_text = "3\r\n20 500\r\n10 -800\r\n1000 5000\r\n";

class TextSource : public FileTest {};

// The file reader and the parser of text in memory give the same tables,
// warnings and errors, good files and bad alike.
TEST_F(TextSource, TheTextReadersAgreeWithTheFileReaders) {
    std::vector<std::string> grades{grade_text(), grade_text().substr(0, 500), std::string("0\0", 2)};
    std::vector<std::string> quenchants{quenchant_text, "4\r\n1 2\r\n", "2\r\n1 x\r\n"};
    for (const auto& entry : std::filesystem::directory_iterator(VARKON_FILES_TEST_DATA)) {
        const std::string text = read(entry.path().string());
        grades.push_back(text);
        quenchants.push_back(text);
    }
    for (std::size_t i = 0; i < grades.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "grade " << i);
        const std::string file = write("g.gam", grades[i]);
        EXPECT_EQ(grade_from_text(grades[i], file), grade_from_file(file));
    }
    for (std::size_t i = 0; i < quenchants.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "quenchant " << i);
        const std::string file = write("q.scm", quenchants[i]);
        EXPECT_EQ(quenchant_from_text(quenchants[i], file), quenchant_from_file(file));
    }
}

// A pipe as `--grade <(cat steel.gam)` passes it: /dev/fd/N, readable once.
std::optional<std::string> pipe_holding(const std::string& text, int fds[2]) {
    if (::pipe(fds) != 0) return std::nullopt;
    // The texts fit in the pipe's buffer, so the write end can close before the read.
    const bool written = ::write(fds[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fds[1]);
    const std::string name = "/dev/fd/" + std::to_string(fds[0]);
    if (!written || !std::filesystem::exists(name)) return std::nullopt;
    return name;
}

TEST_F(TextSource, AGradeAndAQuenchantReadThroughAPipe) {
    int fds[2] = {-1, -1};
    const std::optional<std::string> grade_pipe = pipe_holding(grade_text(), fds);
    if (!grade_pipe) GTEST_SKIP() << "no pipe reachable through /dev/fd";
    const GradeOutcome through_pipe = grade_from_file(*grade_pipe);
    ::close(fds[0]);
    const GradeOutcome from_text = grade_from_text(grade_text(), *grade_pipe);
    EXPECT_EQ(through_pipe, from_text);
    EXPECT_FALSE(through_pipe.error) << *through_pipe.error;
    EXPECT_EQ(through_pipe.composition[10], 1.25);
    EXPECT_EQ(through_pipe.warnings.size(), 1u);

    const std::optional<std::string> quenchant_pipe = pipe_holding(quenchant_text, fds);
    ASSERT_TRUE(quenchant_pipe);
    const QuenchantOutcome quenchant = quenchant_from_file(*quenchant_pipe);
    ::close(fds[0]);
    EXPECT_EQ(quenchant, quenchant_from_text(quenchant_text, *quenchant_pipe));
    EXPECT_EQ(quenchant.largest, 5000);
    EXPECT_EQ(quenchant.warnings.size(), 2u);  // the dropped sign and the order
}

// A named FIFO: a reader that opened it a second time would wait for a writer
// for ever, so the writer keeps offering one more (empty) connection until the
// read is over, and such a reader reads nothing instead.
TEST_F(TextSource, AGradeReadsFromANamedFifo) {
    const std::string fifo = path("steel.gam");
    if (::mkfifo(fifo.c_str(), 0600) != 0) GTEST_SKIP() << "no FIFO in the temporary folder";
    const std::string text = grade_text();
    std::atomic<bool> read_over{false};
    std::thread writer([&] {
        const int fd = ::open(fifo.c_str(), O_WRONLY);
        if (fd < 0) return;
        const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        ::close(fd);
        EXPECT_TRUE(written);
        while (!read_over) {
            const int again = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (again >= 0) ::close(again);
            std::this_thread::yield();
        }
    });
    const GradeOutcome through_fifo = grade_from_file(fifo);
    read_over = true;
    writer.join();
    EXPECT_EQ(through_fifo, grade_from_text(text, fifo));
    EXPECT_FALSE(through_fifo.error) << *through_fifo.error;
}

TEST_F(TextSource, AnEndlessDeviceIsRefusedAtTheSizeLimit) {
    if (!std::filesystem::exists("/dev/zero")) GTEST_SKIP() << "no /dev/zero";
    GradeTable grade;
    grade.fill(-1);
    Composition composition;
    expect_file_error([&] { read_grade_file("/dev/zero", 1, 150, grade, composition); },
                      "/dev/zero: the file is larger than 16 MiB, too large for a steel grade", 0);
    EXPECT_EQ(grade[1], -1);
}

TEST_F(TextSource, SixteenMebibytesAreTheLimit) {
    std::string grade = grade_text();
    grade.resize(size_limit, ' ');
    std::string quenchant = quenchant_text;
    quenchant.resize(size_limit, ' ');
    EXPECT_EQ(grade_from_file(write("big.gam", grade)).error, std::nullopt);
    EXPECT_EQ(quenchant_from_file(write("big.scm", quenchant)).error, std::nullopt);

    grade.push_back(' ');
    quenchant.push_back(' ');
    const std::string big_grade = write("big.gam", grade), big_quenchant = write("big.scm", quenchant);
    const std::string grade_message = big_grade + ": the file is larger than 16 MiB, too large for a steel grade";
    const std::string quenchant_message = big_quenchant + ": the file is larger than 16 MiB, too large for a quenchant";
    EXPECT_EQ(grade_from_file(big_grade).error, grade_message);
    EXPECT_EQ(grade_from_text(grade, big_grade).error, grade_message);
    EXPECT_EQ(quenchant_from_file(big_quenchant).error, quenchant_message);
    EXPECT_EQ(quenchant_from_text(quenchant, big_quenchant).error, quenchant_message);
}

}  // namespace
}  // namespace varkon::test
