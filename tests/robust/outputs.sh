#!/usr/bin/env bash
# What a run promises about what it writes: standard output and standard error that cannot be
# written are a failure; an output and its preview go in place together or not at all; a full
# temporary disk during a command gives the host's message and leaves nothing; runs at the same
# time give the bytes of a run alone and never a mixture; the clean-up at start removes what
# killed runs left and never what a running one owns.
source "$(dirname "$0")/../support/e2e.bash"
set -m
W() { winpath "$1"; }
exe="$ZFX_BUILD/bin/zelmar.exe"
cd "$work"
sox -n -r 22050 -c 2 -b 16 in.wav synth 5 sine 300 sine 451 gain -3
printf 'the old output\n' >old.bytes

# Mounts a small tmpfs on $1 (size $2) and remembers it for the clean-up; false when this
# machine does not let us (not root, no tmpfs).
mounts=()
small_disk() {
    mkdir -p "$1"
    mount -t tmpfs -o "size=$2" tmpfs "$1" 2>/dev/null || return 1
    mounts+=("$1")
}
trap 'for m in "${mounts[@]}"; do umount "$m" 2>/dev/null || true; done; rm -rf "$work"' EXIT

# ---- Standard output and standard error that cannot be written ----
for verb in "list" "info $(W in.wav)" "run Mute $(W in.wav) -o $(W m.wav)" "help"; do
    rc=0
    # shellcheck disable=SC2086
    wine "$exe" $verb >/dev/full 2>err.txt || rc=$?
    [ "$rc" -eq 2 ] || fail "$verb > /dev/full: exit $rc, not 2"
    grep -q '^zelmar: cannot write to standard output: ' err.txt ||
        fail "$verb > /dev/full: no reason on standard error: $(cat err.txt)"
done
# A run that succeeds with a message for standard error (DC Offset finds no offset to remove),
# which cannot be written.
rc=0
wine "$exe" run "DC Offset" "$(W in.wav)" -o "$(W dc.wav)" >/dev/null 2>/dev/full || rc=$?
[ "$rc" -eq 2 ] || fail "a message on a standard error that cannot be written: exit $rc, not 2"

# ---- Runs at the same time ----
# Eight runs on eight files at once, each against the same run alone.
for i in 1 2 3 4 5 6 7 8; do
    sox -n -r 22050 -c 2 -b 16 "in$i.wav" synth 3 sine $((200 + 50 * i)) gain -$i
    wine "$exe" run Volume --preset $((i % 3 + 1)) "$(W "in$i.wav")" -o "$(W "alone$i.wav")" -q ||
        fail "the run alone on in$i.wav failed"
done
pids=()
for i in 1 2 3 4 5 6 7 8; do
    wine "$exe" run Volume --preset $((i % 3 + 1)) "$(W "in$i.wav")" -o "$(W "together$i.wav")" -q &
    pids+=($!)
done
for p in "${pids[@]}"; do wait "$p" || fail "one of eight runs at once failed"; done
for i in 1 2 3 4 5 6 7 8; do
    cmp -s "alone$i.wav" "together$i.wav" || fail "run $i of eight at once differs from the run alone"
done
# Four runs writing one output: one complete result of one of them, no temporary file.
commands=(Mute Invert/Flip Reverse "Fade In")
for i in 0 1 2 3; do
    wine "$exe" run "${commands[$i]}" "$(W in.wav)" -o "$(W "one$i.wav")" -q || fail "${commands[$i]} alone failed"
done
for round in 1 2 3 4 5 6; do
    pids=()
    for i in 0 1 2 3; do
        wine "$exe" run "${commands[$i]}" "$(W in.wav)" -o "$(W shared.wav)" -q &
        pids+=($!)
    done
    for p in "${pids[@]}"; do wait "$p" || fail "round $round: a run writing the shared output failed"; done
    match=""
    for i in 0 1 2 3; do cmp -s shared.wav "one$i.wav" && match=$i; done
    [ -n "$match" ] || fail "round $round: the shared output is none of the four results"
    left="$(ls | grep '^zmr' || true)"
    [ -z "$left" ] || fail "round $round: temporary files left beside the shared output: $left"
done

