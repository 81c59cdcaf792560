#!/usr/bin/env bash
# Builds Kestrune and runs every test: the normal build with the core and GUI tests, the
# address+undefined sanitizer build of the core tests, and each fuzz target for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

jobs=$(nproc)
export CTEST_OUTPUT_ON_FAILURE=1

echo "== Build and test"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"
ctest --test-dir build -j "$jobs" --timeout 600

echo "== Sanitizer build (address, undefined) of the core tests"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DKESTRUNE_GUI=OFF -DKESTRUNE_SANITIZE=ON -DKESTRUNE_BENCH=OFF
cmake --build build-asan -j "$jobs"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan -j "$jobs" --timeout 600

echo "== Fuzz targets"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKESTRUNE_GUI=OFF -DKESTRUNE_FUZZ=ON -DKESTRUNE_TESTS=OFF
cmake --build build-fuzz -j "$jobs"
ctest --test-dir build-fuzz -j "$jobs" --timeout 600

echo "All tests passed."
