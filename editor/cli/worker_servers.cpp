// Batch workers on Wine servers of their own (see worker_servers.h).
#include "cli/worker_servers.h"

#include <winsock2.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "document/bytes.h"
#include "document/wav_file.h"

namespace zm {
namespace {

// How long a worker has to connect back: a cold server starts in about half a second, much
// more on a loaded machine.
constexpr int kConnectSeconds = 60;

// Winsock, loaded when a worker on a server of its own is first started: a program that
// imports it loads it (and what it needs) at every start, and every other run has no use for it.
struct Winsock {
    // These pointers are called directly, so each must keep the exact signature and WSAAPI
    // convention of the export it is loaded from; the casts in Load would hide a mismatch from the
    // compiler.
    int(WSAAPI* startup)(WORD, WSADATA*);
    // Filled from WSASocketW, not from the export named socket, because only the former takes the
    // flags PlainSocket depends on.
    SOCKET(WSAAPI* socket)(int, int, int, WSAPROTOCOL_INFOW*, GROUP, DWORD);
    int(WSAAPI* bind)(SOCKET, const sockaddr*, int);
    int(WSAAPI* listen)(SOCKET, int);
    int(WSAAPI* getsockname)(SOCKET, sockaddr*, int*);
    int(WSAAPI* select)(int, fd_set*, fd_set*, fd_set*, const timeval*);
    SOCKET(WSAAPI* accept)(SOCKET, sockaddr*, int*);
    int(WSAAPI* connect)(SOCKET, const sockaddr*, int);
    int(WSAAPI* closesocket)(SOCKET);
};

template <typename F> bool Load(HMODULE module, const char* name, F* out) {
    *out = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    // A missing export answers false, which ends the && chain in TheWinsock.
    return *out != nullptr;
}

// Null when Winsock cannot be loaded or started.
const Winsock* TheWinsock() {
    static Winsock ws{};
    // Runs once, on first use, even when several threads arrive together, and its outcome is kept:
    // after a failure, later calls get null without another try. Startup stands last in the chain
    // because its pointer has to be loaded first.
    static const bool ready = [] {
        HMODULE m = LoadLibraryW(L"ws2_32.dll");
        WSADATA data;
        return m && Load(m, "WSAStartup", &ws.startup) && Load(m, "WSASocketW", &ws.socket) &&
               Load(m, "bind", &ws.bind) && Load(m, "listen", &ws.listen) &&
               Load(m, "getsockname", &ws.getsockname) && Load(m, "select", &ws.select) &&
               Load(m, "accept", &ws.accept) && Load(m, "connect", &ws.connect) &&
               Load(m, "closesocket", &ws.closesocket) && ws.startup(MAKEWORD(2, 2), &data) == 0;
    }();
    return ready ? &ws : nullptr;
}

// Network byte order of a 16-bit and a 32-bit number (this is a little-endian machine).
uint16_t Net16(uint16_t v) {
    // Swaps the two bytes, 0x1F90 becoming 0x901F; the cast drops what the shift pushes above 16
    // bits. Swapping twice restores the number, so the same function also turns a port from a
    // socket address back into a plain one.
    return static_cast<uint16_t>(v << 8 | v >> 8);
}
uint32_t Net32(uint32_t v) {
    // Reverses four bytes: the loopback address 0x7F000001 becomes 0x0100007F, which lies in
    // memory as 127, 0, 0, 1.
    return (v >> 24) | ((v >> 8) & 0xFF00) | ((v << 8) & 0xFF0000) | (v << 24);
}

// A socket for ReadFile and WriteFile (no overlapped flag), as the pipes' handles are used.
SOCKET PlainSocket(const Winsock& ws) {
    // The last argument holds the flags. Zero leaves out WSA_FLAG_OVERLAPPED, which the ordinary
    // socket call would set and which would make a ReadFile or WriteFile without an OVERLAPPED
    // structure unreliable.
    return ws.socket(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, 0);
}

std::string UnixNameOf(const std::wstring& windowsPath) {
    using UnixName = char*(CDECL*)(const WCHAR*);
    // Looked up at run time because only Wine's kernel32 has this export. Elsewhere the pointer is
    // null and the empty result tells StartOnServer that the helpers are missing.
    static const auto unixName = reinterpret_cast<UnixName>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!unixName) return "";
    char* name = unixName(windowsPath.c_str());
    if (!name) return "";
    std::string out = name;
    // Wine allocates the name on the process heap, so it goes back there, after the copy above has
    // been made.
    HeapFree(GetProcessHeap(), 0, name);
    return out;
}

std::wstring DosNameOf(const std::string& unixPath) {
    using DosName = WCHAR*(CDECL*)(const char*);
    static const auto dosName = reinterpret_cast<DosName>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_dos_file_name")));
    if (!dosName) return L"";
    WCHAR* name = dosName(unixPath.c_str());
    if (!name) return L"";
    std::wstring out = name;
    HeapFree(GetProcessHeap(), 0, name);
    return out;
}

// This process's environment with WINEPREFIX replaced.
std::wstring EnvironmentFor(const std::string& prefix) {
    std::wstring block;
    wchar_t* all = GetEnvironmentStringsW();
    // The block is a run of zero-terminated strings closed by an empty one, which stops the loop.
    // Eleven characters take in the equals sign, so a variable whose name merely starts with
    // WINEPREFIX is kept.
    for (const wchar_t* p = all; p && *p; p += wcslen(p) + 1)
        if (_wcsnicmp(p, L"WINEPREFIX=", 11) != 0) (block += p) += L'\0';
    if (all) FreeEnvironmentStringsW(all);
    (block += L"WINEPREFIX=" + Widen(prefix)) += L'\0';
    // The additional zero is the empty string that closes the block; without it CreateProcessW
    // would read past the end.
    return block + L'\0';
}

// Waits for one connection on `listener`; INVALID_SOCKET after the time is up.
SOCKET AcceptOne(const Winsock& ws, SOCKET listener) {
    fd_set ready;
    ready.fd_count = 1;
    ready.fd_array[0] = listener;
    timeval wait{kConnectSeconds, 0};
    // Select answers 1 when a connection waits, 0 when time ran out and a negative number on
    // error, so anything but 1 counts as failure. Windows ignores the first argument. The time
    // limit starts afresh with each call.
    if (ws.select(0, &ready, nullptr, nullptr, &wait) != 1) return INVALID_SOCKET;
    return ws.accept(listener, nullptr, nullptr);
}

} // namespace

