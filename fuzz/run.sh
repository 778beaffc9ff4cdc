#!/usr/bin/env bash
# Builds every libFuzzer target (fuzz/fuzz_<name>.cpp) with clang, the whole engine instrumented, and runs
# each briefly on a copy of its seed corpus (fuzz/corpus/<name>/). Exits non-zero when a target fails to
# build or finds a crash, a hang or a leak; the reproducer is kept in build-fuzz/artifacts/.
#   fuzz/run.sh [SECONDS_PER_TARGET]   (default 20)
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
build="$root/build-fuzz"
seconds="${1:-20}"

if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz: clang++ is not installed; skipping the fuzz targets" >&2
  exit 0
fi

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DLUMO_FUZZ=ON -DLUMO_DESKTOP=OFF >/dev/null

targets=()
for src in "$here"/fuzz_*.cpp; do
  [ -e "$src" ] || continue
  targets+=("$(basename "$src" .cpp)")
done
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz: no targets"
  exit 0
fi
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}"

mkdir -p "$build/artifacts"
status=0
for t in "${targets[@]}"; do
  name="${t#fuzz_}"
  seeds="$here/corpus/$name"
  work="$(mktemp -d)"
  [ -d "$seeds" ] && cp -r "$seeds"/. "$work"/
  echo "fuzz: $t for ${seconds}s on $(ls "$work" | wc -l) seed(s)"
  if ! ASAN_OPTIONS=detect_leaks=1 "$build/fuzz/$t" "$work" -max_total_time="$seconds" -runs=5000000 \
       -timeout=10 -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1 \
       -artifact_prefix="$build/artifacts/$t-" 2>"$build/artifacts/$t.log"; then
    echo "fuzz: $t FAILED (see $build/artifacts/$t.log)" >&2
    tail -n 40 "$build/artifacts/$t.log" >&2
    status=1
  else
    grep -E "^stat::number_of_executed_units|^stat::peak_rss_mb" "$build/artifacts/$t.log" | sed "s/^/fuzz: $t /"
  fi
  rm -rf "$work"
done
exit $status
