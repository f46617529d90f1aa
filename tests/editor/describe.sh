#!/usr/bin/env bash
# describe explains a command fully (its block's fields with unit, range and default, each
# preset under the field names, the dialog's controls with captions, ranges, list items and
# radio groups, and what --params expects); list, describe and info write JSON with --json.
source "$(dirname "$0")/common.bash"
make_fixtures

run describe "Delay/Echo"
[ "$rc" -eq 0 ] || fail "describe Delay/Echo: exit $rc: $(cat "$work/err.txt")"
for want in \
    '^  delayTime        1 to 500000 (0.00001 s), default 10000: 0.00001 to 5 seconds$' \
    '^  dryOut           -800 to 0 (0.1 dB), default -60: -800 is -Inf$' \
    '^    2  "Slap-back echo" *preDelay=0 multiple=0 delayTime=40000 decayTime=200000 delayOut=-120 dryOut=-90$' \
    '^     105  ZmFader      fader        "Dry out (-Inf. to 0 dB)": a position, -800 to 0, at -60$' \
    '^     100  Edit         edit         "Delay time (0.00001 to 5.0 seconds):": the text typed$' \
    '^     120  Button       check box    "Multiple delays/echoes": 0 or 1$' \
    '^--params takes 6 values, "preDelay multiple delayTime decayTime delayOut dryOut"; for example$' \
    'run "Delay/Echo/Simple" --params "0 1 25000 150000 -60 -30" IN.wav -o OUT.wav'; do
    grep -q -- "$want" "$work/out.txt" || fail "describe Delay/Echo: no line $want"
done
run describe "Convert to 8-Bit"
grep -q '"Truncate": 1 chooses it; one of 100, 101, 102$' "$work/out.txt" ||
    fail "describe Convert to 8-Bit: radio group: $(cat "$work/out.txt")"
run describe "Insert Silence"
grep -q '^     111  ComboBox     list         "at:": an item or its index; items "Cursor", "Start of file", "End of file"$' \
    "$work/out.txt" || fail "describe Insert Silence: list items: $(cat "$work/out.txt")"

# The example describe gives for every command with a dialog is a run that works.
mapfile -t dialogs < <(plugin_commands dialog)
[ "${#dialogs[@]}" -gt 0 ] || fail "no commands with a dialog listed"
for cmd in "${dialogs[@]}"; do
    run describe "$cmd"
    example="$(sed -n 's/.* --params "\([^"]*\)" IN.wav.*/\1/p' "$work/out.txt")"
    [ -n "$example" ] || { fail "describe $cmd: no example"; continue; }
    run run "$cmd" --params "$example" -o "$(winpath "$work/example.wav")"
    [ "$rc" -eq 0 ] || fail "$cmd --params \"$example\": exit $rc: $(cat "$work/err.txt")"
done

# JSON for scripts: one document, the same facts.
json_get() { python3 -c "import json,sys; d=json.load(open(sys.argv[1])); print(eval(sys.argv[2]))" "$@"; }
run describe Volume --json
[ "$rc" -eq 0 ] || fail "describe --json: exit $rc"
[ "$(json_get "$work/out.txt" 'd["fields"][0]["name"], d["fields"][0]["min"], d["fields"][0]["max"], d["fields"][0]["default"]')" = "('gain', -6000, 2000, 0)" ] ||
    fail "describe --json fields: $(cat "$work/out.txt")"
[ "$(json_get "$work/out.txt" 'd["presets"][1]["name"], d["presets"][1]["values"]["gain"]')" = "('6 dB Cut (50 %)', -600)" ] ||
    fail "describe --json presets: $(cat "$work/out.txt")"
[ "$(json_get "$work/out.txt" '[(c["id"], c["kind"], c["min"], c["max"]) for c in d["controls"]]')" = "[(202, 'fader', -6000, 2000)]" ] ||
    fail "describe --json controls: $(cat "$work/out.txt")"
run describe Mute --json
[ "$(json_get "$work/out.txt" 'd["name"], d["hasDialog"]')" = "('Mute', False)" ] || fail "describe Mute --json: $(cat "$work/out.txt")"
run describe "Insert Silence" --json
[ "$(json_get "$work/out.txt" '[c["items"] for c in d["controls"] if c["kind"] == "list"]')" = "[['Cursor', 'Start of file', 'End of file']]" ] ||
    fail "describe --json list items: $(cat "$work/out.txt")"
run list --json
[ "$(json_get "$work/out.txt" 'len(d["commands"]), d["commands"][9]["name"], d["commands"][9]["hasDialog"]')" = "($(plugin_commands | grep -c ''), 'Fade/In', False)" ] ||
    fail "list --json: $(cat "$work/out.txt")"
loops="$(winpath "$work/fx/good/stereo16_loops.wav")"
run info "$loops" "$(winpath "$work/fx/good/mono8.wav")" --json
[ "$rc" -eq 0 ] || fail "info --json: exit $rc: $(cat "$work/err.txt")"
[ "$(json_get "$work/out.txt" 'len(d["files"]), d["files"][0]["frames"], d["files"][0]["loops"][0]["first"], d["files"][0]["cues"][-1]["id"], d["files"][1]["bits"]')" = "(2, 3000, 500, 7, 8)" ] ||
    fail "info --json: $(cat "$work/out.txt")"
[ "$(json_get "$work/out.txt" 'd["files"][0]["file"]')" = "$loops" ] || fail "info --json: the file's name as given"
# A chunk id that is not text is shown as the reader's messages show it, '?' for a byte that is
# not a printable character, so the JSON stays valid.
python3 - "$work/oddid.wav" <<'EOF'
import struct, sys
chunk = lambda cid, body: cid + struct.pack("<I", len(body)) + body
body = b"WAVE" + chunk(b"fmt ", struct.pack("<HHIIHH", 1, 1, 8000, 16000, 2, 16)) + \
    chunk(b"\xc3(\x00\x01", b"abcd") + chunk(b"data", b"\0" * 20)
open(sys.argv[1], "wb").write(b"RIFF" + struct.pack("<I", len(body)) + body)
EOF
run info "$(winpath "$work/oddid.wav")" --json
[ "$rc" -eq 0 ] && [ "$(json_get "$work/out.txt" '[c["id"] for c in d["files"][0]["chunks"]]')" = "['fmt ', '?(??', 'data']" ] ||
    fail "info --json of a chunk id that is not text: exit $rc: $(cat -v "$work/out.txt")"
run info "$(winpath "$work/oddid.wav")"
grep -qx "chunks: 'fmt ' 16 '?(??' 4 'data' 20" "$work/out.txt" || fail "info of a chunk id that is not text: $(cat -v "$work/out.txt")"
finish
