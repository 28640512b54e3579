#!/usr/bin/env bash
# Installs what is missing, builds the benchmarks into build-bench/ and runs them all; prints
# one table: each figure of the program next to its floor, measured in the same run.
# The full output of every benchmark goes to build-bench/bench-log.txt.
# Usage: scripts/bench.sh [--build-only]   (--build-only: build them, run nothing; for CI)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh libbenchmark-dev libxdamage-dev
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DQUELT_BENCH=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build build-bench -j"$(nproc)"
[ "${1:-}" = "--build-only" ] && exit 0
# Start-up is measured on the program as installed (template in share/quelt).
rm -rf build-bench/install
cmake --install build-bench --prefix "$PWD/build-bench/install" >/dev/null

cd build-bench
# The attachment and document files are written here, beside the build.
if [ "$(stat -f -c %T .)" = "tmpfs" ]; then
  echo "warning: $(pwd) is in memory (tmpfs): the attachment copies will not touch a disk" >&2
fi
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  XDG_RUNTIME_DIR="$(mktemp -d)"
  export XDG_RUNTIME_DIR
  trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
fi

log=bench-log.txt
: >"$log"
failed=0
run() {
  echo "== $*" >>"$log"
  echo "running $1 ..." >&2
  if ! "$@" >>"$log" 2>&1; then
    echo "$1 failed; see build-bench/$log" >&2
    failed=1
  fi
}
run bench/startup-bench install/bin/quelt Quelt bench/bare-text-window "Bare text" 21
run bench/startup-bench bench/bare-text-window "Bare text" bench/bare-window Bare 21 \
  "(window with text vs bare window)"
run bench/document-bench --benchmark_color=false
run bench/attach-bench 300 5
run bench/typing-bench --benchmark_color=false
run bench/recovery-typing-bench --benchmark_color=false
run bench/check-bench 10000 7
run bench/office-table-bench 10000 9

target() {
  case "$1" in
    *"(window with text vs bare window)"|"startup: fork to window mapped"|*"the walk left out"*) echo "info" ;;
    "office table"*"open, sort and filter") echo "1.5" ;;
    "office table"*) echo "info" ;;
    startup*) echo "1.3" ;;
    memory*) echo "1.15" ;;
    "document load+save"*) echo "1.5" ;;
    "document growth"*) echo "1.25" ;;
    attachments*) echo "1.1" ;;
    typing*) echo "1.2" ;;
    "check growth"*) echo "1.25" ;;
    check*) echo "1.5" ;;
    *) echo "?" ;;
  esac
}

echo
echo "| benchmark | project | floor | ratio | target |"
echo "|---|---|---|---|---|"
grep -a $'RESULT\t' "$log" | sed $'s/^.*RESULT\t/RESULT\t/' | while IFS=$'\t' read -r _ name project floor ratio; do
  goal="$(target "$name")"
  mark=""
  if [ "$goal" != "info" ] && [ "$goal" != "?" ] &&
    awk -v r="$ratio" -v t="$goal" 'BEGIN { exit !(r > t) }'; then
    mark=" (miss)"
  fi
  echo "| $name | $project | $floor | $ratio$mark | ≤ $goal |" | sed 's/≤ info/info/'
done
exit "$failed"