# ---- An output and its preview: together or not at all ----
if small_disk "$work/full" 1m; then
    head -c 900000 /dev/zero >full/filler
    cp old.bytes out.wav
    for out in out.wav fresh.wav; do
        rc=0
        wine "$exe" run Volume --preset 1 "$(W in.wav)" -o "$(W "$out")" --preview "$(W full/preview.wav)" \
            >/dev/null 2>err.txt || rc=$?
        [ "$rc" -eq 2 ] || fail "a preview that cannot be saved ($out): exit $rc"
        grep -q 'nothing written' err.txt || fail "a preview that cannot be saved: $(cat err.txt)"
        cmp -s old.bytes out.wav || fail "a preview that cannot be saved: the output was replaced"
        [ ! -e fresh.wav ] || fail "a preview that cannot be saved: a new output was written"
        [ "$(ls -A full)" = filler ] || fail "a preview that cannot be saved: left: $(ls -A full)"
    done
    # Both written when both can be.
    rm full/filler
    wine "$exe" run Volume --preset 1 "$(W in.wav)" -o "$(W out.wav)" --preview "$(W full/preview.wav)" -q ||
        fail "an output and its preview that fit: the run failed"
    [ -s full/preview.wav ] && ! cmp -s old.bytes out.wav || fail "an output and its preview that fit: not both written"
else
    echo "cannot mount a tmpfs here: the full-disk cases are skipped"
fi

# The preview cannot be put in place after the output was (the fault plan fails the second
# rename): the output gets its old contents back, or goes again when it did not exist.
mkdir -p back
for first in old none; do
    printf 'old output' >back/old-out
    printf 'old preview' >back/preview.wav
    if [ "$first" = old ]; then cp back/old-out back/out.wav; else rm -f back/out.wav; fi
    rc=0
    ZELMAR_FAULTS=rename-fail=2 wine "$exe" run Volume --preset 1 "$(W in.wav)" -o "$(W back/out.wav)" \
        --preview "$(W back/preview.wav)" >/dev/null 2>err.txt || rc=$?
    what="a preview that cannot be put in place (output $first)"
    [ "$rc" -eq 2 ] || fail "$what: exit $rc"
    grep -q 'nothing written' err.txt || fail "$what: $(cat err.txt)"
    if [ "$first" = old ]; then
        cmp -s back/old-out back/out.wav || fail "$what: the output did not get its old contents back"
    else
        [ ! -e back/out.wav ] || fail "$what: the new output stayed"
    fi
    [ "$(cat back/preview.wav)" = "old preview" ] || fail "$what: the preview changed"
    left="$(ls back | grep -v -x -e old-out -e out.wav -e preview.wav || true)"
    [ -z "$left" ] || fail "$what: left: $left"
done

# An output and a read-only preview replaced together: nothing is left beside them (the old
# preview's second name, kept until both were in place, goes too).
mkdir -p ro
printf old >ro/out.wav
printf old >ro/preview.wav
chmod 444 ro/preview.wav
wine "$exe" run Volume --preset 1 "$(W in.wav)" -o "$(W ro/out.wav)" --preview "$(W ro/preview.wav)" -q ||
    fail "an output and a read-only preview: the run failed"
[ "$(ls ro | tr '\n' ' ')" = "out.wav preview.wav " ] || fail "an output and a read-only preview: left: $(ls ro)"

# ---- The temporary disk filling up during a command ----
sox -n -r 44100 -c 2 -b 16 in44.wav synth 5 sine 300 sine 451 gain -3
# what | tmpfs size | host's message expected | command | its values | input | more options
# (The data file holds only what was written to it until Delay/Echo flushes the document, so
# the sizes put the full disk in the echo tail's room and in the work file respectively.)
full_temp_cases=(
    "Insert Silence|4m|1|Insert Silence|1 60000000|in.wav|"
    "Delay/Echo's echo tail|600k|1|Delay/Echo|0 0 500000 200000 -30 -90|in44.wav|--yes"
    "Delay/Echo's work file beside the data file|1800k|0|Delay/Echo|0 0 500000 200000 -30 -90|in44.wav|--yes"
)
mkdir -p tmpdisk
for case in "${full_temp_cases[@]}"; do
    IFS='|' read -r what size message command params input more <<<"$case"
    umount tmpdisk 2>/dev/null || true
    small_disk "$work/tmpdisk" "$size" || break
    cp old.bytes out.wav
    rc=0
    # shellcheck disable=SC2086
    wine "$exe" run "$command" --params "$params" "$(W "$input")" -o "$(W out.wav)" \
        --temp "$(W tmpdisk)" $more >/dev/null 2>err.txt || rc=$?
    [ "$rc" -eq 2 ] || fail "$what on a full temporary disk: exit $rc"
    if [ "$message" = 1 ]; then
        grep -q -x "zelmar: You don't have enough temporary disk space to complete the operation." err.txt ||
            fail "$what on a full temporary disk: not the host's message: $(cat err.txt)"
    fi
    cmp -s old.bytes out.wav || fail "$what on a full temporary disk: the output was replaced"
    [ -z "$(ls -A tmpdisk)" ] || fail "$what on a full temporary disk: left: $(ls -A tmpdisk)"
done

