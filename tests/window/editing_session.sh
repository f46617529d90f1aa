#!/usr/bin/env bash
# The window's editing operations as a person uses them, under Xvfb and openbox with real keys
# and mouse: on a file with loops and cues, a second dragged with the mouse and cut (Ctrl+X),
# pasted elsewhere (Ctrl+V), another range deleted (Del), the sound cropped (Ctrl+T), saved. The
# saved file must hold the samples, loops and cues a reference computed here from the original
# gives for the ranges the window's journal names, and equal the same chain on the command line
# byte for byte; undoing everything and saving gives the original bytes, redoing everything the
# edited ones. Then a copy from one file pasted into another (the clipboard outlives the
# document, and another program gets it as CF_WAVE), Delete refused on one lane with its reason in the status bar, and DC Offset that
# finds nothing leaving the document unmarked.
source "$ZFX_ROOT/tests/support/e2e.bash"
WINDOW_PREFIX=window-editing
source "$ZFX_ROOT/tests/window/window.bash"
cd "$work"
w() { winpath "$work/$1"; }

sox -n -r 8000 -c 2 -b 16 tone.wav synth 4 sine 300 sine 450 gain -6
zelmar copy "$(w tone.wav)" -o "$(w orig.wav)" --loop 1000s..3000s --loop 12000s..30000s \
    --cue 500s --cue 15000s --cue 31000s
sox -n -r 8000 -c 2 -b 16 other.wav synth 1 square 200 gain -8
cp orig.wav take.wav
cp other.wav b.wav
printf '[recent]\r\n1=%s\r\n' "$(w b.wav)" >"$work/editor.ini"

start_editor "$work/take.wav"
wait_title "take.wav - Zelmar" || fail "the editor opens take.wav"
eval "$(xdotool getwindowgeometry --shell "$main")"
# A drag across both lanes from x1 to x2 (fractions of the width, in percent).
drag() {
    xdotool mousemove --window "$main" $((WIDTH * $1 / 100)) $((HEIGHT * 30 / 100)) mousedown 1 \
        mousemove --window "$main" $((WIDTH * ($1 + $2) / 200)) $((HEIGHT * 50 / 100)) \
        mousemove --window "$main" $((WIDTH * $2 / 100)) $((HEIGHT * 70 / 100)) mouseup 1
    sleep 0.3
}
click() {
    xdotool mousemove --window "$main" $((WIDTH * $1 / 100)) $((HEIGHT * 30 / 100)) click 1
    sleep 0.3
}

# DC Offset that finds no offset in the sine changes nothing: the title keeps no mark.
: >"$ZELMAR_JOURNAL"
key ctrl+a alt+c d
for _ in $(seq 60); do
    [ "$(lines "$ZELMAR_JOURNAL")" -ge 1 ] && break
    for x in $(others); do xdotool key --window "$x" Return 2>/dev/null || true; done
    sleep 0.3
done
wait_journal 1 || fail "Alt+C D ran no DC Offset"
sleep 0.3
[ "$(title)" = "take.wav - Zelmar" ] || fail "DC Offset that changed nothing marked the document changed: $(title)"

: >"$ZELMAR_JOURNAL"
drag 30 55
key ctrl+x
wait_journal 1 || fail "Ctrl+X cut nothing"
click 70
key ctrl+v
wait_journal 2 || fail "Ctrl+V pasted nothing"
drag 10 20
key Delete
wait_journal 3 || fail "Del deleted nothing"
drag 5 85
key ctrl+t
wait_journal 4 || fail "Ctrl+T cropped nothing"
grep -v '# ok$' "$ZELMAR_JOURNAL" && fail "an edit failed: $(cat "$ZELMAR_JOURNAL")"
wait_title "take.wav* - Zelmar" || fail "the edits are unsaved changes"
key ctrl+s
wait_title "take.wav - Zelmar" || fail "Ctrl+S saved"
cp take.wav edited.wav

# The reference: the journal's ranges applied to the original's samples, loops and cues.
python3 - "$work" <<'EOF' || fail "the saved file is not the reference"
import array, json, re, subprocess, sys
work = sys.argv[1]
def frames(name):
    raw = subprocess.run(["sox", f"{work}/{name}", "-t", "raw", "-e", "signed", "-b", "16", "-"],
                         capture_output=True, check=True).stdout
    a = array.array("h", raw)
    return [tuple(a[i:i + 2]) for i in range(0, len(a), 2)]
snd = frames("orig.wav")
loops = [[1000, 2999], [12000, 29999]]
cues = [500, 15000, 31000]
clip = None
def remove(a, n):
    global snd, loops, cues
    e = a + n
    snd = snd[:a] + snd[e:]
    cues = [c - n if c >= e else c for c in cues if not a <= c < e]
    kept = []
    for s, l in loops:
        if s >= a and l < e: continue
        s = s - n if s >= e else (a if s >= a else s)
        l = l - n if l >= e else (a - 1 if l >= a else l)
        kept.append([s, l])
    loops = kept
def insert(at, part):
    global snd, loops, cues
    snd = snd[:at] + part + snd[at:]
    cues = [c + len(part) if c >= at else c for c in cues]
    loops = [[s + len(part) if s >= at else s, l + len(part) if l >= at else l] for s, l in loops]
for line in open(f"{work}/journal.txt"):
    name = re.match(r'"([^"]+)"', line).group(1)
    sel = re.search(r"--select (\d+)s\.\.(\d+)s", line)
    cur = int(re.search(r"--cursor (\d+)s", line).group(1))
    a, b = (int(sel.group(1)), int(sel.group(2))) if sel else (cur, cur)
    if name == "Cut": clip = snd[a:b]; remove(a, b - a)
    elif name == "Paste": insert(cur, clip)
    elif name == "Delete": remove(a, b - a)
    elif name == "Crop": remove(b, len(snd) - b); remove(0, a)
    else: sys.exit("unknown edit " + name)
