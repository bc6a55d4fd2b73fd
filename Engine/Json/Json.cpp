/*
 * Turns JSON text into generic values and back, and moves single values strictly between those and
 * C++ types. Text passes a nesting check before the parser sees it, and the typed reads then
 * accept or refuse each value by its stored kind. A refusal throws at the innermost value, and the
 * exception gains its path as it unwinds through the enclosing reads. The object reader and writer
 * point into a value they do not own, so that value must outlive them.
 */
#include "Engine/Json/Json.h"

#include <limits>

namespace Engine::Json {
namespace {

// What a value is, for failure messages: its kind, never its content.
const char* Kind(const Value& value) {
    switch (value.type()) {
        case Value::value_t::null: return "null";
        case Value::value_t::boolean: return "a boolean";
        case Value::value_t::string: return "a string";
        case Value::value_t::number_integer:
        case Value::value_t::number_unsigned: return "an integer out of range";
        case Value::value_t::number_float: return "a number with a fraction or an exponent";
        case Value::value_t::array: return "a list";
        case Value::value_t::object: return "an object";
        default: return "another kind of value";
    }
}

// Fails before parsing when the text nests too deeply: the parser itself does not recurse, but
// everything done with the value afterwards does.
void CheckDepth(std::string_view text) {
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // Skips the escaped character, so the quote in \" does not end the string and brackets
            // after it are still ignored.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // Depth 128 passes; the bracket that would open level 129 throws.
            if (++depth > MaxDepth)
                throw JsonException("the text nests deeper than " + std::to_string(MaxDepth) + " levels");
        } else if (c == ']' || c == '}') {
            // A stray closer can take the depth below zero, but the parser rejects such text at
            // that same closer.
            --depth;
        }
    }
}

template <class T>
std::optional<T> AsInteger(const Value& value) {
    // Tested first because is_number_integer is also true for unsigned values. For int32_t,
    // 2147483647 passes and 2147483648 yields no value.
    if (value.is_number_unsigned()) {
        const uint64_t v = value.get<uint64_t>();
        if (v <= static_cast<uint64_t>(std::numeric_limits<T>::max())) return static_cast<T>(v);
    } else if (value.is_number_integer()) {
        // Reached by negative numbers from the parser and by any integer stored from a signed
        // type, as Write does.
        const int64_t v = value.get<int64_t>();
        if (v >= std::numeric_limits<T>::min() && v <= std::numeric_limits<T>::max()) return static_cast<T>(v);
    }
    return std::nullopt;
}

}  // namespace

JsonException::JsonException(std::string problem) : std::runtime_error(""), problem_(std::move(problem)) {
    Compose();
}

// Puts the key in front of the path, so calls must run from the innermost member outward. A fault
// in x, then index 3, then placements gives "x", "[3].x", "placements[3].x"; no dot goes before a
// bracket or brace.
void JsonException::WithinKey(std::string_view key) {
    const bool joined = path_.empty() || path_[0] == '[' || path_[0] == '{';
    path_ = std::string(key) + (joined ? "" : ".") + path_;
    Compose();
}

void JsonException::WithinIndex(size_t index) {
    const bool joined = path_.empty() || path_[0] == '[' || path_[0] == '{';
    path_ = "[" + std::to_string(index) + "]" + (joined ? "" : ".") + path_;
    Compose();
}

void JsonException::WithinEntry(size_t index) {
    const bool joined = path_.empty() || path_[0] == '[' || path_[0] == '{';
    path_ = "{" + std::to_string(index) + "}" + (joined ? "" : ".") + path_;
    Compose();
}

// Rebuilds the text after every path change, since what() hands out a pointer into message_.
void JsonException::Compose() {
    message_ = path_.empty() ? "Invalid JSON: " + problem_ + "." : "Invalid JSON at " + path_ + ": " + problem_ + ".";
}

