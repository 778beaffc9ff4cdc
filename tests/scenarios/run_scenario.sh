#!/bin/sh
# Runs one scenario script and compares what the runner printed with the .expected file beside it.
# Compared text: standard output, then each standard-error line prefixed "# stderr: ", then "# exit N".
# To refresh an expected file after a deliberate change: run_scenario.sh LUMO_SIM SCRIPT --update
set -u
sim="$1"
script="$2"
expected="${script%.sim}.expected"
out=$(mktemp) || exit 1
err=$(mktemp) || exit 1
trap 'rm -f "$out" "$err" "$out.all"' EXIT
"$sim" "$script" >"$out" 2>"$err"
status=$?
{
  cat "$out"
  sed 's/^/# stderr: /' "$err"
  echo "# exit $status"
} >"$out.all"
if [ "${3:-}" = "--update" ]; then
  cp "$out.all" "$expected"
  exit 0
fi
if ! diff -u "$expected" "$out.all"; then
  echo "scenario $(basename "$script") differs from $(basename "$expected")" >&2
  exit 1
fi
