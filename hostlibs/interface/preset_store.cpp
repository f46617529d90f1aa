// Parameter values in a command's format, and the user preset store.
//
// The format has one conversion per 32-bit field of the block ("%d%d%ld%ld%d%d"). Values are
// written one conversion at a time and separated by single spaces, so that formats whose
// conversions follow each other without a separator still give text that reads back; they are
// read back with the same conversions (signed for %d/%i, unsigned for %u/%x/%o).
//
// Stored presets live in one INI file per user (%APPDATA%\Zelmar\presets.ini unless
// ZuSetPresetFile chose another): a section per command, named "<moduleKey> <title>", and a key
// per preset whose value is the block in the command's format.
#include <windows.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frame_internal.h"

namespace {

// Holds the path set by ZuSetPresetFile. As a static array it starts zeroed, so the default path
// applies until a caller sets one.
char g_presetFile[MAX_PATH]; // "" : the default path

// Tries APPDATA, then USERPROFILE, then the temp directory, and creates the Zelmar subdirectory
// under the first one that fits.
std::string DefaultPresetFile() {
    char base[MAX_PATH];
    DWORD n = GetEnvironmentVariableA("APPDATA", base, sizeof base);
    // The call returns 0 when the variable is absent and the needed size when the buffer is too
    // small, so both cases must fall through to the next candidate.
    if (n == 0 || n >= sizeof base) n = GetEnvironmentVariableA("USERPROFILE", base, sizeof base);
    if (n == 0 || n >= sizeof base) n = GetTempPathA(sizeof base, base);
    std::string dir(base, n < sizeof base ? n : 0);
    if (!dir.empty() && dir.back() != '\\' && dir.back() != '/') dir += '\\';
    dir += "Zelmar";
    // The result is ignored because the directory normally exists already. If it can't be created,
    // the failure shows up later when StorePreset writes.
    CreateDirectoryA(dir.c_str(), nullptr);
    return dir + "\\presets.ini";
}

std::string PresetFile() {
    return g_presetFile[0] ? g_presetFile : DefaultPresetFile();
}

// Storing, listing and deleting all build the section name here. A dialog whose moduleKey or title
// changes no longer finds its earlier presets.
std::string SectionOf(const PresetDialogInfo* info) {
    std::string s = info->moduleKey ? info->moduleKey : "";
    s += ' ';
    s += info->title ? info->title : "";
    return s;
}

} // namespace

// Returns one entry per integer conversion, in order: true for unsigned, false for signed.
// "%d%5u%%" gives {false, true}.
std::vector<bool> FormatConversions(const char* format) {
    std::vector<bool> out;
    if (format == nullptr) return out;
    for (const char* p = format; *p; ++p) {
        if (*p != '%') continue;
        ++p;
        if (*p == '%') continue;
        // The test of *p is needed because strchr also matches the terminating zero, which would
        // carry the loop past the end of the string.
        while (*p && strchr("-+ #0123456789.hlLqjzt", *p))
            ++p; // flags, width, length
        if (*p == 0) break;
        if (strchr("di", *p))
            out.push_back(false);
        else if (strchr("uxXo", *p))
            out.push_back(true);
    }
    return out;
}

// Writes as many fields as both the format and the block size cover, in decimal even for %x and
// %o, which is the base ParseValues reads.
std::string FormatValues(const char* format, const void* block, uint32_t size) {
    const std::vector<bool> conv = FormatConversions(format);
    const size_t fields = size / 4;
    std::string out;
    const auto* words = static_cast<const int32_t*>(block);
    for (size_t i = 0; i < conv.size() && i < fields; ++i) {
        char buf[24];
        // The same bits print differently by sign: 0xFFFFFFFF becomes 4294967295 for %u and -1 for
        // %d.
        if (conv[i])
            snprintf(buf, sizeof buf, "%lu",
                     static_cast<unsigned long>(static_cast<uint32_t>(words[i])));
        else
            snprintf(buf, sizeof buf, "%ld", static_cast<long>(words[i]));
        if (!out.empty()) out += ' ';
        out += buf;
    }
    return out;
}

