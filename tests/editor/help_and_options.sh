#!/usr/bin/env bash
# Help and options as a shell user meets them through zfx, one case a row: the command, its exit
# status, the one line it answers with (the first line of the help on standard output, or the
# reason on standard error, followed by the hint only), and whether it wrote its output. Then
# what no row can say: the usage names every verb, every help ends with its exit statuses, and
# each verb's help lists only the options it takes.
source "$(dirname "$0")/common.bash"
make_fixtures
export ZFX_BUILD_DIR="$ZFX_BUILD" ZFX_NO_BUILD=1
# A home of the test's own: install and uninstall must not reach the real ~/.local.
export HOME="$work/home" XDG_DATA_HOME="$work/home/share"
mkdir -p "$HOME"
zfx="$ZFX_ROOT/zfx"
out="$work/out.wav"
in="$work/in.wav"
cp "$work/fx/good/stereo16.wav" "$in"
cp "$in" "$work/in2.wav"
cd "$work"
cp "$in" ./-odd.wav

# EXIT | THE LINE | WRITES: out.wav (w), both inputs into dir/ (d), nothing (-) | ARGUMENTS
# (shell words). The line: for exit 0 what the first line of standard output holds, else the
# whole first line of standard error.
while IFS='|' read -r want line writes words; do
    [ -z "$want" ] && continue
    eval "args=($words)"
    rm -rf "$out" "$work/dir"
    mkdir -p "$work/dir"
    rc=0
    "$zfx" "${args[@]}" >"$work/out.txt" 2>"$work/err.txt" </dev/null || rc=$?
    what="zfx$words"
    [ "$rc" -eq "$want" ] || { fail "$what: exit $rc, wanted $want: $(head -3 "$work/err.txt")"; continue; }
    if [ "$want" -eq 0 ]; then
        [ -z "$line" ] || head -1 "$work/out.txt" | grep -qF -- "$line" || fail "$what: first line $(head -1 "$work/out.txt"), wanted \"$line\""
        [ -s "$work/err.txt" ] && fail "$what: said on standard error: $(cat "$work/err.txt")"
    else
        [ "$(head -1 "$work/err.txt")" = "$line" ] || fail "$what: said \"$(head -1 "$work/err.txt")\", wanted \"$line\""
        [ "$(lines "$work/err.txt")" -eq 2 ] && grep -q "^try '$zfx help" "$work/err.txt" ||
            fail "$what: not the reason and the hint: $(cat "$work/err.txt")"
    fi
    case "$writes" in
        w) [ -s "$out" ] || fail "$what: wrote no output" ;;
        -) [ -e "$out" ] && fail "$what: wrote an output" ;;
        d) [ "$(ls "$work/dir")" = "$(printf 'in.wav\nin2.wav')" ] || fail "$what: the folder holds $(ls "$work/dir")" ;;
    esac
    [ "$writes" = d ] || [ -z "$(ls "$work/dir")" ] || fail "$what: wrote into the folder"
    [ -e "$HOME/.local" ] && fail "$what: installed something: $(find "$HOME/.local")" && rm -rf "$HOME/.local"