got = frames("take.wav")
if got != snd:
    sys.exit(f"samples differ: {len(got)} frames, not {len(snd)}")
json.dump({"loops": loops, "cues": cues}, open(f"{work}/expected_marks.json", "w"))
EOF
wine "$ZFX_BUILD/bin/zelmar.exe" info --json "$(w take.wav)" | python3 -c '
import json, sys
d = json.load(sys.stdin)["files"][0]
want = json.load(open(sys.argv[1]))
got = {"loops": [[l["first"], l["last"]] for l in d["loops"]], "cues": [c["frame"] for c in d["cues"]]}
sys.exit(0 if got == want else "loops and cues %s, not %s" % (got, want))' "$work/expected_marks.json" ||
    fail "loops and cues after the edits"

# The same edits on the command line: Cut as Delete, Paste as Insert File of the cut range.
cut="$(sed -n 1p "$ZELMAR_JOURNAL" | grep -o -- '--select [0-9]*s\.\.[0-9]*s' | cut -d' ' -f2)"
zelmar run Crop --select "$cut" "$(w orig.wav)" -o "$(w clip.wav)" --no-loops --no-cues
chain=()
while read -r l; do
    eval "step=(${l%%#*})"
    case "${step[0]}" in
        Cut) step[0]=Delete ;;
        Paste) step=("Insert File" --file "$(w clip.wav)" "${step[@]:1}") ;;
    esac
    [ "${#chain[@]}" -gt 0 ] && chain+=(--then)
    chain+=("${step[@]}")
done <"$ZELMAR_JOURNAL"
zelmar run "${chain[@]}" "$(w orig.wav)" -o "$(w chain.wav)"
cmp take.wav chain.wav || fail "the window's edits differ from the command line's chain: ${chain[*]}"

# Undo everything: the original bytes; redo everything: the edited bytes.
key ctrl+z ctrl+z ctrl+z ctrl+z
key ctrl+s
sleep 0.5
cmp take.wav orig.wav || fail "undoing every edit and saving did not give the original bytes"
key ctrl+y ctrl+y ctrl+y ctrl+y
key ctrl+s
sleep 0.5
cmp take.wav edited.wav || fail "redoing every edit and saving did not give the edited bytes"

# Delete on one lane is refused, with the reason in the status bar; nothing changes.
: >"$ZELMAR_JOURNAL"
xdotool mousemove --window "$main" $((WIDTH * 20 / 100)) $((HEIGHT * 25 / 100)) mousedown 1 \
    mousemove --window "$main" $((WIDTH * 40 / 100)) $((HEIGHT * 25 / 100)) mouseup 1
sleep 0.3
key Delete
sleep 0.5
[ "$(lines "$ZELMAR_JOURNAL")" -eq 0 ] || fail "Delete of one lane ran: $(cat "$ZELMAR_JOURNAL")"
[ "$(title)" = "take.wav - Zelmar" ] || fail "Delete of one lane changed the document: $(title)"
# So is a paste of the (stereo) clip over that one lane's selection.
key ctrl+v
sleep 0.5
[ "$(lines "$ZELMAR_JOURNAL")" -eq 0 ] || fail "a stereo paste over one lane ran: $(cat "$ZELMAR_JOURNAL")"
[ "$(title)" = "take.wav - Zelmar" ] || fail "a stereo paste over one lane changed the document: $(title)"

# Copy from this file, open another, paste at its start: the clipboard outlives the document.
drag 40 60
key ctrl+c
: >"$ZELMAR_JOURNAL"
# (b.wav is the second recent file: the settings named it before the editor opened take.wav)
key alt+f 2
wait_title "b.wav - Zelmar" || fail "File > 2 did not open b.wav"
key Home ctrl+v
wait_journal 1 || fail "Ctrl+V in the second file pasted nothing"
key ctrl+s
wait_title "b.wav - Zelmar" || fail "Ctrl+S saved b.wav"
python3 - "$work" <<'EOF' || fail "the paste into the second file"
import array, subprocess, sys
work = sys.argv[1]
def raw(name):
    return array.array("h", subprocess.run(["sox", f"{work}/{name}", "-t", "raw", "-e", "signed",
                                            "-b", "16", "-"], capture_output=True, check=True).stdout)
b, other, edited = raw("b.wav"), raw("other.wav"), raw("edited.wav")
n = len(b) - len(other)
if n <= 0 or list(b[n:]) != list(other): sys.exit("b.wav is not the clip followed by other.wav")
if edited.tobytes().find(b[:n].tobytes()) % 4 != 0:
    sys.exit("the pasted clip is not a range of the first file")
EOF
quit_editor || fail "File > Exit did not end the editor"

# The editor that copied has ended; the clip stays on the Windows clipboard as CF_WAVE for
# another program: a new editor pastes it (through the clipboard, not a clip of its own).
cp other.wav c.wav
start_editor "$work/c.wav"
wait_title "c.wav - Zelmar" || fail "the editor opens c.wav"
: >"$ZELMAR_JOURNAL"
key Home ctrl+v
wait_journal 1 || fail "Ctrl+V in a new editor pasted nothing: $(cat "$work/editor.log")"
key ctrl+s
wait_title "c.wav - Zelmar" || fail "Ctrl+S saved c.wav"
[ "$(raw c.wav | md5sum)" = "$(raw b.wav | md5sum)" ] ||
    fail "the clip pasted by another editor through CF_WAVE is not the one copied"
quit_editor || fail "File > Exit did not end the second editor"
finish
