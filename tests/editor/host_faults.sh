#!/usr/bin/env bash
# The editor against a plug-in that misbehaves on purpose (built here, placed beside a copy of
# zelmar.exe): a command that crashes, one that answers -1 at once, one that changes samples
# under an undo entry and then fails, one with a dialog that never opens it, and a descriptor
# request that fails. Each ends with one line on standard error, exit status 2 and no output.
source "$(dirname "$0")/common.bash"
cxx=i686-w64-mingw32-g++-posix
command -v "$cxx" >/dev/null || { echo "no cross compiler: skipped"; exit 0; }

mkdir -p "$work/bin"
cp "$ZFX_BUILD/bin/zelmar.exe" "$ZFX_BUILD/bin/ZELKRN32.dll" "$ZFX_BUILD/bin/ZELUSR32.dll" "$work/bin/"
cat >"$work/fake.cpp" <<'CPP'
#include <windows.h>
#include <stdint.h>
struct SoundFile;
typedef int(WINAPI* Proc)(SoundFile*);
struct Entry { uint32_t flags; Proc proc; uint32_t group; const char* menu; const char* sub;
               uint32_t id, desc, help, reserved[3]; };
struct Descriptor { uint32_t size, r1; char magic[4]; uint32_t v, v2, r2, r3, bitmap, r4, name,
                    count; const Entry* effects; };
typedef int(WINAPI* AddUndo)(SoundFile*, const int32_t*, int, void*);
typedef void(WINAPI* SetSample)(SoundFile*, int, int, int);
static FARPROC Kernel(const char* name) { return GetProcAddress(GetModuleHandleA("ZELKRN32.dll"), name); }
static int32_t Field(SoundFile* sf, int offset) { return *(int32_t*)((char*)sf + offset); }

static int WINAPI Crash(SoundFile*) { *(volatile int*)0 = 1; return 0; }
static int WINAPI Stub(SoundFile*) { return -1; }
static int WINAPI Scribble(SoundFile* sf) {
    AddUndo add = (AddUndo)Kernel("AddUndoOperation");
    const int32_t begin[3] = {1, 0, 0}, bits[3] = {6, 0, Field(sf, 48)},
                  save[3] = {2, 0, Field(sf, 44) * Field(sf, 60)};
    add(sf, begin, 0, 0);
    add(sf, bits, 0, 0);
    if (add(sf, save, 0, 0) < 0) return -99;
    ((SetSample)Kernel("SetSampleValue16"))(sf, 0, 0, 1234);
    return -20;
}
static int WINAPI Quiet(SoundFile*) { return 0; }
static const Entry kEntries[] = {
    {0x80, Crash, 100, "Crash", 0, 1, 0, 0, {}},
    {0x80, Stub, 100, "Stub", 0, 2, 0, 0, {}},
    {0x80, Scribble, 100, "Scribble", 0, 3, 0, 0, {}},
    {0, Quiet, 100, "Quiet...", 0, 4, 0, 0, {}},
};
static const Descriptor kDescriptor = {48, 0, {'Z', 'M', 'P', 'X'}, 0x01000001, 0x01000001, 0, 0,
                                       0, 0, 0, 4, kEntries};
extern "C" __declspec(dllexport) int32_t WINAPI ZelmarPlugIn(int32_t m, void*, int32_t, int32_t) {
    if (m == 100 && !GetEnvironmentVariableA("FAKE_NO_DESCRIPTOR", 0, 0)) return (int32_t)(intptr_t)&kDescriptor;
    return -1;
}
CPP
"$cxx" -shared -O1 -static-libgcc -Wl,--kill-at -o "$work/bin/ZELAFX32.DLL" "$work/fake.cpp"
fake() { wine "$work/bin/zelmar.exe" "$@"; }
out="$(winpath "$work/out.wav")"

expect_failure() {
    local label="$1" text="$2"
    shift 2
    rc=0
    fake "$@" >"$work/out.txt" 2>"$work/err.txt" || rc=$?
    [ "$rc" -eq 2 ] || fail "$label: exit $rc, wanted 2"
    [ "$(lines "$work/err.txt")" -eq 1 ] || fail "$label: $(lines "$work/err.txt") lines on stderr: $(cat "$work/err.txt")"
    grep -q -- "$text" "$work/err.txt" || fail "$label: wanted \"$text\", got: $(cat "$work/err.txt")"
    [ -e "$work/out.wav" ] && fail "$label: an output was written"
    [ -z "$(ls "$work" | grep -i '\.tmp$')" ] || fail "$label: a temporary file was left"
    return 0
}
expect_failure "crash" "stopped by an unexpected fault (exception 0xC0000005" run Crash -o "$out"
expect_failure "stub" "Stub answered -1 (cancelled" run Stub -o "$out"
expect_failure "failure after changes" "Scribble answered -20 (cancelled from the progress display); its changes were undone" run Scribble -o "$out"
expect_failure "dialog never opened" "Quiet did not open its dialog" run Quiet --preset 1 -o "$out"
FAKE_NO_DESCRIPTOR=1 expect_failure "no descriptor" "answered -1 to the descriptor request" list
rm "$work/bin/ZELAFX32.DLL"
expect_failure "no plug-in" "cannot load the plug-in" list
finish