done <<EOF
0|usage: $zfx run COMMAND|-| run Mute "$in" -o "$out" --help
0|usage: $zfx run COMMAND|-| run Mute -o "$out" --select 0..1 -h
0|usage: $zfx run COMMAND|-| run --bogus -qh
0|usage: $zfx copy|-| copy "$in" -o "$out" --help
0|usage: $zfx info|-| info "$in" -h
0|usage: $zfx list|-| list --json --help
0|usage: $zfx describe|-| describe Volume -h
0|usage: $zfx edit|-| edit "$in" --help
0|usage: $zfx help|-| help --help
0|usage: $zfx install|-| install --help
0|usage: $zfx install|-| install -h "$HOME/.local"
0|usage: $zfx install|-| help install
0|usage: $zfx uninstall|-| uninstall --help
0|usage: $zfx uninstall|-| help uninstall
0|usage: $zfx stop|-| stop --help
0|usage: $zfx stop|-| help stop
0|usage: $zfx test|-| test --help
0|usage: $zfx build|-| build -h
0|usage: $zfx bench|-| bench --help
0||w| run Mute -q -o"$out"
0||w| copy -qo"$out" "$in"
0||w| copy -q -o "$out" -- -odd.wav
0||w| run Reverse -q --then Mute --select=0s..10s -o "$out" "$in"
0||d| run Mute -qj2 -d"$work/dir" "$in" "$work/in2.wav"
0||d| run Mute -q -j 2 -d "$work/dir" -- "$in" "$work/in2.wav"
1|zfx: unknown option --prest; did you mean --preset?|-| run Mute --prest 1 -o "$out"
1|zfx: unknown option --slect; did you mean --select?|-| run Mute --slect 0..1 -o "$out"
1|zfx: unknown option --frobnicate|-| run Mute --frobnicate -o "$out"
1|zfx: unknown option -x in -qx|-| run Mute -qx -o "$out"
1|zfx: unknown verb "lsit"; did you mean list?|-| lsit
1|zfx: unknown verb "instal"; did you mean install?|-| instal
1|zfx: no command named "Volme"; did you mean Volume? ('$zfx list' shows the commands)|-| run Volme -o "$out"
1|zfx: no verb or command is named "isntall"; did you mean install?|-| help isntall
1|zfx: no verb or command is named "Volme"; did you mean Volume?|-| help Volme
1|zfx: option -o given twice|-| run Mute -o "$out" --output "$work/o2.wav"
1|zfx: option -j needs a value|-| run Mute "$in" -d dir -j
1|zfx: option -j wants a number of files at once from 1 to 64, not "x"|-| run Mute "$in" -d dir -jx
1|zfx: option --in-place takes no value|-| run Mute "$in" --in-place=yes
1|zfx: option -o does not apply to 'info'|-| info "$in" -o "$out"
1|zfx: option -j does not apply to 'info'; did you mean --json?|-| info "$in" -json
1|zfx: unexpected argument "-odd.wav"|-| describe Mute -- "$in" -odd.wav
1|zfx: option -o does not apply to 'info'|-| info -odd.wav
1|zfx: unknown option --prefix for 'install'|-| install --prefix "$HOME/.local"
1|zfx: unknown option -x for 'install'|-| install -x
1|zfx: unknown option --yes for 'install'|-| install --yes
1|zfx: unexpected argument "b"|-| install a b
1|zfx: unexpected argument "now"|-| stop now
1|zfx: unknown option --all for 'uninstall'|-| uninstall --all
EOF

# The usage names every verb, the launcher's too.
rc=0
"$zfx" help >"$work/usage.txt" 2>&1 || rc=$?
[ "$rc" -eq 0 ] || fail "help: exit $rc"
for verb in list describe run info copy edit help --version install uninstall stop test build bench; do
    grep -q "^ *\(usage: \)\?$zfx $verb\b" "$work/usage.txt" || fail "the usage does not name $verb"
done

# Every help ends with the exit statuses it can give (a wrapped line goes on indented).
for verb in list describe run info copy edit help install uninstall stop test build bench; do
    "$zfx" help "$verb" >"$work/help.txt" 2>&1 || fail "help $verb: exit $?"
    last="$(grep -v '^  ' "$work/help.txt" | tail -1)"
    [[ "$last" == "exit status: 0"* ]] || fail "help $verb ends with \"$last\""
done

# The window's settings from the environment are named in its help.
"$zfx" help edit >"$work/edit.txt" 2>&1 || fail "help edit: exit $?"
for variable in ZELMAR_PLAYBACK_FILE ZELMAR_SETTINGS ZELMAR_JOURNAL; do
    tr '\n' ' ' <"$work/edit.txt" | grep -q "$variable=" || fail "help edit does not name $variable"
done

# Each verb's help lists the options it takes and no other.
"$zfx" help copy >"$work/copy.txt"
for option in --preset --params --select --cursor --then --interactive --json --undo-check; do
    grep -q -- "^ *$option\b" "$work/copy.txt" && fail "help copy lists $option"
done
for option in "-o, --output" "-d, --output-dir" --in-place --backup "-j, --jobs" --loop --cue "-q, --quiet" "-h, --help"; do
    grep -q -- "^  $option\b" "$work/copy.txt" || fail "help copy does not list $option"
done
"$zfx" help info >"$work/info.txt"
grep -q -- "^  -q, --quiet" "$work/info.txt" && grep -q -- "^  --json" "$work/info.txt" &&
    ! grep -q -- "--output" "$work/info.txt" || fail "help info: $(cat "$work/info.txt")"
finish
