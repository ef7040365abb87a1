# shellcheck shell=bash
# Starting and stopping regulator-sim for the scripts that run pidterm or its sampling against it;
# sourced after scripts/lib/script.bash, not run.
#
#   start_simulator PROGRAM LOG [ARGS...]
#       Starts PROGRAM (a built regulator-sim) with ARGS in the background, its messages going to
#       LOG (replaced), and waits up to 10 s for its first output line, the path of its
#       pseudo-terminal. Sets sim_pid and sim_port. When the simulator ends first or names no
#       port, says so with the end of LOG and exits the script.
#   stop_simulator
#       Ends the simulator that start_simulator started (SIGTERM, then waits for it); does
#       nothing when none runs. Scripts call it from their EXIT trap.

sim_pid=""
sim_port=""

start_simulator() {
    local program=$1 log=$2
    shift 2
    local out=$log.stdout
    : >"$log"
    : >"$out"
    "$program" "$@" >"$out" 2>"$log" &
    sim_pid=$!
    local status
    for _ in $(seq 100); do
        sim_port=$(head -n 1 "$out")
        [ -n "$sim_port" ] && break
        if ! kill -0 "$sim_pid" 2>/dev/null; then
            status=0
            wait "$sim_pid" || status=$?
            sim_pid=""
            tail -n 5 "$log" >&2
            fail "regulator-sim ended (exit $status) before it named its port (log: $log)"
        fi
        sleep 0.1
    done
    if [ -z "$sim_port" ]; then
        stop_simulator
        fail "regulator-sim named no port within 10 s (log: $log)"
    fi
    # A path, not some other first line (the usage, say).
    if [[ "$sim_port" != /* ]]; then
        stop_simulator
        fail "regulator-sim's first line is not a port: '$sim_port' (log: $log)"
    fi
}

stop_simulator() {
    if [ -n "$sim_pid" ] && kill -0 "$sim_pid" 2>/dev/null; then
        kill -TERM "$sim_pid" 2>/dev/null || true
        wait "$sim_pid" 2>/dev/null || true
    fi
    sim_pid=""
}
