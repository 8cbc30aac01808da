#!/usr/bin/env bash
# Builds the fuzz targets of the two readers, the result writer and the whole
# pipeline (open, run, hardness, save) with the "fuzz" preset and runs each
# for a minute (FUZZ_SECONDS overrides), seeded from the test fixtures. Inputs that crash end up in
# build/fuzz/findings/; the exit status is non-zero if any did.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
seconds=${FUZZ_SECONDS:-60}
build="$root/build/fuzz"

cd "$root"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target fuzz_grade_file fuzz_quenchant_file fuzz_result_file fuzz_pipeline

declare -A patterns=([grade]="*.gam" [quenchant]="*.scm" [result]="" [pipeline]="")
status=0
for reader in grade quenchant result pipeline; do
  seeds="$build/seeds/$reader"
  corpus="$build/corpus/$reader"
  findings="$build/findings/$reader"
  mkdir -p "$seeds" "$corpus" "$findings"
  if [[ $reader == pipeline ]]; then
    cp "$root"/tests/fuzz/seeds/pipeline/* "$seeds"/
  elif [[ -n ${patterns[$reader]} ]]; then
    # shellcheck disable=SC2086  # the pattern is meant to expand
    cp "$root"/tests/files/data/${patterns[$reader]} "$seeds"/
  fi
  echo "== ${reader} for ${seconds} s"
  target=fuzz_${reader}_file
  [[ $reader == pipeline ]] && target=fuzz_pipeline
  if ! "$build/tests/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 \
      -dict="$root/tests/fuzz/numbers.dict" -artifact_prefix="$findings/" "$corpus" "$seeds"; then
    echo "!! $target found a fault; inputs in $findings" >&2
    status=1
  fi
done
exit "$status"
