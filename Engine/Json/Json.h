#pragma once
// Strict JSON for wire records, over nlohmann::ordered_json: object order is part of the wire
// contract, so maps keep the order in which the sender listed them.
//
// Reading is strict. A 32- or 64-bit integer comes only from an integer token in range (never
// through a double, so 2^53 + 1 survives), a flag only from true or false, a string only from a
// string, a double from any number. Every member has three states: an absent key keeps the
// member's value, a value replaces it, and JSON null
//   - empties a std::optional or a std::shared_ptr (the nullable members),
//   - resets a list, map or record to its new (empty) value, the way a record starts,
//   - fails for a number or a flag: null is no number, and reading it as 0 would hide a fault.
// Lists and maps never hold null: a null element fails the read.
//
// Failures are JsonException. Its message says where (fixed keys, [i] for a list position, {i}
// for the i-th entry of a map, whose keys are data) and what was expected, and never quotes the
// text, since replies carry tokens.
//
// A record lists its members once, for reading and writing alike:
//
//     struct Placement {
//         std::optional<std::string> InstanceId;
//         int32_t X = 0;
//         template <class Io, class Self> static void JsonFields(Io& io, Self& self) {
//             io("instanceId", self.InstanceId);
//             io("x", self.X);
//         }
//     };
//
// Members are written in that order; a third argument (Engine/Json/Rule.h) leaves out an empty
// member or writes it only when set. A record with a static `Type` (a std::string_view) is
// written with "type" first, and a std::variant of such records is read by its "type" member.
#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "Engine/Core/OrderedMap.h"
#include "Engine/Json/Rule.h"

namespace Engine::Json {

using Value = nlohmann::ordered_json;

// The deepest nesting Parse accepts. Reading, copying and writing values recurse, so a hostile
// document must not be able to nest without bound.
inline constexpr int MaxDepth = 128;

class JsonException : public std::runtime_error {
public:
    explicit JsonException(std::string problem);
    // Where the failure is, from the document root ("snapshot.placements[3].x"); empty at the root.
    const std::string& Path() const { return path_; }
    const char* what() const noexcept override { return message_.c_str(); }

    // Called while the failure travels outward through the members that contain it.
    void WithinKey(std::string_view key);
    void WithinIndex(size_t index);
    void WithinEntry(size_t index);

private:
    void Compose();
    std::string problem_;
    std::string path_;
    std::string message_;
};

// Parses UTF-8 JSON text. Fails with JsonException on text that is not JSON or nests deeper than
// MaxDepth; the message gives the byte offset, not the text.
Value Parse(std::string_view text);
// Compact UTF-8 text. Strings that are not valid UTF-8 (text the player typed) are written with
// U+FFFD in place of the bad bytes instead of failing.
std::string Dump(const Value& value);

// Lenient access to generic values: no failures, a null pointer or no value instead.
const Value* Member(const Value& object, std::string_view key);  // null unless an object has the key
const std::string* AsString(const Value& value);                 // null unless a string
std::optional<int64_t> AsInt64(const Value& value);              // only an integer token in range

class ObjectReader;
class ObjectWriter;

template <class T>
concept Record = requires(ObjectReader& reader, ObjectWriter& writer, T& record, const T& constRecord) {
    T::JsonFields(reader, record);
    T::JsonFields(writer, constRecord);
};

template <class T>
concept TaggedRecord = Record<T> && requires {
    { T::Type } -> std::convertible_to<std::string_view>;
};

// Reads one value into `out`, strictly (see the top of this file).
void Read(const Value& json, int32_t& out);
void Read(const Value& json, int64_t& out);
void Read(const Value& json, bool& out);
void Read(const Value& json, double& out);
void Read(const Value& json, std::string& out);
void Read(const Value& json, Value& out);  // a generic value, kept as it is
template <class T> void Read(const Value& json, std::optional<T>& out);
template <class T> void Read(const Value& json, std::shared_ptr<const T>& out);
template <class T> void Read(const Value& json, std::vector<T>& out);
template <class T> void Read(const Value& json, OrderedMap<std::string, T>& out);
template <TaggedRecord... Ts> void Read(const Value& json, std::variant<Ts...>& out);
template <Record T> void Read(const Value& json, T& out);

// Writes one value into `out`, replacing what it held.
void Write(Value& out, int32_t value);
void Write(Value& out, int64_t value);
void Write(Value& out, bool value);
void Write(Value& out, double value);
void Write(Value& out, const std::string& value);
void Write(Value& out, std::string_view value);
void Write(Value& out, const Value& value);
template <class T> void Write(Value& out, const std::optional<T>& value);
template <class T> void Write(Value& out, const std::shared_ptr<const T>& value);
template <class T> void Write(Value& out, const std::vector<T>& value);
template <class T> void Write(Value& out, const OrderedMap<std::string, T>& value);
template <TaggedRecord... Ts> void Write(Value& out, const std::variant<Ts...>& value);
template <Record T> void Write(Value& out, const T& record);

// Text forms.
template <class T> T ReadText(std::string_view text) {
    T record{};
    Read(Parse(text), record);
    return record;
}
template <class T> std::string WriteText(const T& record) {
    Value json;
    Write(json, record);
    return Dump(json);
}

namespace Detail {
[[noreturn]] void Expected(std::string_view what, const Value& found);
template <class T> struct IsOptional : std::false_type {};
template <class T> struct IsOptional<std::optional<T>> : std::true_type {};
}  // namespace Detail

// Fills a record from the members of one JSON object. Looks each key up from where the last one
// was found, so members in the expected order cost one comparison each.
class ObjectReader {
public:
    explicit ObjectReader(const Value& object);

