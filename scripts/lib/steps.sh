# shellcheck shell=bash
# Steps of a long script (bash), timed, with a summary at the end: sourced by .ci/run and
# scripts/sanitizer-tests.
#
#   step NAME COMMAND [ARGS...]  prints "== NAME", runs the command and notes PASS or FAIL
#                                with its time; returns the command's status, so steps can be
#                                chained with && where a later one needs an earlier one.
#   step_summary TITLE           prints "== TITLE" and a line for each step so far; returns 1
#                                when any of them failed.
step_lines=()
step_failed=0

step() {
    local name=$1
    shift
    local start=$SECONDS status=0
    echo "== $name"
    "$@" || status=$?
    local took=$((SECONDS - start))
    if [ "$status" -eq 0 ]; then
        step_lines+=("$(printf 'PASS  %-40s %3dm%02ds' "$name" $((took / 60)) $((took % 60)))")
    else
        step_lines+=("$(printf 'FAIL  %-40s %3dm%02ds  (status %d)' "$name" $((took / 60)) \
            $((took % 60)) "$status")")
        step_failed=1
    fi
    return "$status"
}

step_summary() {
    echo
    echo "== $1"
    printf '%s\n' "${step_lines[@]}"
    return "$step_failed"
}
