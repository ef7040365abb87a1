# shellcheck shell=bash
# What the scripts that run Windows programs under Wine share; sourced, not run. WINEPREFIX must
# be set.
#
#   start_wine_server LOG   (re)starts the prefix's server, kept up until `wineserver -k`, and
#                           returns once Wine's port driver has made the port list's key.
#   wine_port_key           that key, where Windows lists the serial ports.
#   wine_reg ARGS...        `wine reg ARGS...`, tried again when Wine could not start reg.exe.

wine_port_key='HKLM\HARDWARE\DEVICEMAP\SERIALCOMM'

# HKLM\HARDWARE lives only as long as the server, and the port driver makes the key anew, volatile,
# when the server's services come up: a moment after the first program has started, so the first
# program can find no key. Until the key is there, reg.exe can neither replace its values nor make
# it (a key under HKLM\HARDWARE must be volatile). Sets wine_server_pid; fails, showing the log's
# end, when the key is not there within a minute.
start_wine_server() {
    local log=$1 deadline=$((SECONDS + 60))
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
    wineserver -p 2>>"$log" &
    # shellcheck disable=SC2034  # read by the scripts that source this
    wine_server_pid=$!
    until wine reg query "$wine_port_key" >>"$log" 2>&1; do
        if ((SECONDS >= deadline)); then
            echo "Wine's port driver made no $wine_port_key within a minute; the end of $log:" >&2
            tail -n 20 "$log" >&2
            return 1
        fi
        sleep 0.5
    done
}

# Now and then Wine cannot start reg.exe at all ("Application could not be started, or no
# application associated with the specified file. ShellExecuteEx failed: Internal error."), seen
# once in a run of dozens of calls: a failure of the launch, not of the change asked for. Three
# tries, a second apart; the reason of each failed try goes to standard error with the rest.
wine_reg() {
    local try
    for try in 1 2 3; do
        wine reg "$@" && return 0
        ((try < 3)) && sleep 1
    done
    return 1
}
