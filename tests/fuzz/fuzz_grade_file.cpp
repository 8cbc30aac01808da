// The grade reader on arbitrary bytes. A FileError is an expected outcome; a
// crash, a sanitizer report, any other exception (a RunError from a range
// check included) or a broken invariant is a finding. A grade that reads also
// goes through the writer's text and back, and must open again.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_input.h"
#include "files/grade_file.h"

namespace {

constexpr double sentinel = -12345.0;
const std::string file = "fuzz.gam";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace varkon;
    GradeTable grade;
    grade.fill(sentinel);
    Composition composition;
    composition.fill(sentinel);
    ReadWarnings warnings{"old"};
    try {
        parse_grade_text(fuzz::as_text(data, size), file, 1, 150, grade, composition, warnings);
    } catch (const FileError&) {
        GradeTable untouched;
        untouched.fill(sentinel);
        Composition untouched_composition;
        untouched_composition.fill(sentinel);
        fuzz::require(grade == untouched && composition == untouched_composition, "failed read changed the tables");
        fuzz::require(warnings == ReadWarnings{"old"}, "failed read changed the warnings");
        return 0;
    }
    fuzz::require(grade[150] == sentinel, "entry 150 was read");
    for (int i = 1; i <= 149; ++i) fuzz::require(std::isfinite(grade[i]), "entry not finite");
    for (int k = 1; k <= 10; ++k)
        fuzz::require(composition[k] == grade[content_item(k)], "composition is not the content entry");
    for (int i = 1; i <= 30; ++i) fuzz::require(grade[i] >= 0 && grade[i] <= 100, "content outside 0 to 100 %");
    for (const std::string& w : warnings) fuzz::require(w.starts_with(file + ", line "), "warning names no line");

    std::string text;
    try {
        text = format_grade_text(file, 1, 150, grade);
    } catch (const FileError&) {
        return 0;  // a value that 15 digits would carry out of range
    }
    GradeTable again;
    Composition again_composition;
    ReadWarnings again_warnings;
    try {
        parse_grade_text(text, file, 1, 150, again, again_composition, again_warnings);
    } catch (const FileError&) {
        fuzz::require(false, "a saved grade does not open");
    }
    for (int i = 1; i <= 149; ++i)
        fuzz::require(std::fabs(again[i] - grade[i]) <= 6e-15 * std::fabs(grade[i]), "round trip lost digits");
    return 0;
}
