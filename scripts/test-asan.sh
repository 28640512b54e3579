#!/usr/bin/env bash
# Builds Quelt and every test with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-asan and runs the whole suite there. Any report fails its test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=ON -DQUELT_ASAN=ON >/dev/null
cmake --build build-asan -j"$(nproc)"

# Leaks are checked too; tests/lsan.supp silences only leaks inside third-party libraries.
export ASAN_OPTIONS="detect_leaks=1:check_initialization_order=1:strict_init_order=1:detect_stack_use_after_return=1"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
ctest --test-dir build-asan --output-on-failure -j"$(nproc)"
