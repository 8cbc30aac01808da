#pragma once
// The files the rows of a case table read, against an output of batch.

#include "cli/command.h"
#include "files/case_table.h"

namespace varkon::cli {

// UsageError when `output` names a file that a row of `table` reads, as the
// row opens it: its grade, the grade's thermal side file or its quenchant.
// Every row counts, not only those of one shard: the other shards of a job
// array read theirs while this one writes.
void refuse_output_over_case_files(const NamedFile& output, const CaseTable& table);

}  // namespace varkon::cli
