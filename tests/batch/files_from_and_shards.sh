#!/usr/bin/env bash
# --files-from, -0 and --shard: the list from a file or from standard input (line ends with or
# without CR, blank lines, or NUL-ended names), shards that together hold each file of the list
# exactly once, the errors; and for real across machines: GNU parallel hands the shards to two
# "hosts" over ssh (an sshd of the test's own on 127.0.0.1, on a port of its own, with its host
# key, the user's key and its configuration made here, stopped at the end), and the results are
# byte for byte a local batch's.
source "$(dirname "$0")/../support/e2e.bash"
cd "$work"

# Mono and stereo files that differ, so a mix-up between files shows in the bytes.
for i in 1 2 3 4 5 6 7; do
    sox -n -r 22050 -c $((i % 2 + 1)) -b 16 "f$i.wav" synth 0.1 sine $((150 * i)) vol 0.5
done
printf 'f%d.wav\n' 1 2 3 4 5 6 7 >list.txt
same_dir() { # A B: the same names, the same bytes
    local f
    [ "$(ls "$1" | tr '\n' ' ')" = "$(ls "$2" | tr '\n' ' ')" ] || return 1
    for f in $(ls "$1"); do cmp -s "$1/$f" "$2/$f" || return 1; done
}
volume() { zelmar run -q Volume --params -600 "$@"; }
mkdir local
volume f1.wav f2.wav f3.wav f4.wav f5.wav f6.wav f7.wav -d local

# ---- The list ----

mkdir fromfile stdin zeros shards
volume --files-from list.txt -d fromfile
printf 'f1.wav\r\n\nf2.wav\nf3.wav\r\nf4.wav\nf5.wav\n\nf6.wav\nf7.wav' | volume --files-from - -d stdin
printf 'f%d.wav\0' 1 2 3 4 5 6 7 | volume --files-from - -0 -d zeros
for k in 1 2 3; do volume --files-from list.txt --shard "$k/3" -d shards; done
for d in fromfile stdin zeros shards; do same_dir local "$d" || fail "--files-from into $d: $(ls "$d")"; done
# A shard is the K-th name, then every N-th: 2/3 of seven is f2 and f5.
mkdir two
volume --files-from list.txt --shard 2/3 -d two
[ "$(ls two | tr '\n' ' ')" = "f2.wav f5.wav " ] || fail "--shard 2/3: $(ls two)"
# Names on the command line come first, then the list's.
mkdir both
volume f7.wav --files-from list.txt --shard 1/8 -d both
[ "$(ls both | tr '\n' ' ')" = "f7.wav " ] || fail "--shard 1/8 with a name first: $(ls both)"
# A shard with no file is nothing to do; a name that cannot be read fails with exit 2, the
# others are written.
run run Volume --files-from list.txt --shard 8/8 -d both
[ "$rc" -eq 0 ] && grep -q 'shard 8/8 holds no file' err.txt || fail "an empty shard: exit $rc: $(cat err.txt)"
mkdir missing
printf 'f1.wav\nnone.wav\nf2.wav\n' >missing.txt
run run Volume --files-from - -d missing <missing.txt
[ "$rc" -eq 2 ] && grep -q '1 of 3 files failed: none.wav' err.txt && [ "$(ls missing | tr '\n' ' ')" = "f1.wav f2.wav " ] ||
    fail "a missing name in the list: exit $rc: $(cat err.txt; ls missing)"
# Bad command lines: exit 1, nothing written.
for args in "-0 f1.wav" "--shard 0/3 f1.wav" "--shard 4/3 f1.wav" "--shard 2 f1.wav" "--files-from - -"; do
    # shellcheck disable=SC2086
    run run Volume $args -d both </dev/null
    [ "$rc" -eq 1 ] || fail "$args: exit $rc: $(cat err.txt)"
done
run run Volume --files-from nowhere.txt -d both
[ "$rc" -eq 2 ] && grep -q 'cannot read the list nowhere.txt' err.txt || fail "a missing list: exit $rc: $(cat err.txt)"

# ---- GNU parallel over ssh ----

ssh="$work/ssh"
mkdir -p "$ssh" remote
chmod 700 "$ssh"
port="$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
ssh-keygen -q -t ed25519 -N '' -f "$ssh/host_key"
ssh-keygen -q -t ed25519 -N '' -f "$ssh/user_key"
cp "$ssh/user_key.pub" "$ssh/authorized_keys"
echo "[127.0.0.1]:$port $(cut -d' ' -f1,2 "$ssh/host_key.pub")" >"$ssh/known_hosts"
cat >"$ssh/sshd_config" <<EOF
ListenAddress 127.0.0.1
Port $port
HostKey $ssh/host_key
AuthorizedKeysFile $ssh/authorized_keys
PidFile $ssh/sshd.pid
AllowUsers $(id -un)
PubkeyAuthentication yes
PasswordAuthentication no
KbdInteractiveAuthentication no
PermitRootLogin prohibit-password
UsePAM no
StrictModes no
X11Forwarding no
AllowTcpForwarding no
EOF
for host in first second; do
    cat >>"$ssh/config" <<EOF
Host $host
    HostName 127.0.0.1
    Port $port
    User $(id -un)
    IdentityFile $ssh/user_key
    IdentitiesOnly yes
    UserKnownHostsFile $ssh/known_hosts
    StrictHostKeyChecking yes
    BatchMode yes
    LogLevel ERROR
EOF
done
# The daemon wants its privilege separation folder; as root it may be made.
[ -d /run/sshd ] || [ "$(id -u)" -ne 0 ] || mkdir -p /run/sshd
/usr/sbin/sshd -D -e -f "$ssh/sshd_config" 2>"$ssh/sshd.log" &
sshd_pid=$!
at_exit "kill $sshd_pid; wait $sshd_pid"
up=0
for _ in $(seq 100); do
    ssh -F "$ssh/config" first true 2>/dev/null && { up=1; break; }
    kill -0 "$sshd_pid" 2>/dev/null || break
    sleep 0.1
done
if [ "$up" != 1 ]; then
    fail "the test's sshd did not take a login: $(cat "$ssh/sshd.log")"
    finish
fi

# Each host runs the editor in this folder with this Wine prefix; the shard number is the job.
remote_env="WINEPREFIX='$WINEPREFIX' WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml='"
parallel --will-cite --ssh "ssh -F $ssh/config" -S 1/first,1/second --jobs 1 \
    "cd '$work' && $remote_env wine '$ZFX_BUILD/bin/zelmar.exe' run -q Volume --params -600 --files-from list.txt --shard {}/3 -d remote" \
    ::: 1 2 3 >parallel.txt 2>&1 || fail "parallel over ssh: $(cat parallel.txt)"
same_dir local remote || fail "the shards run over ssh differ from the local batch: $(ls remote)"
# The hosts did the work: the daemon saw logins.
grep -q 'Accepted publickey' "$ssh/sshd.log" || fail "no login through the test's sshd: $(cat "$ssh/sshd.log")"

finish
