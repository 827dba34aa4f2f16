#!/usr/bin/env bash
# Measures what the README's table of measurements holds, in one run, and
# prints it as that table: the engine bench (every row this CPU has, the
# literal composition and the GMP peer, at N = 100, 1000 and 2158), the whole
# program's time for a pass of 2158 through a pipe, and, where their builds
# are there, the page's sizes and times in headless Chromium and the DOS
# pass under DOSBox. Everything on one CPU (the last of those it may use).
#
#   bench/measure.sh            after the bench preset (cmake --workflow --preset bench)
#                               and the default one; the web and dos presets for their rows
#                               (the DOS pass takes about 30 s of DOSBox at 3000 cycles)
set -euo pipefail
cd "$(dirname "$0")/.."

bench=build-bench/bench/machin-bench
program=build/machin-pi
[ -x "$bench" ] || { echo "measure: no $bench: run cmake --workflow --preset bench" >&2; exit 1; }
[ -x "$program" ] || { echo "measure: no $program: run cmake --workflow --preset default" >&2; exit 1; }
cpu=$(taskset -cp $$ | sed 's/.*: //; s/.*[,-]//')

cpu_name=$(sed -n 's/^model name\s*: //p' /proc/cpuinfo | head -1)
echo "Measured by bench/measure.sh on $(date -u +%Y-%m-%d): ${cpu_name:-$(uname -m)}," \
  "$(nproc --all) CPUs, pinned to CPU $cpu; $(g++ --version | head -1); $(. /etc/os-release && echo "$PRETTY_NAME")."
echo

# The engine: one row a path and N, from the bench's own blocks (the last
# column where the CPU has the AVX2 lanes).
echo "| N | path | a call | × literal | × GMP peer | × AVX2 lanes |"
echo "|---|---|---|---|---|---|"
taskset -c "$cpu" "$bench" --n=100 --n=1000 --n=2158 --benchmark_filter=NONE 2>/dev/null |
  awk '
    /^N = / { n = $3; next }
    n && NF == 0 { n = 0; next }
    n && /^  / && !/a call/ {
      for (i = 1; i <= NF; i++) if ($i ~ /^(ns|us|ms|s)$/) break
      name = $1
      for (j = 2; j <= i - 2; j++) name = name " " $j
      unit = $i == "us" ? "µs" : $i
      printf "| %s | %s | %s %s | %s× | %s | %s |\n", n, name, $(i - 1), unit, $(i + 1), \
        $(i + 2) == "" ? "" : $(i + 2) "×", $(i + 3) == "" ? "" : $(i + 3) "×"
    }'
echo

# The whole program: a pass of 2158 through a pipe, as a user runs it, the
# median of 21 runs; and its size.
times=()
for _ in $(seq 21); do
  start=$EPOCHREALTIME
  printf '2158\n' | taskset -c "$cpu" "$program" > /dev/null
  end=$EPOCHREALTIME
  times+=("$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f", (b - a) * 1000 }')")
done
median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n 11p)
echo "| the program | figure |"
echo "|---|---|"
stripped=$(mktemp)
strip -o "$stripped" "$program"
echo "| \`printf '2158\\n' \\| machin-pi > /dev/null\`, the whole process, median of 21 | $median ms |"
echo "| \`build/machin-pi\`, the Release build, stripped | $(($(stat -c %s "$stripped") / 1024)) KB |"
rm -f "$stripped"

# The page, in headless Chromium pinned to the same CPU.
if [ -f build-web/web/site/index.html ] && [ -d platform/web/node_modules ]; then
  taskset -c "$cpu" node bench/web_page.mjs | sed -n 's/^\(.*\): \(.*\)$/| page: \1 | \2 |/p'
fi

# The DOS pass under DOSBox at a fixed cycle count, by the emulator's clock,
# so the same from run to run.
if [ -f build-dos/MACHINPI.COM ]; then
  platform/dos/tests/pass_time.sh build-dos |
    sed -n 's/^DOS, \(.*\): \(.*\)$/| DOS: `MACHINPI.COM`, \1, DOSBox'"'"'s clock | \2 |/p'
  echo "| DOS: \`MACHINPI.COM\` | $(($(stat -c %s build-dos/MACHINPI.COM) / 1024)) KB |"
fi