std::wstring QuoteArgument(const std::wstring& arg) {
    // An empty argument has to be quoted too, or it would vanish from the command line and shift
    // those after it.
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
    std::wstring out = L"\"";
    size_t slashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++slashes;
            continue;
        }
        // Backslashes are special only ahead of a quote. There each is doubled and one more added
        // to escape the quote, so one backslash and a quote become three backslashes and a quote;
        // before other characters the count stays as it was.
        out.append(c == L'"' ? 2 * slashes + 1 : slashes, L'\\');
        slashes = 0;
        out += c;
    }
    out.append(2 * slashes, L'\\');
    return out + L"\"";
}

const WorkerServers& TheWorkerServers() {
    static const WorkerServers servers = [] {
        WorkerServers s;
        char text[32768];
        DWORD n = GetEnvironmentVariableA("ZELMAR_WINE", text, sizeof text);
        // Zero means unset or empty. When the buffer is too small the call returns the size
        // needed, which is at least the buffer's size, and the text cannot be used.
        if (n == 0 || n >= sizeof text) return s;
        const std::string wine(text, n);
        n = GetEnvironmentVariableA("ZELMAR_WORKER_PREFIXES", text, sizeof text);
        if (n == 0 || n >= sizeof text) return s;
        const std::string list(text, n);
        size_t start = 0;
        // The last piece sets start one past the list's size, which ends the loop. Empty pieces
        // are skipped, so "/a::/b:" gives /a and /b.
        while (start <= list.size()) {
            size_t end = list.find(':', start);
            if (end == std::string::npos) end = list.size();
            if (end > start) s.prefixes.push_back(list.substr(start, end - start));
            start = end + 1;
        }
        // Set last and only with a prefix at hand, so the loader and the prefixes are either both
        // filled or both empty.
        if (!s.prefixes.empty()) s.wine = wine;
        return s;
    }();
    return servers;
}

