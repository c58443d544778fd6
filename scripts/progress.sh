#!/usr/bin/env bash
# Passes on what a script prints and, whenever it has printed nothing for 8 s,
# says what is still at work under it (the tests running, the files compiling), so
# that a long step never looks hung. The script hands its output over itself:
#   exec 3>&1 4>&2 > >(scripts/progress.sh $$) 2>&1
# Usage: scripts/progress.sh PID   (the script whose work to name)
set -u
watched=$1
quiet=8

# The processes under the watched one, but not this one's own, as lines of
# "pid ppid command line".
processes() {
    local dir ppid args
    for dir in /proc/[0-9]*; do
        [ "${dir#/proc/}" != "$BASHPID" ] || continue
        ppid=$(sed -n 's/^PPid:[[:space:]]*//p' "$dir/status" 2>/dev/null) || continue
        args=$(tr '\0' ' ' <"$dir/cmdline" 2>/dev/null) || continue
        [ -n "$ppid" ] && [ -n "$args" ] && printf '%s %s %s\n' "${dir#/proc/}" "$ppid" "$args"
    done | awk -v root="$watched" -v self="$$" '
        { pid[NR] = $1; parent[$1] = $2; line[$1] = $0 }
        END {
            # A process is under root if a parent of it is, and not under this script.
            for (i = 1; i <= NR; i++) {
                p = pid[i]; under = 0
                if (p == self) continue
                for (q = parent[p]; q != "" && q > 1; q = parent[q]) {
                    if (q == self) { under = 0; break }
                    if (q == root) under = 1
                }
                if (under) print line[p]
            }
        }'
}

# What the work is: the tests CTest runs, else the files the compilers are at,
# else the innermost commands.
at_work() {
    processes | awk '
        { pid = $1; parent[pid] = $2; $1 = $2 = ""; args[pid] = substr($0, 3); name[pid] = $3
          sub(".*/", "", name[pid]); has[parent[pid]] = 1; order[++n] = pid }
        function said(text) { if (!(text in seen)) { seen[text] = 1; out = out (out ? ", " : "") text } }
        END {
            for (i = 1; i <= n; i++) {
                p = order[i]; q = parent[p]
                if ((q in name) && name[q] == "ctest")
                    said(match(args[p], /tst_[A-Za-z0-9_]+/) ? substr(args[p], RSTART, RLENGTH) : name[p])
            }
            if (out) { print "tests running: " out; exit }
            for (i = 1; i <= n; i++) {
                p = order[i]
                if (name[p] !~ /^(cc|c\+\+|gcc|g\+\+|clang|clang\+\+|x86_64-linux-gnu-g\+\+)(-[0-9]+)?$/) continue
                if (match(args[p], / -c [^ ]+/)) {
                    file = substr(args[p], RSTART + 4, RLENGTH - 4); sub(".*/", "", file); said("compiling " file)
                } else if (match(args[p], / -o [^ ]+/)) {
                    file = substr(args[p], RSTART + 4, RLENGTH - 4); sub(".*/", "", file); said("linking " file)
                }
            }
            if (out) { print out; exit }
            for (i = 1; i <= n; i++)
                if (!(order[i] in has)) said(name[order[i]])
            print out ? out : "waiting"
        }'
}

last=$SECONDS
pending=
while :; do
    if IFS= read -r -t "$quiet" line; then
        printf '%s%s\n' "$pending" "$line"
        pending=
        last=$SECONDS
    elif [ $? -gt 128 ]; then
        # Quiet for a while; what came of a line so far waits for the rest of it.
        pending+=$line
        echo "[still at work after $((SECONDS - last)) s without output: $(at_work)]"
    else
        [ -z "$pending$line" ] || printf '%s%s\n' "$pending" "$line"
        break
    fi
done