// Accepts spaces or commas between values and demands exactly as many as there are fields. On
// failure it sets *error, which must not be null, and leaves the block untouched.
bool ParseValues(const char* format, const char* text, void* block, uint32_t size,
                 std::string* error) {
    const std::vector<bool> conv = FormatConversions(format);
    const size_t fields = conv.size() < size / 4 ? conv.size() : size / 4;
    std::vector<int32_t> values(fields);
    const char* p = text ? text : "";
    for (size_t i = 0; i < fields; ++i) {
        while (*p && (isspace(static_cast<unsigned char>(*p)) || *p == ','))
            ++p;
        if (*p == 0) {
            *error = "expected " + std::to_string(fields) + " values, got " + std::to_string(i);
            return false;
        }
        char* end;
        // strtoll sets errno on overflow but doesn't clear it on success, so an old ERANGE would
        // reject a good number.
        errno = 0;
        const long long v = strtoll(p, &end, 10);
        // A number must be followed by a separator or the end, so "12abc" and "3.5" are rejected
        // instead of being read as 12 and 3.
        const bool numberEnds =
            *end == 0 || isspace(static_cast<unsigned char>(*end)) || *end == ',';
        if (end == p || !numberEnds || errno == ERANGE) {
            std::string word(p, strcspn(p, " \t,"));
            *error = "value " + std::to_string(i + 1) + " is not a number: \"" + word + "\"";
            return false;
        }
        // Parsing in 64 bits lets both ranges be checked before narrowing: 4294967295 fits %u but
        // not %d, and -1 fits %d but not %u.
        const bool fits =
            conv[i] ? (v >= 0 && v <= 0xFFFFFFFFLL) : (v >= INT32_MIN && v <= INT32_MAX);
        if (!fits) {
            *error = "value " + std::to_string(i + 1) + " is out of range: " + std::to_string(v);
            return false;
        }
        values[i] = static_cast<int32_t>(static_cast<uint32_t>(v));
        p = end;
    }
    while (*p && (isspace(static_cast<unsigned char>(*p)) || *p == ','))
        ++p;
    if (*p != 0) {
        *error = "expected " + std::to_string(fields) + " values, got more";
        return false;
    }
    // Copied only once the whole text has parsed, so a bad third value can't leave the first two
    // changed. Bytes beyond the parsed fields keep their contents.
    memcpy(block, values.data(), fields * 4);
    return true;
}

// Trims outer white space and returns "" for a name that can't be an INI key. A leading ';' would
// turn the line into a comment, and '=' would end the key early.
std::string CleanPresetName(const std::string& name) {
    size_t a = 0, b = name.size();
    while (a < b && isspace(static_cast<unsigned char>(name[a])))
        ++a;
    while (b > a && isspace(static_cast<unsigned char>(name[b - 1])))
        --b;
    std::string s = name.substr(a, b - a);
    if (s.empty() || s.size() > static_cast<size_t>(kPresetNameMax) || s[0] == ';' ||
        s.find_first_of("=[]\r\n") != std::string::npos)
        return "";
    return s;
}

std::vector<StoredPreset> ListStoredPresets(const PresetDialogInfo* info) {
    std::vector<StoredPreset> out;
    if (info->format == nullptr) return out;
    const std::string file = PresetFile(), section = SectionOf(info);
    std::vector<char> keys(32768);
    // With a null key name the call returns the section's key names, each ending in a zero, with
    // an empty string after the last.
    const DWORD n = GetPrivateProfileStringA(section.c_str(), nullptr, "", keys.data(),
                                             static_cast<DWORD>(keys.size()), file.c_str());
    for (DWORD i = 0; i < n && keys[i];) {
        StoredPreset sp;
        sp.name = &keys[i];
        // Steps over the name and its zero. For keys "A" and "Bc", i goes 0, 2, 5 and stops at the
        // empty string.
        i += static_cast<DWORD>(sp.name.size()) + 1;
        char value[512];
        GetPrivateProfileStringA(section.c_str(), sp.name.c_str(), "", value, sizeof value,
                                 file.c_str());
        sp.values = value;
        out.push_back(sp);
    }
    return out;
}

// Writes the block under the trimmed name; an existing preset of that name in the section is
// replaced.
bool StorePreset(const PresetDialogInfo* info, const std::string& name, const void* block,
                 std::string* error) {
    if (info->format == nullptr) {
        *error = "this dialog has no format for stored presets";
        return false;
    }
    const std::string clean = CleanPresetName(name);
    if (clean.empty()) {
        *error = "a preset name has 1 to " + std::to_string(kPresetNameMax) +
                 " characters and none of = [ ]";
        return false;
    }
    const std::string values = FormatValues(info->format, block, info->paramsSize);
    if (!WritePrivateProfileStringA(SectionOf(info).c_str(), clean.c_str(), values.c_str(),
                                    PresetFile().c_str())) {
        *error = "the preset file " + PresetFile() + " cannot be written";
        return false;
    }
    return true;
}

// A null value makes the call remove the key. The name isn't trimmed here, so pass it as
// ListStoredPresets returned it.
bool DeleteStoredPreset(const PresetDialogInfo* info, const std::string& name) {
    return WritePrivateProfileStringA(SectionOf(info).c_str(), name.c_str(), nullptr,
                                      PresetFile().c_str()) != 0;
}

// Null or "" restores the default path. Each operation looks the path up again, so the change
// applies from the next call.
ZU_API void WINAPI ZuSetPresetFile(const char* path) {
    lstrcpynA(g_presetFile, path ? path : "", sizeof g_presetFile);
}

// Returns the full path length without the terminator, even if the copy was cut short. A caller
// can pass a null buffer first, then allocate that length plus one.
ZU_API int WINAPI ZuGetPresetFile(char* buffer, int32_t size) {
    const std::string file = PresetFile();
    if (buffer != nullptr && size > 0) lstrcpynA(buffer, file.c_str(), size);
    return static_cast<int>(file.size());
}