bool StartOnServer(const WorkerServers& servers, const std::string& prefix,
                   const std::wstring& argsLine, HANDLE* toWorker, HANDLE* fromWorker,
                   HANDLE* errors, std::string* error) {
    const Winsock* ws = TheWinsock();
    if (!ws) return Fail(error, "Winsock did not start");
    SOCKET listener = PlainSocket(*ws);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = Net32(INADDR_LOOPBACK);
    int length = sizeof address;
    // The port is left at 0, so the system picks a free one, and getsockname writes the choice
    // back into the address for the worker's command line.
    if (listener == INVALID_SOCKET ||
        ws->bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ws->listen(listener, 3) != 0 ||
        ws->getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (listener != INVALID_SOCKET) ws->closesocket(listener);
        return Fail(error, "cannot listen on 127.0.0.1 for a worker");
    }
    wchar_t exe[MAX_PATH * 2];
    const DWORD n = GetModuleFileNameW(nullptr, exe, static_cast<DWORD>(std::size(exe)));
    const std::string unixExe = UnixNameOf(std::wstring(exe, n));
    const std::wstring shell = DosNameOf("/bin/sh");
    // From here on the listener is open, and each way out has to close it.
    if (unixExe.empty() || shell.empty()) {
        ws->closesocket(listener);
        return Fail(error, "Wine's file name helpers are missing");
    }
    // The worker's own standard handles go nowhere: a service its server starts (the desktop)
    // would otherwise keep the caller's terminal or pipe.
    std::wstring line = L"sh -c " +
                        QuoteArgument(L"exec \"$0\" \"$@\" </dev/null >/dev/null 2>&1") + L" " +
                        QuoteArgument(Widen(servers.wine)) + L" " + QuoteArgument(Widen(unixExe)) +
                        L" --batch-worker " + Widen(kConnectOption) + L" " +
                        std::to_wstring(Net16(address.sin_port)) + argsLine;
    // After its script, sh -c takes the next word as $0 and the rest as $@, so the loader and its
    // arguments arrive as separate words, spaces intact. The caller's argsLine is appended as it
    // stands, so it has to bring its own leading space and quoting.
    std::wstring environment = EnvironmentFor(prefix);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(shell.c_str(), line.data(), nullptr, nullptr, FALSE,
                        CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW, environment.data(), nullptr,
                        &si, &pi)) {
        // Read before closesocket, which may overwrite the thread's last error.
        const DWORD code = GetLastError();
        ws->closesocket(listener);
        return Fail(error, "cannot start a worker in " + prefix + ": " + SystemErrorText(code));
    }
    if (pi.hThread) CloseHandle(pi.hThread);
    if (pi.hProcess) CloseHandle(pi.hProcess);
    SOCKET got[3];
    int have = 0;
    // The order of arrival gives each connection its role, matching the order in ConnectToParent.
    // After a break, `have` is the number accepted, so a third one that never comes leaves two to
    // close.
    for (; have < 3; ++have)
        if ((got[have] = AcceptOne(*ws, listener)) == INVALID_SOCKET) break;
    ws->closesocket(listener);
    if (have < 3) {
        for (int i = 0; i < have; ++i)
            ws->closesocket(got[i]);
        return Fail(error, "the worker in " + prefix + " did not connect within " +
                               std::to_string(kConnectSeconds) + " s");
    }
    *toWorker = reinterpret_cast<HANDLE>(got[0]);
    *fromWorker = reinterpret_cast<HANDLE>(got[1]);
    *errors = reinterpret_cast<HANDLE>(got[2]);
    // The three handles now belong to the caller; on every failure path they are left unset.
    return true;
}

bool ConnectToParent(const std::string& port) {
    // Text that is no number gives 0, which the range check refuses before Winsock is loaded.
    const int number = std::atoi(port.c_str());
    const Winsock* ws = number > 0 && number <= 65535 ? TheWinsock() : nullptr;
    if (!ws) return false;
    SOCKET s[3];
    // Connects one after the other, each complete before the next begins, because the parent tells
    // the three apart by order alone.
    for (int i = 0; i < 3; ++i) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = Net16(static_cast<uint16_t>(number));
        address.sin_addr.s_addr = Net32(INADDR_LOOPBACK);
        s[i] = PlainSocket(*ws);
        if (s[i] == INVALID_SOCKET ||
            ws->connect(s[i], reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            return false;
    }
    SetStdHandle(STD_INPUT_HANDLE, reinterpret_cast<HANDLE>(s[0]));
    SetStdHandle(STD_OUTPUT_HANDLE, reinterpret_cast<HANDLE>(s[1]));
    SetStdHandle(STD_ERROR_HANDLE, reinterpret_cast<HANDLE>(s[2]));
    // What the editor prints on stderr goes through the C runtime's descriptor 2.
    const int fd = _open_osfhandle(static_cast<intptr_t>(s[2]), _O_WRONLY | _O_BINARY);
    if (fd >= 0) {
        // Flushed before descriptor 2 is switched, so text already buffered goes to the old
        // destination and not into the parent's error connection.
        fflush(stderr);
        _dup2(fd, 2);
        // Without a buffer each message leaves at once and is not lost if the worker ends
        // abruptly.
        setvbuf(stderr, nullptr, _IONBF, 0);
    }
    return true;
}

} // namespace zm
