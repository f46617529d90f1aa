#!/usr/bin/env bash
# Large and strange-sized inputs (tests/data/make_large_wavs.py, sparse where they can be): a zero
# tail of 256 MB, a sparse 6 GB file, a million tiny chunks, a chunk size past 4 GB, a zero gap.
# Every verb ends with a documented exit and one line: info, copy and a command read each file
# with one warning (the zeros left out, the chunks kept) or refuse it with one reason.
source "$(dirname "$0")/common.bash"
python3 "$ZFX_ROOT/tests/data/make_large_wavs.py" "$work/big"

# NAME WARNING FRAMES CHUNKS: read with that one warning ("" none); the output of a command and
# of copy is valid, FRAMES long, with CHUNKS chunks, and has no warning itself.
expect_read() {
    local name="$1" warning="$2" frames="$3" chunks="$4" f="$work/big/$1" verb
    for verb in info copy run; do
        case "$verb" in
        info) run info "$(winpath "$f")" ;;
        copy) run copy "$(winpath "$f")" -o "$(winpath "$work/out.wav")" ;;
        run) run run Invert/Flip "$(winpath "$f")" -o "$(winpath "$work/out.wav")" ;;
        esac
        [ "$rc" -eq 0 ] || { fail "$name, $verb: exit $rc: $(head -c 300 "$work/err.txt")"; continue; }
        if [ -n "$warning" ]; then
            [ "$(lines "$work/err.txt")" -eq 1 ] && grep -qF "zelmar: warning: $(winpath "$f"): $warning" "$work/err.txt" ||
                fail "$name, $verb: wanted the warning \"$warning\", got: $(cat "$work/err.txt")"
        else
            [ ! -s "$work/err.txt" ] || fail "$name, $verb: wanted no warning, got: $(cat "$work/err.txt")"
        fi
        [ "$verb" = info ] && continue
        [ "$(sox --i -s "$work/out.wav")" -eq "$frames" ] || fail "$name, $verb: sox reads another length"
        run info --json "$(winpath "$work/out.wav")"
        [ "$rc" -eq 0 ] && [ ! -s "$work/err.txt" ] || fail "$name, $verb: the output is not clean: $(cat "$work/err.txt")"
        local n
        n="$(grep -o '"id":' "$work/out.txt" | wc -l)"
        [ "$n" -eq "$chunks" ] || fail "$name, $verb: the output has $n chunks, wanted $chunks"
    done
}
expect_read zero_tail.wav "the last 268435456 bytes (from byte 32044) begin with zero bytes where a chunk should start: no chunks; left out" 8000 2
expect_read sparse_6gb.wav "the last 6442418900 bytes (from byte 32044) begin with zero bytes where a chunk should start: no chunks; left out" 8000 2
expect_read tiny_chunks.wav "" 8000 1000002
expect_read zero_gap.wav "4096 zero bytes where a chunk should start (from byte 32044) are no chunk; skipped" 8000 3

# RF64 past 4 GB: info describes it; the editor's 32-bit positions cannot hold it, so a command
# is refused in one line (exit 2), whatever the choice of format.
f="$work/big/rf64_5gb.wav"
run info "$(winpath "$f")"
[ "$rc" -eq 0 ] && [ ! -s "$work/err.txt" ] || fail "info rf64_5gb.wav: exit $rc: $(cat "$work/err.txt")"
grep -qx "format: 24-bit PCM, RF64, stereo, 48000 Hz" "$work/out.txt" &&
    grep -qx "length: 894784853 frames (18641.351 s)" "$work/out.txt" &&
    grep -q "^editing: no: the sound is too long: its 16-bit data would take 3579139412 bytes" "$work/out.txt" ||
    fail "info rf64_5gb.wav: $(cat "$work/out.txt")"
for choice in --keep-format --bits; do
    rm -f "$work/out.wav"
    if [ "$choice" = --bits ]; then
        run run Mute "$(winpath "$f")" --bits 16 -o "$(winpath "$work/out.wav")"
    else
        run run Mute "$(winpath "$f")" --keep-format -o "$(winpath "$work/out.wav")"
    fi
    [ "$rc" -eq 2 ] && [ "$(lines "$work/err.txt")" -eq 1 ] && grep -q "the sound is too long" "$work/err.txt" ||
        fail "rf64_5gb.wav $choice: exit $rc: $(cat "$work/err.txt")"
    [ ! -e "$work/out.wav" ] || fail "rf64_5gb.wav $choice: an output was written"
done
sox --i -s "$f" | grep -qx 894784853 || fail "sox reads another length of rf64_5gb.wav"

# Refused: one line, exit 2, nothing written.
for verb in info copy run; do
    rm -f "$work/out.wav"
    case "$verb" in
    info) run info "$(winpath "$work/big/past_4gb.wav")" ;;
    copy) run copy "$(winpath "$work/big/past_4gb.wav")" -o "$(winpath "$work/out.wav")" ;;
    run) run run Mute "$(winpath "$work/big/past_4gb.wav")" -o "$(winpath "$work/out.wav")" ;;
    esac
    [ "$rc" -eq 2 ] && [ "$(lines "$work/err.txt")" -eq 1 ] &&
        grep -qF "the 'JUNK' chunk (4294967280 bytes) runs past the end of the file" "$work/err.txt" ||
        fail "past_4gb.wav, $verb: exit $rc: $(cat "$work/err.txt")"
    [ ! -e "$work/out.wav" ] || fail "past_4gb.wav, $verb: an output was written"
done
finish