# The data file takes the samples a command writes as it writes them: a command that stores
# them through the cache window and ignores FlushBuffer's answer is not told when they do not
# fit, and must not come out as a command that changed nothing.
for command in Invert/Flip Mute Distortion "Convert to 8-Bit"; do
    umount tmpdisk 2>/dev/null || true
    small_disk "$work/tmpdisk" 400k || break
    cp old.bytes out.wav
    rc=0
    wine "$exe" run "$command" "$(W in44.wav)" -o "$(W out.wav)" --temp "$(W tmpdisk)" \
        >/dev/null 2>err.txt || rc=$?
    what="$command with its changes on a full temporary disk"
    [ "$rc" -eq 2 ] || fail "$what: exit $rc: $(cat err.txt)"
    grep -q -x "zelmar: $command: its changes could not be written to the working data (the disk of the data file is full); nothing written" err.txt ||
        fail "$what: $(cat err.txt)"
    cmp -s old.bytes out.wav || fail "$what: the output was replaced"
    [ -z "$(ls -A tmpdisk)" ] || fail "$what: left: $(ls -A tmpdisk)"
done

# The editor's own operations move the sound in the data file: on a full temporary disk the
# step fails with the reason, and nothing is written or left behind.
for edit in "Delete|--select|0..0.1" "Insert File|--file|$(W in44.wav)|--cursor|0.5" \
    "Crop|--select|0.1..4.9"; do
    IFS='|' read -r -a argv <<<"$edit"
    umount tmpdisk 2>/dev/null || true
    small_disk "$work/tmpdisk" 400k || break
    cp old.bytes out.wav
    rc=0
    wine "$exe" run "${argv[@]}" "$(W in44.wav)" -o "$(W out.wav)" --temp "$(W tmpdisk)" \
        >/dev/null 2>err.txt || rc=$?
    what="${argv[0]} on a full temporary disk"
    [ "$rc" -eq 2 ] || fail "$what: exit $rc: $(cat err.txt)"
    grep -q "^zelmar: ${argv[0]}: .*full.*; nothing written$" err.txt || fail "$what: $(cat err.txt)"
    cmp -s old.bytes out.wav || fail "$what: the output was replaced"
    [ -z "$(ls -A tmpdisk)" ] || fail "$what: left: $(ls -A tmpdisk)"
done

# ---- The clean-up at start: what killed runs left, never what a running one owns ----
mkdir -p tmp out
rm -f err.txt
ZELMAR_FAULTS=hold-save=1 wine "$exe" run Volume --preset 1 "$(W in.wav)" -o "$(W out/held.wav)" \
    --temp "$(W tmp)" >/dev/null 2>err.txt &
held=$!
for i in $(seq 600); do grep -q 'holding at' err.txt 2>/dev/null && break; sleep 0.1; done
own="$(ls tmp)"
save="$(ls out)"
[[ "$own" =~ ^zelmar([0-9a-f]+)-([0-9a-f]{16})_[0-9a-f]+$ ]] || fail "the held run's folder is not named by its owner: $own"
pid="${BASH_REMATCH[1]}"
[[ "$save" =~ ^zmr${pid}-[0-9a-f]{16}_[0-9a-f]+\.tmp$ ]] || fail "the held run's save is not named by its owner: $save"
# Left by processes that do not run: one with the held run's id but another start time (a reused
# id), one of the older form with an id nobody has. Kept: the running one's, an older-form name
# with its id, and files of the user that merely look alike.
mkdir "tmp/zelmar$pid-0000000000000001_1" "tmp/zelmarfff1_1" "tmp/zelmar${pid}_7"
head -c 2000000 /dev/zero >"tmp/zelmar$pid-0000000000000001_1/zk$pid-0000000000000001_1.dat"
printf x >"out/zmr$pid-0000000000000001_3.tmp"
printf x >out/zmr_notes.tmp
printf x >out/zk12_x.txt
rc=0
wine "$exe" copy "$(W in.wav)" -o "$(W out/other.wav)" --temp "$(W tmp)" >/dev/null 2>sweep.txt || rc=$?
[ "$rc" -eq 0 ] || fail "a run beside a held one failed: $(cat sweep.txt)"
grep -q '^zelmar: removed 1.9 MB of temporary files left by runs that were stopped$' sweep.txt ||
    fail "the clean-up did not say what it removed: $(cat sweep.txt)"
[ "$(ls tmp | sort | tr '\n' ' ')" = "$(printf '%s\n' "$own" "zelmar${pid}_7" | sort | tr '\n' ' ')" ] ||
    fail "the clean-up removed the wrong folders: left $(ls tmp)"
[ "$(ls out | sort | tr '\n' ' ')" = "$(printf '%s\n' "$save" other.wav zk12_x.txt zmr_notes.tmp | sort | tr '\n' ' ')" ] ||
    fail "the clean-up removed the wrong files beside the output: left $(ls out)"
kill -INT "$held"
wait "$held" || true
finish
