#!/usr/bin/env bash
# Installs what is missing, builds the test build (AddressSanitizer,
# LeakSanitizer and UndefinedBehaviorSanitizer) and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMORVIK_SANITIZE=ON >/dev/null
cmake --build build/test
# Each test carries its own sanitizer settings, leak detection included
# (cmake/MorvikTesting.cmake).
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build/test --output-on-failure -j"$(nproc)"
# Each reason a test was skipped for (such as the shared fixtures missing), once.
sed -n '/: Skipped$/{n;s/^/skipped: /;p}' build/test/Testing/Temporary/LastTest.log | sort -u
