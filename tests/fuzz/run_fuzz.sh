#!/usr/bin/env bash
# Builds the fuzz targets of the two readers and the result writer with the
# "fuzz" preset and runs each for a minute (FUZZ_SECONDS overrides), the
# readers seeded from the test fixtures. Inputs that crash end up in
# build/fuzz/findings/; the exit status is non-zero if any did.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
seconds=${FUZZ_SECONDS:-60}
build="$root/build/fuzz"

cd "$root"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target fuzz_grade_file fuzz_quenchant_file fuzz_result_file

declare -A patterns=([grade]="*.gam" [quenchant]="*.scm" [result]="")
status=0
for reader in grade quenchant result; do
  seeds="$build/seeds/$reader"
  corpus="$build/corpus/$reader"
  findings="$build/findings/$reader"
  mkdir -p "$seeds" "$corpus" "$findings"
  if [[ -n ${patterns[$reader]} ]]; then
    # shellcheck disable=SC2086  # the pattern is meant to expand
    cp "$root"/tests/files/data/${patterns[$reader]} "$seeds"/
  fi
  echo "== fuzz_${reader}_file for ${seconds} s"
  if ! "$build/tests/fuzz/fuzz_${reader}_file" -max_total_time="$seconds" -print_final_stats=1 \
      -dict="$root/tests/fuzz/numbers.dict" -artifact_prefix="$findings/" "$corpus" "$seeds"; then
    echo "!! fuzz_${reader}_file found a fault; inputs in $findings" >&2
    status=1
  fi
done
exit "$status"
