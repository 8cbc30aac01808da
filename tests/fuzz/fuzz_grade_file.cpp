// read_grade_file on arbitrary bytes. A FileError is an expected outcome; a
// crash, a sanitizer report, any other exception (a RunError from a range
// check included) or a broken invariant is a finding. A file that reads also
// goes through the writer and back.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_input.h"
#include "vk_file.h"

namespace {

constexpr double sentinel = -12345.0;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace varkon;
    static const fuzz::InputFile input("grade");
    const std::string& file = input.name();
    const std::string copy = input.copy();
    fuzz::write_input(file, data, size);

    GradeTable grade;
    grade.fill(sentinel);
    Composition composition;
    composition.fill(sentinel);
    try {
        read_grade_file(file, 1, 150, grade, composition);
    } catch (const FileError&) {
        GradeTable untouched;
        untouched.fill(sentinel);
        Composition untouched_composition;
        untouched_composition.fill(sentinel);
        fuzz::require(grade == untouched && composition == untouched_composition, "failed read changed the tables");
        return 0;
    }
    fuzz::require(grade[150] == sentinel, "entry 150 was read");
    for (int i = 1; i <= 149; ++i) fuzz::require(std::isfinite(grade[i]), "entry not finite");
    for (int k = 1; k <= 10; ++k) fuzz::require(composition[k] == grade[3 * k], "composition is not entry 3k");

    try {
        write_grade_file(copy, 1, 150, grade);
    } catch (const FileError&) {
        return 0;  // a value that 15 digits would carry out of range
    }
    GradeTable again;
    Composition again_composition;
    read_grade_file(copy, 1, 150, again, again_composition);
    for (int i = 1; i <= 149; ++i)
        fuzz::require(std::fabs(again[i] - grade[i]) <= 6e-15 * std::fabs(grade[i]), "round trip lost digits");
    return 0;
}
