#!/usr/bin/env bash
# Whole-process benchmark: tirnak's filters against `cat file > copy` on one generated SFF file
# that sits in the page cache, then the `len` filter on a file LARGE times bigger, to show that
# peak memory does not grow with the file.
#
#   bench/run.sh [BUILD_DIR]            (default: build/release, from `cmake --preset release`)
#
# Environment: BENCH_DIR (where the files go, default /tmp/tirnak-bench), READS (120000, about
# 300 MB), RUNS (rounds per command, default 11), LARGE (10; lowered to what the disk holds,
# 0 skips the large file).
#
# Wall times come from bash's microsecond clock around each process, peak resident memory
# from /usr/bin/time -v. The commands are run in interleaved rounds, one of each per round,
# so that all of them see the same load on the machine; the figures are medians over the rounds.
# Outputs are deleted before every run: otherwise each run would also pay for the kernel
# discarding the previous run's output (cat and tirnak alike).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$here/build/release}" && pwd)
tirnak=$build/tirnak
sffgen=$build/bench/sffgen
dir=${BENCH_DIR:-/tmp/tirnak-bench}
reads=${READS:-120000}
runs=${RUNS:-11}
large=${LARGE:-10}
seed=7

for tool in "$tirnak" "$sffgen" /usr/bin/time; do
    [[ -x $tool ]] || { echo "run.sh: $tool is missing (build with: cmake --preset release && cmake --build --preset release)" >&2; exit 1; }
done
mkdir -p "$dir"
cd "$dir"

# generate FILE READS: a deterministic file, made again only when its size is not the expected one.
generate() {
    local file=$1 count=$2
    if [[ ! -f $file || ! -f $file.reads || $(cat "$file.reads") != "$count $seed" ]]; then
        echo "generating $file ($count reads) ..." >&2
        "$sffgen" "$file" "$count" "$seed"
        echo "$count $seed" > "$file.reads"
    fi
}

size_of() { stat -c %s "$1"; }

# timed OUTPUT COMMAND...: runs the command once, OUTPUT deleted before; prints "seconds peak_KiB".
timed() {
    local output=$1
    shift
    rm -f "$output"
    local start=$EPOCHREALTIME
    /usr/bin/time -v -o time.txt "$@"
    local end=$EPOCHREALTIME
    # The output goes, and its dirty pages reach the disk, outside the timing: otherwise the
    # next command would pay for writing back this one's output.
    rm -f "$output"
    sync
    local rss
    rss=$(awk -F': ' '/Maximum resident set size/ {print $2}' time.txt)
    awk -v s="$start" -v e="$end" -v r="$rss" 'BEGIN { printf "%.6f %d\n", e - s, r }'
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

small=$dir/run.sff
generate "$small" "$reads"
bytes=$(size_of "$small")

# The same shape for every command: a shell that execs the program with its output redirected.
# Row 1 is a reference, not a target: dd reading in tirnak's piece size and writing in its
# buffer size, which is what any tool pays to pass the bytes through its own memory.
names=("cat file > copy" "dd ibs=32752 obs=1M" "Func GT len 100" "Func GT k2 0.5" "And (Func GT tlen 50) (Func LT ncount 2)" "Rand 0.5")
run_one() { # INDEX FILE
    if [[ $1 -eq 0 ]]; then
        timed copy sh -c 'exec cat "$0" > copy' "$2"
    elif [[ $1 -eq 1 ]]; then
        timed copy sh -c 'exec dd if="$0" of=copy ibs=32752 obs=1M status=none' "$2"
    else
        timed selected.sff sh -c 'exec "$0" "$1" "$2" > /dev/null' "$tirnak" "${names[$1]}" "$2"
    fi
}

cat "$small" > /dev/null # into the page cache
for ((i = 0; i < ${#names[@]}; ++i)); do run_one "$i" "$small" > /dev/null; done # warm-up round
: > samples.txt
for ((round = 1; round <= runs; ++round)); do
    for ((i = 0; i < ${#names[@]}; ++i)); do
        echo "$i $(run_one "$i" "$small")" >> samples.txt
    done
done
rm -f copy selected.sff

printf 'file: %s, %.1f MB, %d reads; medians of %d interleaved rounds\n' "$small" \
    "$(awk -v b="$bytes" 'BEGIN { print b / 1e6 }')" "$reads" "$runs"
printf '%-50s %9s %7s %8s %14s\n' command "time (s)" "x cat" "MB/s" "peak RSS (MiB)"
cat_time=
small_len_rss=
for ((i = 0; i < ${#names[@]}; ++i)); do
    t=$(awk -v i="$i" '$1 == i { print $2 }' samples.txt | median)
    rss=$(awk -v i="$i" '$1 == i { print $3 }' samples.txt | median)
    [[ $i -eq 0 ]] && cat_time=$t
    [[ $i -eq 2 ]] && small_len_rss=$rss
    label=${names[$i]}
    [[ $i -gt 1 ]] && label="tirnak '$label'"
    awk -v l="$label" -v t="$t" -v c="$cat_time" -v b="$bytes" -v r="$rss" \
        'BEGIN { printf "%-50s %9.3f %7.2f %8.0f %14.1f\n", l, t, t / c, b / 1e6 / t, r / 1024 }'
done

if [[ $large -gt 0 ]]; then
    # The large file and the output of the len filter must both fit, with some room to spare.
    free=$(df -P -B1 "$dir" | awk 'NR == 2 { print $4 }')
    while [[ $large -gt 1 ]] && ((bytes * large * 2 + bytes > free)); do large=$((large - 1)); done
    big=$dir/run-x$large.sff
    generate "$big" $((reads * large))
    cat "$big" > /dev/null
    big_times=()
    big_rss=()
    for ((round = 1; round <= 3; ++round)); do
        read -r t rss < <(run_one 2 "$big")
        big_times+=("$t")
        big_rss+=("$rss")
    done
    rm -f selected.sff
    t=$(printf '%s\n' "${big_times[@]}" | median)
    rss=$(printf '%s\n' "${big_rss[@]}" | median)
    big_bytes=$(size_of "$big")
    echo
    printf "tirnak 'Func GT len 100', medians of 3 runs:\n"
    printf '%-28s %9s %8s %14s\n' file "time (s)" "MB/s" "peak RSS (MiB)"
    awk -v b="$bytes" -v r="$small_len_rss" -v t="$(awk -v i=2 '$1 == i { print $2 }' samples.txt | median)" \
        'BEGIN { printf "%-28s %9.3f %8.0f %14.1f\n", sprintf("%.0f MB", b / 1e6), t, b / 1e6 / t, r / 1024 }'
    awk -v b="$big_bytes" -v r="$rss" -v t="$t" -v k="$large" \
        'BEGIN { printf "%-28s %9.3f %8.0f %14.1f\n", sprintf("%.0f MB (x%d)", b / 1e6, k), t, b / 1e6 / t, r / 1024 }'
fi
