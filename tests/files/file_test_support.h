#pragma once
// A private temporary folder per test, and byte-exact file helpers.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "model/core/errors.h"

namespace varkon::test {

class FileTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("varkon_files_") + info->test_suite_name() + "_" + info->name();
        for (char& c : name)
            if (c == '/') c = '_';
        // A folder of its own: another build's tests may run the same test at the same time.
        std::string pattern = (std::filesystem::temp_directory_path() / (name + "_XXXXXX")).string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr) << "cannot make a folder for " << name;
        dir_ = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                     ignored);
        std::filesystem::remove_all(dir_, ignored);
    }

    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    const std::filesystem::path& dir() const { return dir_; }

    std::string write(const std::string& name, const std::string& bytes) const {
        std::ofstream out(path(name), std::ios::binary);
        out << bytes;
        EXPECT_TRUE(out.good()) << "cannot write fixture " << name;
        return path(name);
    }

    static std::string read(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        EXPECT_TRUE(in.good()) << "cannot read " << file;
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    static std::string data(const std::string& name) { return std::string(VARKON_FILES_TEST_DATA) + "/" + name; }

private:
    std::filesystem::path dir_;
};

// Runs `action`, which must throw FileError with exactly `message` and `line`.
inline void expect_file_error(const std::function<void()>& action, const std::string& message, int line) {
    try {
        action();
        ADD_FAILURE() << "no error, expected: " << message;
    } catch (const FileError& e) {
        EXPECT_EQ(e.what(), message);
        EXPECT_EQ(e.line(), line);
    }
}

// The 149 lines of a grade that opens without a warning: element k has the
// range 0 to 2 % and the nominal content k/8 %, the further data are 0 and
// table row r has start 10 + r s, finish 100 + 10r s and 200 + 10r HV.
inline std::vector<std::string> grade_lines() {
    std::vector<std::string> lines;
    for (int k = 1; k <= 10; ++k) {
        lines.push_back("0");
        lines.push_back("2");
        lines.push_back(std::to_string(125 * k) + "e-3");  // integers only: the text must not follow the locale
    }
    while (lines.size() < 84) lines.push_back("0");
    for (int r = 0; r < 20; ++r) {
        lines.push_back(std::to_string(10 + r));
        lines.push_back(std::to_string(100 + 10 * r));
        lines.push_back(std::to_string(200 + 10 * r));
    }
    while (lines.size() < 149) lines.push_back("0");
    return lines;
}

// The lines, each ended by `end`.
inline std::string joined(const std::vector<std::string>& lines, const std::string& end = "\r\n") {
    std::string text;
    for (const std::string& line : lines) text += line + end;
    return text;
}

// ASCII text as UTF-16, little-endian or big-endian, without a byte-order mark.
inline std::string utf16(const std::string& text, bool little_endian) {
    std::string out;
    for (const char c : text) {
        out.push_back(little_endian ? c : '\0');
        out.push_back(little_endian ? '\0' : c);
    }
    return out;
}

}  // namespace varkon::test
