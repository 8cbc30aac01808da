#pragma once
// What the fuzz targets share: the input as text for the readers, a file of
// each process's own for the writer (so that parallel fuzzing jobs do not
// share one), and the report of a broken invariant.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <system_error>

namespace varkon::fuzz {

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// A file name of this process's own, removed again when the process ends.
class InputFile {
public:
    explicit InputFile(const char* stem) {
        std::random_device seed;
        name_ = (std::filesystem::temp_directory_path() /
                 (std::string("varkon_fuzz_") + stem + "_" + std::to_string(seed())))
                    .string();
    }
    ~InputFile() {
        std::error_code ignored;
        std::filesystem::remove(name_, ignored);
    }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    const std::string& name() const { return name_; }

private:
    std::string name_;
};

inline void write_input(const std::string& file, const std::uint8_t* data, std::size_t size) {
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (!out) std::abort();
    if (size != 0 && std::fwrite(data, 1, size, out) != size) std::abort();
    if (std::fclose(out) != 0) std::abort();
}

// A broken invariant is a finding: stop with a report.
inline void require(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

}  // namespace varkon::fuzz
