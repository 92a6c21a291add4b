#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, configures, builds and runs every test with CTest.
#   ./run-tests.sh                 the whole suite (build/)
#   OSTREL_SANITIZE=ON ./run-tests.sh   the same under ASan + UBSan (build-asan/, clang; the tree
#                                  scripts/run-fuzz builds its targets in)
#   ./run-tests.sh -R Date         extra arguments go to ctest
#   CI=1 ./run-tests.sh            also -Werror, and fails on files clang-format would change; then
#                                  the suite again (fault tests aside) under another time zone and
#                                  locale, and the fuzz targets (scripts/run-fuzz, build-asan/)
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps

# In CI every tracked C++ file must stand as .clang-format formats it.
if [ -n "${CI:-}" ]; then
  unformatted=()
  while IFS= read -r file; do
    clang-format --dry-run --Werror "$file" >/dev/null 2>&1 || unformatted+=("$file")
  done < <(git ls-files '*.cpp' '*.h')
  if [ ${#unformatted[@]} -gt 0 ]; then
    echo "run-tests: these files differ from .clang-format (run clang-format -i on them):" >&2
    printf '  %s\n' "${unformatted[@]}" >&2
    exit 1
  fi
fi

# CI builds only the fuzz targets of the sanitizer tree: the whole tree and its suite beside the
# plain ones do not fit CI's time on two cores (README, "Developing").
sanitize=${OSTREL_SANITIZE:-OFF}
werror=OFF
[ -n "${CI:-}" ] && werror=ON
jobs=${OSTREL_JOBS:-$(nproc)}
# Object files cached under one clone serve any other clone of the project on this machine.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}

build=build
select=()
rerun=(-LE fault)
if [ "$sanitize" = ON ]; then
  # -Werror stays with the plain build: scripts/run-fuzz configures this tree without it.
  build=build-asan
  ./scripts/configure-asan
  # The fuzz targets of the same tree run through scripts/run-fuzz, for their own time.
  select=(-LE '^fuzz$')
  rerun=(-LE '^(fault|fuzz)$')
else
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOSTREL_WERROR="$werror" >/dev/null
fi
cmake --build "$build" -j "$jobs"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/lsan.supp}
ctest --test-dir "$build" --output-on-failure -j "$jobs" "${select[@]}" "$@"

if [ -n "${CI:-}" ]; then
  # Nothing may depend on the machine's zone or language: a zone with a half-hour offset and a
  # locale with a decimal comma.
  echo "run-tests: again under TZ=Asia/Kolkata LC_ALL=de_DE.UTF-8"
  TZ=Asia/Kolkata LC_ALL=de_DE.UTF-8 ctest --test-dir "$build" --output-on-failure -j "$jobs" "${rerun[@]}" "$@"
  OSTREL_JOBS=$jobs ./scripts/run-fuzz
fi