Value Parse(std::string_view text) {
    CheckDepth(text);
    try {
        return Value::parse(text.begin(), text.end());
    } catch (const Value::parse_error& e) {
        // nlohmann's own message quotes the text around the fault; keep only the position.
        throw JsonException("the text is not JSON (error at byte " + std::to_string(e.byte) + ")");
    }
}

std::string Dump(const Value& value) {
    return value.dump(-1, ' ', false, Value::error_handler_t::replace);
}

// The result points into the object, so it lasts only while the object lives unchanged.
const Value* Member(const Value& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

const std::string* AsString(const Value& value) {
    return value.is_string() ? &value.get_ref<const std::string&>() : nullptr;
}

std::optional<int64_t> AsInt64(const Value& value) { return AsInteger<int64_t>(value); }

namespace Detail {
void Expected(std::string_view what, const Value& found) {
    throw JsonException("expected " + std::string(what) + ", found " + Kind(found));
}
}  // namespace Detail

void Read(const Value& json, int32_t& out) {
    const auto v = AsInteger<int32_t>(json);
    // Expected never returns, so out keeps its old value on failure and is assigned only when v
    // holds one.
    if (!v) Detail::Expected("a 32-bit integer", json);
    out = *v;
}

void Read(const Value& json, int64_t& out) {
    const auto v = AsInteger<int64_t>(json);
    if (!v) Detail::Expected("a 64-bit integer", json);
    out = *v;
}

void Read(const Value& json, bool& out) {
    if (!json.is_boolean()) Detail::Expected("true or false", json);
    out = json.get<bool>();
}

void Read(const Value& json, double& out) {
    // Integer tokens pass too; those beyond 2^53 may be rounded.
    if (!json.is_number()) Detail::Expected("a number", json);
    out = json.get<double>();
}

void Read(const Value& json, std::string& out) {
    if (!json.is_string()) Detail::Expected("a string", json);
    out = json.get_ref<const std::string&>();
}

void Read(const Value& json, Value& out) { out = json; }

void Write(Value& out, int32_t value) { out = value; }
void Write(Value& out, int64_t value) { out = value; }
void Write(Value& out, bool value) { out = value; }
void Write(Value& out, double value) { out = value; }
void Write(Value& out, const std::string& value) { out = value; }
void Write(Value& out, std::string_view value) { out = std::string(value); }
void Write(Value& out, const Value& value) { out = value; }

ObjectReader::ObjectReader(const Value& object) {
    if (!object.is_object()) Detail::Expected("an object", object);
    members_ = &object.get_ref<const Value::object_t&>();
}

const Value* ObjectReader::Find(std::string_view key) {
    const size_t count = members_->size();
    for (size_t k = 0; k < count; ++k) {
        // Starts after the last match and wraps once. next_ never exceeds count, so one
        // subtraction is enough: with three members and next_ at 3, the search begins at 0.
        size_t i = next_ + k;
        if (i >= count) i -= count;
        const auto& member = *(members_->begin() + static_cast<std::ptrdiff_t>(i));
        if (member.first == key) {
            next_ = i + 1;
            return &member.second;
        }
    }
    return nullptr;
}

void ObjectReader::ReadObjects(const Value& json, std::vector<Value>& out) {
    out.clear();
    if (json.is_null()) return;
    if (!json.is_array()) Detail::Expected("a list", json);
    for (const Value& element : json)
        if (element.is_object()) out.push_back(element);
}

ObjectWriter::ObjectWriter(Value& object) {
    // Must come before get_ref, which throws if the value is not already an object.
    object = Value::object();
    members_ = &object.get_ref<Value::object_t&>();
}

Value& ObjectWriter::Slot(std::string_view key) {
    // An existing key returns its present slot. The members sit in a vector, so the reference must
    // be used before the next Slot call, which may reallocate.
    return members_->emplace(std::string(key), Value()).first->second;
}

}  // namespace Engine::Json
