# shellcheck shell=bash
# What every script shares; sourced by them, not run. Each script sets `set -Eeuo pipefail`
# before sourcing this, so the trap below also fires inside functions.
#
#   fail MESSAGE   prints "scripts/NAME: MESSAGE" on standard error and exits 1.
#
# A command that fails where no `fail` covers it is named on standard error, with its line, before
# the script ends: its own output above says why.

script_name=scripts/$(basename "$0")

fail() {
    echo "$script_name: $*" >&2
    exit 1
}

trap 'echo "$script_name: failed (exit $?) at line $LINENO: $BASH_COMMAND" >&2' ERR
