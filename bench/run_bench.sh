#!/bin/sh
# The simulator benchmarks, each beside libsimavr on the same avr-gcc image:
#   B0: a long CPU-bound program with every ATmega128 model bound and idle, against the
#       same run without models (--no-peripherals) and against libsimavr, as
#       instructions/s, each the best of BENCH_RUNS runs (3 unless set);
#   B1: the same program with a Timer0 overflow interrupt every 256 cycles and USART0
#       sending from its UDRE interrupt, against libsimavr, the best of as many runs;
#   B2: idle sleep until 100 Timer1 overflows at CK / 1024 (6.7e9 cycles), wall time;
#   B3: one statement that reaches the I/O space in a loop (io_loop.c) at 16 MHz, against
#       the same run without models and against libsimavr, instructions/s, the best of
#       BENCH_PAIRS (5 unless set) rounds run one after the other on one CPU (BENCH_CPU, the
#       last unless set); the ratios are the medians of each round's ratios, since the
#       machine's speed drifts in phases that a best-of-each would compare across.
# usage: run_bench.sh ZENTRIK_SIM SIMAVR_RUN SOURCE_DIR WORKDIR
set -e
sim=$1; ref=$2; sources=$3; work=$4
mkdir -p "$work"

# build NAME [IMAGE FLAGS]: the image IMAGE (NAME unless given) of SOURCE_DIR/NAME.c built
# with FLAGS, and its stop word address in $stop.
build() {
  image=${2:-$1}
  avr-gcc -mmcu=atmega128 -O2 $3 -o "$work/$image.elf" "$sources/$1.c"
  avr-objcopy -O ihex "$work/$image.elf" "$work/$image.hex"
  stop=$(avr-nm "$work/$image.elf" | awk '$3 == "__stop_program" { print $1 }')
  stop=$(printf '%d' "0x$stop")
  stop=$((stop / 2))
}
value() { awk -F= -v k="$1" '$1 == k { print $2 }' "$2"; }
best() { [ "$2" -gt "$1" ] && echo "$2" || echo "$1"; }
# median NUMBER...: the median of the numbers.
median() {
  printf '%s\n' "$@" | sort -g |
    awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
# run STEM COMMAND...: one run, its output in $work/STEM.out and .err, its instructions/s in $rate.
run() {
  stem=$1; shift
  "$@" >"$work/$stem.out" 2>"$work/$stem.err"
  rate=$(value instructions_per_second "$work/$stem.err")
}
# rounds ROUND: the function ROUND called $runs times.
rounds() {
  i=0
  while [ "$i" -lt "$runs" ]; do
    "$1"
    i=$((i + 1))
  done
}

build cpu_loop
# The best of a few alternating runs of each, so that a busy machine disturbs all alike.
runs=${BENCH_RUNS:-3}
bound=0; bare=0; simavr=0
b0_round() {
  run bound "$sim" --chip ATMega128 --hex "$work/cpu_loop.hex" --zero-sram --stop-at "$stop"
  bound=$(best "$bound" "$rate")
  run bare "$sim" --chip ATMega128 --hex "$work/cpu_loop.hex" --zero-sram --stop-at "$stop" --no-peripherals
  bare=$(best "$bare" "$rate")
  run simavr "$ref" "$work/cpu_loop.hex" "$stop"
  simavr=$(best "$simavr" "$rate")
}
rounds b0_round
echo "B0 program: $(value instructions "$work/bound.out") instructions, $(value cycles "$work/bound.out") cycles (libsimavr: $(value instructions "$work/simavr.out") instructions, $(value cycles "$work/simavr.out") cycles)"
echo "B0 zentrik-sim, models bound: $bound instructions/s"
echo "B0 zentrik-sim, no models:    $bare instructions/s"
echo "B0 libsimavr:                 $simavr instructions/s"
awk -v a="$bound" -v b="$bare" -v c="$simavr" \
  'BEGIN { printf "B0 bound / no models: %.2f (at least 0.95)\nB0 bound / libsimavr:  %.2f (at least 1.0)\n", a / b, a / c }'

build cpu_loop interrupts -DINTERRUPTS
busy=0; simavr=0
b1_round() {
  run busy "$sim" --chip ATMega128 --hex "$work/interrupts.hex" --zero-sram --stop-at "$stop"
  busy=$(best "$busy" "$rate")
  run busy_simavr "$ref" "$work/interrupts.hex" "$stop"
  simavr=$(best "$simavr" "$rate")
}
rounds b1_round
echo "B1 program: $(value instructions "$work/busy.out") instructions, $(value cycles "$work/busy.out") cycles (libsimavr: $(value instructions "$work/busy_simavr.out") instructions, $(value cycles "$work/busy_simavr.out") cycles)"
echo "B1 zentrik-sim: $busy instructions/s"
echo "B1 libsimavr:   $simavr instructions/s"
awk -v a="$busy" -v c="$simavr" 'BEGIN { printf "B1 zentrik-sim / libsimavr: %.2f (at least 1.0)\n", a / c }'

build sleep_timer
"$sim" --chip ATMega128 --hex "$work/sleep_timer.hex" --zero-sram --stop-at "$stop" >"$work/sleep.out" 2>"$work/sleep.err"
"$ref" "$work/sleep_timer.hex" "$stop" >"$work/sleep_simavr.out" 2>"$work/sleep_simavr.err"
echo "B2 program: $(value cycles "$work/sleep.out") cycles (libsimavr: $(value cycles "$work/sleep_simavr.out") cycles)"
echo "B2 zentrik-sim: $(value time "$work/sleep.err") (below 1 s)"
echo "B2 libsimavr:   $(value time "$work/sleep_simavr.err")"

echo "B3 loop body    zentrik-sim   no models    libsimavr   / libsimavr (at least 1.5)   / no models (ports: at least 0.5)"
cpu=${BENCH_CPU:-$(($(nproc) - 1))}
runs=${BENCH_PAIRS:-5}
for n in 0 1 2 3 4 5; do
  build io_loop "io_loop$n" "-DLOOP=$n"
  ours=0; bare=0; simavr=0; to_simavr=; to_bare=
  b3_round() {
    run io taskset -c "$cpu" "$sim" --chip ATMega128 --clock 16000000 --hex "$work/io_loop$n.hex" --zero-sram --stop-at "$stop"
    mine=$rate
    ours=$(best "$ours" "$rate")
    run io_simavr taskset -c "$cpu" "$ref" "$work/io_loop$n.hex" "$stop" 0 16000000
    simavr=$(best "$simavr" "$rate")
    to_simavr="$to_simavr $(awk -v a="$mine" -v c="$rate" 'BEGIN { print a / c }')"
    run io_bare taskset -c "$cpu" "$sim" --chip ATMega128 --clock 16000000 --hex "$work/io_loop$n.hex" --zero-sram --stop-at "$stop" --no-peripherals
    bare=$(best "$bare" "$rate")
    to_bare="$to_bare $(awk -v a="$mine" -v b="$rate" 'BEGIN { print a / b }')"
  }
  rounds b3_round
  case $n in
  0) body="x += PINB" ;;
  1) body="PORTB ^= 1" ;;
  2) body="PORTB = i" ;;
  3) body="EEAR = i" ;;
  4) body="TCNT0 = i" ;;
  5) body="OCR1A = i" ;;
  esac
  # shellcheck disable=SC2086
  awk -v n="$body" -v a="$ours" -v b="$bare" -v c="$simavr" -v rc="$(median $to_simavr)" -v rb="$(median $to_bare)" \
    'BEGIN { printf "B3 %-12s %8.1f M   %8.1f M   %8.1f M   %6.2f                       %6.2f\n", n, a / 1e6, b / 1e6, c / 1e6, rc, rb }'
done
