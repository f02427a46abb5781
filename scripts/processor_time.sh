# Sourced by the scripts that print each step's processor time
# (scripts/test-windows.sh, scripts/qt-windows.sh): cpu_now puts the
# processor time so far (user and system, of the processes this shell
# waited for, over all cores), in whole seconds, into $cpu. The builtin
# `times` runs in this shell (its output goes to a file: in a command
# substitution it would count the subshell's children, none). The file is
# removed when the script ends.
times_file=$(mktemp)
trap 'rm -f "$times_file"' EXIT
cpu=0
cpu_now() {
  times >"$times_file"
  cpu=$(awk 'NR == 2 {
    n = 0
    for (i = 1; i <= 2; ++i) { split($i, t, /[ms]/); n += t[1] * 60 + t[2] }
    printf "%d\n", n
  }' "$times_file")
}
