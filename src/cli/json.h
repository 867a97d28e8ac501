// A small JSON writer for the --json output of the commands.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cli {

// The length of the valid UTF-8 sequence at `text[i]`, or 0.
size_t Utf8Length(std::string_view text, size_t i);

// `text` as a JSON string with its quotes. Bytes that are not UTF-8 (a Linux name may
// hold any) become U+FFFD, so the document always parses.
std::string JsonString(std::string_view text);

// Builds one object or array at a time: Json().Field("name", "a").Field("size", 3).Text()
// gives {"name": "a", "size": 3}.
class JsonObject {
public:
    JsonObject& Field(std::string_view key, std::string_view text);
    JsonObject& Field(std::string_view key, const char* text) { return Field(key, std::string_view(text)); }
    JsonObject& Field(std::string_view key, int64_t number);
    JsonObject& Field(std::string_view key, int number) { return Field(key, static_cast<int64_t>(number)); }
    JsonObject& Field(std::string_view key, bool value);
    // `json` is a finished JSON value (an object, an array).
    JsonObject& Raw(std::string_view key, std::string_view json);
    std::string Text() const { return "{" + body_ + "}"; }

private:
    void Key(std::string_view key);
    std::string body_;
};

class JsonArray {
public:
    JsonArray& Add(std::string_view json);   // a finished JSON value
    std::string Text() const { return "[" + body_ + "]"; }
    bool Empty() const { return body_.empty(); }

private:
    std::string body_;
};

}  // namespace cli
