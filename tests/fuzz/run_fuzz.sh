#!/usr/bin/env bash
# Builds the fuzz targets of the two readers, the result writer and the whole
# pipeline (open, run, hardness, save) with the "fuzz" preset and runs each
# for a minute (FUZZ_SECONDS overrides), seeded from tests/fuzz/seeds/<target>
# (and, for the readers, examples/ and tests/files/data/). Inputs that crash end
# up in build/fuzz/findings/; the exit status is non-zero if any did.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
seconds=${FUZZ_SECONDS:-60}
build="$root/build/fuzz"

cd "$root"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target fuzz_grade_file fuzz_quenchant_file fuzz_result_file fuzz_pipeline

# The readers also start from the example and test files of their format.
declare -A examples=([grade_file]="$root/examples $root/tests/files/data"
                     [quenchant_file]="$root/examples $root/tests/files/data")
status=0
for target in grade_file quenchant_file result_file pipeline; do
  corpus="$build/corpus/$target"
  findings="$build/findings/$target"
  mkdir -p "$corpus" "$findings"
  echo "== ${target} for ${seconds} s"
  # shellcheck disable=SC2086  # the folders of examples[] are meant to split
  if ! "$build/tests/fuzz/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 \
      -dict="$root/tests/fuzz/numbers.dict" -artifact_prefix="$findings/" "$corpus" \
      "$root/tests/fuzz/seeds/$target" ${examples[$target]:-}; then
    echo "!! fuzz_$target found a fault; inputs in $findings (copy them to tests/fuzz/findings/$target/)" >&2
    status=1
  fi
done
exit "$status"
