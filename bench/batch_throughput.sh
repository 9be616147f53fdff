#!/usr/bin/env bash
# Whole-process measurements of the batch command:
#  1. throughput: fenmarq-batch over DOCS generated theses of PARAGRAPHS paragraphs,
#     every engine on (the settings panels' defaults), with --jobs 1 and --jobs 2,
#     alternating, REPEATS times each; prints every run and the medians;
#  2. peak memory (/usr/bin/time -v) of one file through the pipeline next to the
#     floor on the same file, for theses of 7,000 and 70,000 paragraphs.
#
# Usage: bench/batch_throughput.sh [BUILD_DIR] [REPEATS]
#   BUILD_DIR  a build with -DCMAKE_BUILD_TYPE=Release -DFENMARQ_BUILD_BENCH=ON
#              (default build-release), targets fenmarq-batch and bench_generate
#   DOCS, PARAGRAPHS (environment): default 100 and 3000
set -euo pipefail

build=$(cd "${1:-build-release}" && pwd)
repeats=${2:-5}
docs=${DOCS:-100}
paragraphs=${PARAGRAPHS:-3000}
batch="$build/fenmarq-batch"
gen="$build/bench/bench_generate"
export QT_QPA_PLATFORM=offscreen

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

"$batch" --print-default-config > "$work/preset.json"
"$gen" docs "$work/src" "$docs" "$paragraphs"
echo "# $docs documents of $paragraphs paragraphs ($(du -sh "$work/src" | cut -f1)), $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"

for run in $(seq "$repeats"); do
    for jobs in 1 2; do
        # A fresh copy each time: a run leaves backups beside its sources.
        rm -rf "$work/in" "$work/out"
        cp -r "$work/src" "$work/in"
        start=$(date +%s.%N)
        "$batch" --quiet --config "$work/preset.json" --jobs "$jobs" --output-dir "$work/out" "$work/in"
        end=$(date +%s.%N)
        seconds=$(echo "$end - $start" | bc -l)
        printf 'jobs=%d run=%d seconds=%.2f docs_per_second=%.2f\n' "$jobs" "$run" "$seconds" \
            "$(echo "$docs / $seconds" | bc -l)"
        echo "$seconds" >> "$work/seconds-$jobs"
    done
done
one=$(median < "$work/seconds-1")
two=$(median < "$work/seconds-2")
printf 'median: jobs=1 %.2f s, jobs=2 %.2f s, speed-up %.2fx\n' "$one" "$two" "$(echo "$one / $two" | bc -l)"

peak_kib() { /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ { print $2 }'; }
for size in 7000 70000; do
    rm -rf "$work/mem"
    "$gen" docs "$work/mem" 1 "$size"
    in="$work/mem/thesis-001.docx"
    floor=$(peak_kib "$gen" floor "$in" "$work/mem/floor.docx")
    pipeline=$(peak_kib "$gen" pipeline "$work/preset.json" "$in" "$work/mem/pipeline.docx")
    printf 'peak memory, %d paragraphs: floor %d KiB, pipeline %d KiB, ratio %.2f\n' "$size" "$floor" "$pipeline" \
        "$(echo "$pipeline / $floor" | bc -l)"
done