    template <class T>
    void operator()(std::string_view key, T& field, Rule rule = Rule::Plain) {
        const Value* json = Find(key);
        if (!json) return;
        try {
            ReadMember(*json, field, rule);
        } catch (JsonException& e) {
            e.WithinKey(key);
            throw;
        }
    }

private:
    const Value* Find(std::string_view key);
    template <class T>
    static void ReadMember(const Value& json, T& field, Rule rule) {
        if constexpr (Detail::IsOptional<T>::value) {
            if (rule == Rule::WhenSet) {
                typename T::value_type value{};
                Read(json, value);
                field = std::move(value);
                return;
            }
        }
        if constexpr (std::is_same_v<T, std::vector<Value>>) {
            if (rule == Rule::ObjectsOnly) {
                ReadObjects(json, field);
                return;
            }
        }
        Read(json, field);
    }
    static void ReadObjects(const Value& json, std::vector<Value>& out);

    const Value::object_t* members_;
    size_t next_ = 0;
};

// Writes a record's members, in the order given, into one JSON object.
class ObjectWriter {
public:
    explicit ObjectWriter(Value& object);

    template <class T>
    void operator()(std::string_view key, const T& field, Rule rule = Rule::Plain) {
        if constexpr (Detail::IsOptional<T>::value) {
            if (!field && (rule == Rule::LeaveOut || rule == Rule::WhenSet)) return;
        }
        Write(Slot(key), field);
    }

private:
    Value& Slot(std::string_view key);
    Value::object_t* members_;
};

// ---- definitions of the templates above ----

template <class T>
void Read(const Value& json, std::optional<T>& out) {
    if (json.is_null()) {
        out.reset();
        return;
    }
    Read(json, out.emplace());
}

template <class T>
void Read(const Value& json, std::shared_ptr<const T>& out) {
    if (json.is_null()) {
        out.reset();
        return;
    }
    auto value = std::make_shared<T>();
    Read(json, *value);
    out = std::move(value);
}

template <class T>
void Read(const Value& json, std::vector<T>& out) {
    out.clear();
    if (json.is_null()) return;
    if (!json.is_array()) Detail::Expected("a list", json);
    out.reserve(json.size());
    size_t index = 0;
    for (const Value& element : json) {
        try {
            if (element.is_null()) Detail::Expected("a value", element);
            Read(element, out.emplace_back());
        } catch (JsonException& e) {
            e.WithinIndex(index);
            throw;
        }
        ++index;
    }
}

template <class T>
void Read(const Value& json, OrderedMap<std::string, T>& out) {
    out.Clear();
    if (json.is_null()) return;
    if (!json.is_object()) Detail::Expected("an object", json);
    size_t index = 0;
    for (const auto& [key, element] : json.items()) {
        try {
            if (element.is_null()) Detail::Expected("a value", element);
            T value{};
            Read(element, value);
            out.Add(key, std::move(value));
        } catch (JsonException& e) {
            e.WithinEntry(index);
            throw;
        }
        ++index;
    }
}

namespace Detail {
template <class Variant, size_t I = 0>
bool EmplaceByType(Variant& out, std::string_view type, const Value& json) {
    if constexpr (I < std::variant_size_v<Variant>) {
        using Alternative = std::variant_alternative_t<I, Variant>;
        if (type == Alternative::Type) {
            Read(json, out.template emplace<I>());
            return true;
        }
        return EmplaceByType<Variant, I + 1>(out, type, json);
    } else {
        return false;
    }
}
}  // namespace Detail

template <TaggedRecord... Ts>
void Read(const Value& json, std::variant<Ts...>& out) {
    if (!json.is_object()) Detail::Expected("an object", json);
    const Value* type = Member(json, "type");
    const std::string* name = type ? AsString(*type) : nullptr;
    if (!name || !Detail::EmplaceByType(out, *name, json)) {
        JsonException e("expected the name of a known record type");
        e.WithinKey("type");
        throw e;
    }
}

template <Record T>
void Read(const Value& json, T& out) {
    out = T{};
    if (json.is_null()) return;
    ObjectReader reader(json);
    T::JsonFields(reader, out);
}

template <class T>
void Write(Value& out, const std::optional<T>& value) {
    if (value)
        Write(out, *value);
    else
        out = nullptr;
}

template <class T>
void Write(Value& out, const std::shared_ptr<const T>& value) {
    if (value)
        Write(out, *value);
    else
        out = nullptr;
}

template <class T>
void Write(Value& out, const std::vector<T>& value) {
    out = Value::array();
    auto& elements = out.get_ref<Value::array_t&>();
    elements.reserve(value.size());
    for (const T& element : value) Write(elements.emplace_back(), element);
}

template <class T>
void Write(Value& out, const OrderedMap<std::string, T>& value) {
    out = Value::object();
    auto& members = out.get_ref<Value::object_t&>();
    members.reserve(value.size());
    // A map that holds a key twice answers with its first entry, so that is the one written.
    for (const auto& [key, element] : value) {
        auto [slot, added] = members.emplace(key, Value());
        if (added) Write(slot->second, element);
    }
}

template <TaggedRecord... Ts>
void Write(Value& out, const std::variant<Ts...>& value) {
    std::visit([&out](const auto& record) { Write(out, record); }, value);
}

template <Record T>
void Write(Value& out, const T& record) {
    ObjectWriter writer(out);
    if constexpr (TaggedRecord<T>) writer("type", std::string_view(T::Type));
    T::JsonFields(writer, record);
}

}  // namespace Engine::Json
