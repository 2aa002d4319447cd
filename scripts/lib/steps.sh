# shellcheck shell=bash
# Steps of a long script (bash), timed, with a summary at the end: sourced by .ci/run and
# scripts/sanitizer-tests.
#
#   step NAME COMMAND [ARGS...]  prints "== NAME", runs the command and notes PASS or FAIL
#                                with its time; returns the command's status, so steps can be
#                                chained with && where a later one needs an earlier one.
#   step_summary TITLE           prints "== TITLE" and a line for each step so far; returns 1
#                                when any of them failed.
#   step_note TEXT...            (inside a step, also from a script it runs) adds a line under
#                                the step's line in the summary: what failed, so that the last
#                                lines of a long log name it.
#   step_note_failed_tests DIR   notes the tests that failed in CTest's last run in DIR.
step_lines=()
step_failed=0

step() {
    local name=$1
    shift
    local start=$SECONDS status=0
    local STEP_NOTES
    STEP_NOTES=$(mktemp)
    export STEP_NOTES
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
    local note
    while IFS= read -r note; do
        step_lines+=("      $note")
    done <"$STEP_NOTES"
    rm -f "$STEP_NOTES"
    return "$status"
}

step_note() {
    if [ -n "${STEP_NOTES:-}" ]; then
        echo "$*" >>"$STEP_NOTES"
    fi
}

# CTest keeps "NUMBER:NAME" lines of the failed tests of its last run.
step_note_failed_tests() {
    local list="$1/Testing/Temporary/LastTestsFailed.log" line n=0
    [ -f "$list" ] || return 0
    while IFS= read -r line; do
        n=$((n + 1))
        ((n <= 20)) && step_note "failed: ${line#*:}"
    done <"$list"
    ((n <= 20)) || step_note "... and $((n - 20)) more"
    return 0
}

step_summary() {
    echo
    echo "== $1"
    printf '%s\n' "${step_lines[@]}"
    return "$step_failed"
}
