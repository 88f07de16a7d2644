#!/bin/sh
# The randomized lockstep as a longer sweep: the fast path against the reference on
# random_io.c for SEEDS seeds from FIRST (default 1000 from 1), each with WRITES random
# register writes (default 2000) and a long run of up to CYCLES cycles (default 3000000).
# A divergence names its seed; the test table takes it as ZK_RANDOM_SEEDS=SEED:1.
# usage: random_lockstep.sh SIMULATOR_TESTS [FIRST [SEEDS [WRITES [CYCLES]]]]
set -e
tests=$1
first=${2:-1}; seeds=${3:-1000}; writes=${4:-2000}; cycles=${5:-3000000}
start=$(date +%s)
ZK_RANDOM_SEEDS="$first:$seeds" ZK_RANDOM_WRITES="$writes" ZK_RANDOM_CYCLES="$cycles" \
  "$tests" --gtest_filter='RandomLockstep.*' --gtest_brief=1
echo "seeds $first..$((first + seeds - 1)), $writes writes, up to $cycles cycles: agreed in $(($(date +%s) - start)) s"
