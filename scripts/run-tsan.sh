#!/usr/bin/env bash
# Runs the unit tests and the end-to-end tests of batches over several
# connections against a ThreadSanitizer build; fails on any report, which
# each run writes to a file of its own (the program's own stderr is its
# terminal, where a report would only garble the screen). Waits are doubled
# for its slowness.
#   scripts/run-tsan.sh build-dir
set -euo pipefail
build=$(cd "${1:?usage: run-tsan.sh build-dir}" && pwd)
top=$(cd "$(dirname "$0")/.." && pwd)
reports="$build/tsan-reports"
rm -rf "$reports"
mkdir -p "$reports"
export TSAN_OPTIONS="log_path=$reports/report second_deadlock_stack=1 history_size=4 suppressions=$top/tests/tsan.supp"

status=0
"$build/tarn_tests" || status=1
cd "$top/tests/e2e"
TARN_E2E_TIMEOUT=${TARN_E2E_TIMEOUT:-40} TARN_BINARY="$build/tarn" TARN_SOURCE_DIR="$top" /usr/bin/python3 -m pytest -q -p no:cacheprovider \
  test_parallel.py test_parallel_faults.py test_parallel_questions.py test_parallel_vsftpd.py test_queue.py \
  test_signals.py test_tree_upload.py || status=1

if compgen -G "$reports/report*" > /dev/null; then
  echo "ThreadSanitizer reports:" >&2
  for report in "$reports"/report*; do
    echo "== $report" >&2
    cat "$report" >&2
  done
  status=1
fi
exit $status
