#!/bin/sh
# Runs the same long avr-gcc program on zentrik-sim and on libsimavr and prints both
# instruction rates and their ratio (zentrik-sim / libsimavr), each the best of BENCH_RUNS
# runs (3 unless set).
# usage: run_bench.sh ZENTRIK_SIM SIMAVR_RUN SOURCE.c WORKDIR
set -e
sim=$1; ref=$2; source=$3; work=$4
mkdir -p "$work"
avr-gcc -mmcu=atmega128 -O2 -o "$work/cpu_loop.elf" "$source"
avr-objcopy -O ihex "$work/cpu_loop.elf" "$work/cpu_loop.hex"
stop=$(avr-nm "$work/cpu_loop.elf" | awk '$3 == "__stop_program" { print $1 }')
stop=$(printf '%d' "0x$stop")
stop=$((stop / 2))

value() { awk -F= -v k="$1" '$1 == k { print $2 }' "$2"; }
# The best of a few alternating runs of each, so that a busy machine disturbs both alike.
runs=${BENCH_RUNS:-3}
z_ips=0
s_ips=0
i=0
while [ "$i" -lt "$runs" ]; do
  "$sim" --chip ATMega128 --hex "$work/cpu_loop.hex" --zero-sram --stop-at "$stop" >"$work/zentrik.out" 2>"$work/zentrik.err"
  "$ref" "$work/cpu_loop.hex" "$stop" >"$work/simavr.out" 2>"$work/simavr.err"
  z=$(value instructions_per_second "$work/zentrik.err")
  s=$(value instructions_per_second "$work/simavr.err")
  [ "$z" -gt "$z_ips" ] && z_ips=$z
  [ "$s" -gt "$s_ips" ] && s_ips=$s
  i=$((i + 1))
done
echo "program: $(value instructions "$work/zentrik.out") instructions, $(value cycles "$work/zentrik.out") cycles (libsimavr: $(value instructions "$work/simavr.out") instructions, $(value cycles "$work/simavr.out") cycles)"
echo "zentrik-sim: $z_ips instructions/s"
echo "libsimavr:   $s_ips instructions/s"
awk -v a="$z_ips" -v b="$s_ips" 'BEGIN { printf "ratio:       %.2f\n", a / b }'
