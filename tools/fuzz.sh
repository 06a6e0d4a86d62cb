#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer) in build-fuzz/ and runs each for the seconds
# given (default 20); non-zero when one finds a crash. New inputs collect in
# build-fuzz/corpus-<target>/, the seeds in fuzz/ stay as they are.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
targets=(rtfreader profilefile documentcodec)

CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DZELK_BUILD_FUZZ=ON -DZELK_BUILD_TESTS=OFF -DZELK_BUILD_BENCH=OFF >/dev/null
cmake --build build-fuzz --target "${targets[@]/%/_fuzzer}"

for target in "${targets[@]}"; do
    seeds=fuzz/corpus-$target
    options=(-max_len=4096 -max_total_time="$seconds" -artifact_prefix=build-fuzz/"$target"-)
    if [ "$target" = rtfreader ]; then
        seeds=fuzz/corpus
        options+=(-dict=fuzz/rtf.dict)
    fi
    mkdir -p build-fuzz/corpus-"$target"
    echo "fuzzing $target for ${seconds}s"
    build-fuzz/fuzz/"$target"_fuzzer "${options[@]}" build-fuzz/corpus-"$target" "$seeds" \
        2>build-fuzz/"$target".log || {
        tail -n 40 build-fuzz/"$target".log >&2
        exit 1
    }
    grep -E '^Done' build-fuzz/"$target".log
done
