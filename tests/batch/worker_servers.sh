#!/usr/bin/env bash
# Batch workers on Wine servers of their own (ZELMAR_WORKER_PREFIXES, ZELMAR_WINE): the same
# bytes as one process, the workers' servers are the named prefixes', a worker's standard error
# comes through the parent whole, a worker that dies fails only the file it held, and zfx makes
# and keeps the workers' prefixes beside its own.
source "$(dirname "$0")/../support/e2e.bash"
cd "$work"

for i in 1 2 3 4 5 6; do
    sox -n -r 22050 -c $((i % 2 + 1)) -b 16 "in$i.wav" synth 0.2 sine $((170 * i)) vol 0.5
done
# A sampler loop past the end of the data: the load mends it and warns.
python3 - <<'EOF'
import struct
data = bytearray(open("in6.wav", "rb").read())
body = struct.pack("<9I", 0, 0, 22675, 60, 0, 0, 0, 1, 0) + struct.pack("<6I", 0, 0, 100, 999999, 0, 0)
data += b"smpl" + struct.pack("<I", len(body)) + body
struct.pack_into("<I", data, 4, len(data) - 8)
open("warns.wav", "wb").write(data)
EOF
inputs=(in1.wav in2.wav in3.wav in4.wav in5.wav warns.wav)
mkdir one own
zelmar run -q Volume --params -450 "${inputs[@]}" -d one -j 1

private_prefix "$work/p1"
private_prefix "$work/p2"
export ZELMAR_WINE
ZELMAR_WINE="$(command -v wine)"
ZELMAR_WORKER_PREFIXES="$work/p1:$work/p2" run run -q Volume --params -450 "${inputs[@]}" -d own -j 3
[ "$rc" -eq 0 ] || fail "workers on their own servers: exit $rc: $(cat err.txt)"
for f in "${inputs[@]}"; do
    cmp -s "one/$f" "own/$f" ||
        fail "workers on their own servers: $f differs from -j 1: $(cmp "one/$f" "own/$f" 2>&1; ls -l one/$f own/$f 2>&1; cat err.txt)"
done
server_running "$work/p1" && server_running "$work/p2" || fail "the workers did not run on the prefixes' servers"
grep -q '^zelmar: warning: warns.wav: loop 0 (frames 100 to 999999) lies outside the data' err.txt ||
    fail "a worker's warning did not come through the parent: $(cat err.txt)"

# A worker leaves the temporary files beside its outputs alone: on another server it cannot
# see the other workers, whose saves in progress would look left over; the parent removes
# those of stopped runs once, before its workers start.
mkdir sweep
stale="sweep/zmr1ff-0000000000000001_1.tmp"
: >"$stale"
# (The stand-in parent keeps its end open until the answer has come, as the editor does.)
answered() {
    for _ in $(seq 600); do
        grep -q '^R' worker.txt 2>/dev/null && return
        sleep 0.05
    done
}
{ printf 'J\t1\tin1.wav\tsweep/in1.wav\n'; answered; } |
    wine "$ZFX_BUILD/bin/zelmar.exe" --batch-worker run Volume --params -450 in1.wav -d sweep >worker.txt 2>&1 || true
grep -q "^R	1	0	\$" worker.txt && [ -e "$stale" ] || fail "a worker swept its output folder: $(cat worker.txt; ls sweep)"
ZELMAR_WORKER_PREFIXES="$work/p1:$work/p2" run run -q Volume --params -450 in1.wav in2.wav -d sweep -j 2
[ "$rc" -eq 0 ] && [ ! -e "$stale" ] || fail "the parent did not sweep the output folder: exit $rc: $(cat err.txt; ls sweep)"

# A worker that dies fails the file it held (its status is not known here); the rest are written.
sox -n -r 22050 -c 2 -b 16 dies.wav synth 0.1 sine 500
mkdir lost
ZELMAR_FAULTS="exit-at-length=$(soxi -s dies.wav)" ZELMAR_WORKER_PREFIXES="$work/p1:$work/p2" \
    run run Invert/Flip in1.wav dies.wav in2.wav in3.wav -d lost -j 2
[ "$rc" -eq 2 ] && grep -q '^zelmar: dies.wav: the worker process stopped while it worked on this file' err.txt &&
    [ "$(ls lost | tr '\n' ' ')" = "in1.wav in2.wav in3.wav " ] || fail "a lost worker: exit $rc: $(cat err.txt; ls lost)"
WINEPREFIX="$work/p1" wineserver -k 2>/dev/null || true
WINEPREFIX="$work/p2" wineserver -k 2>/dev/null || true

# zfx makes the workers' prefixes once beside its own and keeps them (and their servers).
prefix="$work/zfxprefix"
private_prefix "$prefix"
mkdir z
ZFX_NO_BUILD=1 ZFX_BUILD_DIR="$ZFX_BUILD" ZFX_WINEPREFIX="$prefix" ZFX_WINE_IDLE=0 \
    "$ZFX_ROOT/zfx" run -q Volume --params -450 "${inputs[@]}" -d z -j 2 >zfx.txt 2>&1 || fail "zfx -j 2: $(cat zfx.txt)"
for f in "${inputs[@]}"; do cmp -s "one/$f" "z/$f" || fail "zfx -j 2: $f differs from -j 1"; done
[ -f "$prefix.workers/1/.zfx-worker" ] && [ -f "$prefix.workers/2/.zfx-worker" ] && [ ! -e "$prefix.workers/3" ] ||
    fail "zfx -j 2: the workers' prefixes: $(ls "$prefix.workers" 2>&1)"
# No more workers' prefixes than files on the command line.
mkdir z2
ZFX_NO_BUILD=1 ZFX_BUILD_DIR="$ZFX_BUILD" ZFX_WINEPREFIX="$prefix" ZFX_WINE_IDLE=0 \
    "$ZFX_ROOT/zfx" run -q Volume --params -450 in1.wav in2.wav in3.wav -d z2 -j 8 >zfx.txt 2>&1 || fail "zfx -j 8: $(cat zfx.txt)"
[ -f "$prefix.workers/3/.zfx-worker" ] && [ ! -e "$prefix.workers/4" ] && [ "$(ls z2 | wc -l)" -eq 3 ] ||
    fail "zfx -j 8 on three files: the workers' prefixes: $(ls "$prefix.workers" 2>&1)"
# zfx stop ends the workers' servers with its own.
ZFX_WINEPREFIX="$prefix" "$ZFX_ROOT/zfx" stop
for p in "$prefix" "$prefix.workers"/*; do
    ! server_running "$p" || fail "zfx stop left the server of $p running"
    WINEPREFIX="$p" wineserver -k 2>/dev/null || true
done
rm -rf "$prefix.workers"

finish
