#!/bin/sh
# The main window's simulator run against zentrik-sim on the same long avr-gcc program
# (bench/cpu_loop.c, ATmega128): the window runs the CPU alone, through its debug host and
# message pump, so it is compared with zentrik-sim --no-peripherals (and shown beside the
# run with every model bound), each the best of BENCH_RUNS runs (3 unless set). The window
# runs once more with every debug window of the chip open: it should keep at least half of
# zentrik-sim's speed.
# usage: app_run_bench.sh APP_RUN ZENTRIK_SIM SOURCE_DIR WORKDIR
set -e
app=$1; sim=$2; sources=$3; work=$4
mkdir -p "$work"
avr-gcc -mmcu=atmega128 -O2 -o "$work/cpu_loop.elf" "$sources/cpu_loop.c"
avr-objcopy -O ihex "$work/cpu_loop.elf" "$work/cpu_loop.hex"
stop=$(avr-nm "$work/cpu_loop.elf" | awk '$3 == "__stop_program" { print $1 }')
stop=$(( $(printf '%d' "0x$stop") / 2 ))
value() { awk -F= -v k="$1" '$1 == k { print $2 }' "$2"; }
best() { [ "$2" -gt "$1" ] && echo "$2" || echo "$1"; }

runs=${BENCH_RUNS:-3}
window=0; open=0; bare=0; bound=0
i=0
while [ "$i" -lt "$runs" ]; do
  "$app" ATMega128 "$work/cpu_loop.hex" "$stop" >"$work/app.out" 2>"$work/app.err"
  "$app" --windows ATMega128 "$work/cpu_loop.hex" "$stop" >"$work/open.out" 2>"$work/open.err"
  "$sim" --chip ATMega128 --hex "$work/cpu_loop.hex" --stop-at "$stop" --no-peripherals >"$work/bare.out" 2>"$work/bare.err"
  "$sim" --chip ATMega128 --hex "$work/cpu_loop.hex" --stop-at "$stop" >"$work/bound.out" 2>"$work/bound.err"
  window=$(best "$window" "$(value instructions_per_second "$work/app.err")")
  cmp -s "$work/app.out" "$work/open.out" || { echo "the run with the windows open ends elsewhere" >&2; exit 1; }
  open=$(best "$open" "$(value instructions_per_second "$work/open.err")")
  bare=$(best "$bare" "$(value instructions_per_second "$work/bare.err")")
  bound=$(best "$bound" "$(value instructions_per_second "$work/bound.err")")
  i=$((i + 1))
done
echo "program: $(value instructions "$work/app.out") instructions in the window, $(value instructions "$work/bare.out") in zentrik-sim"
echo "main window run:                $window instructions/s"
echo "main window, every window open: $open instructions/s"
echo "zentrik-sim, CPU alone:         $bare instructions/s"
echo "zentrik-sim, every model bound: $bound instructions/s"
awk -v a="$window" -v b="$bare" -v c="$bound" -v o="$open" \
  'BEGIN { printf "window / zentrik-sim CPU alone: %.2f (at least 0.95)\nwindow / zentrik-sim with models: %.2f\n", a / b, a / c
           printf "windows open / zentrik-sim with models: %.2f (at least 0.5)\n", o / c }'
