#!/bin/sh
# Installs what is missing, builds everything with the tests and runs them.
#   ./test.sh [--werror] [--sanitize | --tsan] [--ru-locale] [ctest arguments…]
# The build folder is build-test/ (Release), never run.sh's build/, so neither rebuilds the other.
#   --werror     compiler warnings of the project's code are errors (as in CI)
#   --sanitize   build and run in build-sanitize/ (RelWithDebInfo) under AddressSanitizer and
#                UndefinedBehaviorSanitizer; the fuzz corpora are replayed there too (FuzzCorpus.*)
#   --tsan       build in build-tsan/ (RelWithDebInfo) under ThreadSanitizer and run the tests of the work on
#                threads there: the chunked work and its pool, the run engine's rows and yields, the .xlsx
#                reader's pieces, the series search and its evaluators, the suggestion run and the checker's
#                suggest command, the analyses of the tester's path, the search of the fewest precise
#                conductors
#   --ru-locale  run the tests under a ru_RU.UTF-8 locale generated into the build folder (the C library's
#                decimal comma; no change to the system)
# TARVELIN_JOBS caps the parallel compile and test jobs (default: all cores).
set -e
cd "$(dirname "$0")"
werror=OFF
sanitize=OFF
tsan=OFF
locale=""
jobs=${TARVELIN_JOBS:-$(nproc)}
while [ $# -gt 0 ]; do
  case "$1" in
    --werror) werror=ON ;;
    --sanitize) sanitize=ON ;;
    --tsan) tsan=ON ;;
    --ru-locale) locale=ru_RU.UTF-8 ;;
    *) break ;;
  esac
  shift
done
./scripts/install-deps.sh
if [ "$sanitize" = ON ] && [ "$tsan" = ON ]; then
  echo "test.sh: --sanitize and --tsan need separate runs" >&2
  exit 2
fi
targets=""
if [ "$tsan" = ON ]; then
  folder=build-tsan
  cmake -S . -B "$folder" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVELIN_BUILD_TESTS=ON -DTARVELIN_BUILD_BENCH=OFF \
    -DTARVELIN_TSAN=ON -DTARVELIN_WERROR="$werror" >/dev/null
  # Only the core tests (with the checker they run) hold the tests selected below.
  targets="--target tarvelin_core_tests"
  # A race ends the test that made it, with both stacks.
  TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1 second_deadlock_stack=1}"
  export TSAN_OPTIONS
  # Left out: the tests of budgets of a few milliseconds, which must find a row within them; the instrumented
  # build runs several times slower, and they test a timing, not the threads.
  set -- -R '^(ParallelChunks|WorkerPool|ParallelRows|EngineRun|EngineEquivalence|EngineYield|Yield|XlsxReader|SeriesSearch|ToleranceEvaluator|AdcEvaluator|SuggestionRecords|SuggestCommand|PathModel|PathSearch|PreciseConductors)\.' \
    -E '^(SuggestCommand\.SearchTimeTakesTheWindowsRange|SeriesSearch\.CancelBeforeTheFirstRowAndBudgetEnds)$' "$@"
elif [ "$sanitize" = ON ]; then
  folder=build-sanitize
  cmake -S . -B "$folder" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVELIN_BUILD_TESTS=ON -DTARVELIN_BUILD_BENCH=OFF \
    -DTARVELIN_SANITIZE=ON -DTARVELIN_WERROR="$werror" >/dev/null
  # Every finding (leaks at exit too) ends the test that made it, with the stack of undefined behaviour.
  UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
  export UBSAN_OPTIONS
else
  folder=build-test
  cmake -S . -B "$folder" -DCMAKE_BUILD_TYPE=Release -DTARVELIN_BUILD_TESTS=ON -DTARVELIN_WERROR="$werror" >/dev/null
fi
# shellcheck disable=SC2086 # the target option is two words or none
cmake --build "$folder" -j "$jobs" $targets
if [ -n "$locale" ]; then
  # Generated once per build folder from the sources of the locales package.
  if [ ! -d "$folder/locale/$locale" ]; then
    mkdir -p "$folder/locale"
    localedef -i "${locale%%.*}" -f "${locale#*.}" "$folder/locale/$locale"
  fi
  LOCPATH="$(pwd)/$folder/locale"
  LANG=$locale
  LC_ALL=$locale
  TARVELIN_TEST_LOCALE=$locale
  export LOCPATH LANG LC_ALL TARVELIN_TEST_LOCALE
fi
cd "$folder" && ctest --output-on-failure -j "$jobs" "$@"
