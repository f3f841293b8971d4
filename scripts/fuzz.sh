#!/usr/bin/env bash
# Fuzzes every parser of outside data for a given time each:
#   scripts/fuzz.sh <seconds> [target...]
# Builds the libFuzzer programs under the fuzz preset (clang, ASan + UBSan,
# tree build-fuzz/), then runs each target over a copy of its corpus for
# <seconds>, two at a time (JOBS changes that). New inputs go to
# build-fuzz/fuzz-work/<target>/corpus; a finding is written to
# build-fuzz/fuzz-work/<target>/ as crash-*, leak-* or timeout-*: fix it and
# add the input to fuzz/corpus/<target>/. Prints one line per target:
# executions and findings. Exit code 1 when anything was found.
set -euo pipefail
cd "$(dirname "$0")/.."

[ $# -ge 1 ] && [[ $1 =~ ^[0-9]+$ ]] || { echo "usage: $0 <seconds> [target...]" >&2; exit 2; }
seconds=$1
shift
all_targets=(profile config hive command_line utf8 language_ini catalogue manifest url_file_name
             progress chainer_section layout)
if [ $# -gt 0 ]; then targets=("$@"); else targets=("${all_targets[@]}"); fi

configure=(cmake --preset fuzz)
if command -v ccache >/dev/null 2>&1; then
  configure+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
"${configure[@]}" >/dev/null
cmake --build --preset fuzz -j "${JOBS:-2}" --target "${targets[@]/#/rw_fuzz_}"

work=build-fuzz/fuzz-work
run_one() {
  local target=$1 dir=$work/$1
  rm -rf "$dir"
  mkdir -p "$dir/corpus"
  cp fuzz/corpus/"$target"/* "$dir/corpus/"
  # A leak in a third-party library is not ours to find here; memory and
  # arithmetic faults, hangs and broken properties are.
  (cd "$dir" && ASAN_OPTIONS=detect_leaks=0 \
     "../../bin/rw_fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=3072 \
       -max_len=70000 -print_final_stats=1 corpus \
       >"log.txt" 2>&1) || true
  local runs findings
  runs=$(grep -m1 'stat::number_of_executed_units' "$dir/log.txt" | awk '{print $2}')
  findings=$(find "$dir" -maxdepth 1 \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' \
             -o -name 'oom-*' \) | wc -l)
  printf '%-16s executions %-10s findings %s\n' "$target" "${runs:-?}" "$findings"
}

export -f run_one
export seconds work
printf '%s\n' "${targets[@]}" | xargs -P "${JOBS:-2}" -I{} bash -c 'run_one {}' | tee "$work.txt"
! grep -q 'findings [1-9]' "$work.txt"
