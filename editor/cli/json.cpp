// JSON text (see json.h).
#include "cli/json.h"

#include <cstdio>

namespace zm {

// Builds JSON as plain text: strings are escaped byte by byte here, while JsonWriter::Add places
// commas and member names. Bytes from 0x80 up pass unchanged, which the unsigned loop variable
// ensures.
std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c < 0x20) {
            char code[8];
            std::snprintf(code, sizeof code, "\\u%04x", c);
            out += code;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// The value goes in unescaped, so it must already be valid JSON. Arrays ignore the name.
JsonWriter& JsonWriter::Add(const std::string& name, const std::string& rawValue) {
    if (!first_) text_ += ",";
    first_ = false;
    if (!array_) text_ += JsonString(name) + ":";
    text_ += rawValue;
    return *this;
}

} // namespace zm
