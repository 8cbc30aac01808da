// The files a case table's rows read, each named by its row, checked against the outputs of batch.

#include "cli/batch_files.h"

#include <set>
#include <string>

#include "cli/checks.h"
#include "files/thermal_file.h"

namespace varkon::cli {

namespace {

// "case c45-r10 (cases.csv line 3)", as the user finds the row.
std::string case_name(const CaseTable& table, const CaseRow& row) {
    const std::string where = table.file + " line " + std::to_string(row.line);
    return row.id().empty() ? "the case on " + where : "case " + row.id() + " (" + where + ")";
}

}  // namespace

void refuse_output_over_case_files(const NamedFile& output, const CaseTable& table) {
    // A file that many rows name is compared once, and named by the first.
    std::set<std::string> compared;
    const auto refuse = [&](const CaseRow& row, const std::string& what, const std::string& file) {
        if (!compared.insert(file).second || !same_file(output.name, file)) return;
        throw UsageError(output.option + " and " + what + " of " + case_name(table, row) +
                         " name the same file: " + output.name);
    };
    for (const CaseRow& row : table.rows) {
        if (!row.grade().empty()) {
            const std::string grade = case_file(table, row.grade());
            refuse(row, "the grade", grade);
            refuse(row, "the thermal side file of the grade", thermal_file_for(grade));
        }
        if (!row.quenchant().empty()) refuse(row, "the quenchant", case_file(table, row.quenchant()));
    }
}

}  // namespace varkon::cli
