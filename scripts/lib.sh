# Shared by scripts/run and scripts/test.
repo_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# "<suite>: N passed, N failed" from GoogleTest XML reports (a missing report counts as one failure).
gtest_summary() {
    local suite=$1
    shift
    local passed=0 failed=0 file
    for file in "$@"; do
        if [[ ! -s "$file" ]]; then
            failed=$((failed + 1))
            continue
        fi
        read -r p f < <(awk '
            /<testcase / { total++; current = total; if ($0 ~ /result="skipped"/) skipped++ }
            /<failure/ { failed_case[current] = 1 }
            END { n = 0; for (k in failed_case) n++; print total - skipped - n, n }' "$file")
        passed=$((passed + p))
        failed=$((failed + f))
    done
    echo "$suite: $passed passed, $failed failed"
    [[ $failed -eq 0 ]]
}
