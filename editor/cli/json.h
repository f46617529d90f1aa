// Writing JSON for scripts (list, describe and info with --json): a value built as text, with
// strings escaped as JSON wants them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zm {

// "text" with quotes, backslashes and control characters escaped.
std::string JsonString(const std::string& text);

// An object or array built member by member: Add writes the comma, End closes it.
class JsonWriter {
  public:
    explicit JsonWriter(bool array = false) : text_(array ? "[" : "{"), array_(array) {}
    JsonWriter& Add(const std::string& name, const std::string& rawValue);
    JsonWriter& Str(const std::string& name, const std::string& value) {
        return Add(name, JsonString(value));
    }
    JsonWriter& Num(const std::string& name, int64_t value) {
        return Add(name, std::to_string(value));
    }
    JsonWriter& Bool(const std::string& name, bool value) {
        return Add(name, value ? "true" : "false");
    }
    // For arrays: the next element.
    JsonWriter& Item(const std::string& rawValue) { return Add("", rawValue); }
    std::string End() const { return text_ + (array_ ? "]" : "}"); }

  private:
    std::string text_;
    bool array_;
    bool first_ = true;
};

} // namespace zm
