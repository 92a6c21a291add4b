#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, configures, builds and runs every test with CTest.
#   ./run-tests.sh                 the whole suite (build/)
#   OSTREL_SANITIZE=ON ./run-tests.sh   the same under ASan + UBSan (build-asan/)
#   ./run-tests.sh -R Date         extra arguments go to ctest
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps

sanitize=${OSTREL_SANITIZE:-OFF}
werror=OFF
[ -n "${CI:-}" ] && werror=ON
build=build
[ "$sanitize" = ON ] && build=build-asan
jobs=$(nproc)

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DOSTREL_SANITIZE="$sanitize" -DOSTREL_WERROR="$werror" >/dev/null
cmake --build "$build" -j "$jobs"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir "$build" --output-on-failure -j "$jobs" "$@"
