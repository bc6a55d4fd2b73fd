/*
 * Reads and writes small sample records through the Json module and checks what it accepts,
 * refuses and prints. Each record lists its members once in a JsonFields template; ReadText and
 * WriteText call it with their own Io object, so the same list gives the key names in both
 * directions and the key order of the output. A Rule passed along with a member changes how empty
 * or unfit values are treated. Bad input surfaces as a JsonException, whose message and path are
 * checked for positions instead of data. Other tests work on Json::Value directly, without a
 * record.
 */
#include <gtest/gtest.h>

#include "Engine/Json/Json.h"

namespace {

using namespace Engine;
using Json::JsonException;
using Json::Rule;

struct Scalars {
    int32_t i32 = 0;
    int64_t i64 = 0;
    bool flag = false;
    double real = 0;
    std::optional<std::string> text;
    // Self is deduced, so one list serves a const object when writing and a changeable one when
    // reading.
    template <class Io, class Self> static void JsonFields(Io& io, Self& self) {
        io("i32", self.i32);
        io("i64", self.i64);
        io("flag", self.flag);
        io("real", self.real);
        io("text", self.text);
    }
};

// The default of 7 is what makes the three states visible: a missing key leaves 7 in place, while
// null and an empty or zero value replace it.
struct States {
    std::optional<std::vector<int32_t>> nullable = std::vector<int32_t>{7};
    std::vector<int32_t> plain{7};
    std::optional<int32_t> number = 7;
    template <class Io, class Self> static void JsonFields(Io& io, Self& self) {
        io("nullable", self.nullable);
        io("plain", self.plain);
        io("number", self.number);
    }
};

struct Inner {
    int32_t v = 0;
    template <class Io, class Self> static void JsonFields(Io& io, Self& self) { io("v", self.v); }
};

struct Outer {
    std::vector<Inner> items;
    OrderedMap<std::string, Inner> byName;
    OrderedMap<std::string, int64_t> amounts;
    template <class Io, class Self> static void JsonFields(Io& io, Self& self) {
        io("items", self.items);
        io("byName", self.byName);
        io("amounts", self.amounts);
    }
};

// Puts the treatments of an empty optional side by side: without a rule it is written as null, and
// with either rule the key is omitted. The two rules differ on reading, where LeaveOut takes null
// as no value and WhenSet refuses it.
struct Written {
    std::optional<std::string> name;
    std::optional<int32_t> leftOut;
    std::optional<int64_t> whenSet;
    std::optional<int32_t> plain;
    template <class Io, class Self> static void JsonFields(Io& io, Self& self) {
        io("name", self.name);
        io("leftOut", self.leftOut, Rule::LeaveOut);
        io("whenSet", self.whenSet, Rule::WhenSet);
        io("plain", self.plain);
    }
};

// Type is the tag of the record inside a variant. It is written under the key "type" ahead of the
// fields, and on reading it selects the alternative, so the tags within one variant must differ.
struct Move {
    static constexpr std::string_view Type = "Move";
    int32_t x = 0;
    template <class Io, class Self> static void JsonFields(Io& io, Self& self) { io("x", self.x); }
};

struct Stop {
    static constexpr std::string_view Type = "Stop";
    std::optional<std::string> reason;
    template <class Io, class Self> static void JsonFields(Io& io, Self& self) { io("reason", self.reason); }
};

using Order = std::variant<Move, Stop>;

struct Envelope {
    std::optional<Order> order;
    std::vector<Json::Value> events;
    template <class Io, class Self> static void JsonFields(Io& io, Self& self) {
        io("order", self.order);
        // ObjectsOnly makes the reader skip elements that are not objects instead of failing on
        // them.
        io("events", self.events, Rule::ObjectsOnly);
    }
};

// Returns the message of the JsonException that reading the text as Scalars raises. Exceptions of
// another type are not caught here and fail the calling test.
std::string FailureOf(std::string_view text) {
    try {
        Json::ReadText<Scalars>(text);
    } catch (const JsonException& e) {
        return e.what();
    }
    return "";
}

TEST(Json, ScalarsAreReadStrictly) {
    struct Case {
        const char* json;
        bool ok;
    };
    // The integer ranges are probed on both sides of their limits: 2147483647 fits 32 bits and
    // 2147483648 does not, and the 64-bit limits are treated the same way. A whole number written
    // as 1.0 or 1e3 is refused too, because the notation decides and not the value.
    const Case cases[] = {
        {R"({"i32": 2147483647, "i64": -9223372036854775808})", true},
        {R"({"i32": -2147483648, "i64": 9223372036854775807})", true},
        {R"({"i32": 2147483648})", false},           // out of range
        {R"({"i32": -2147483649})", false},
        {R"({"i64": 9223372036854775808})", false},
        {R"({"i64": 100000000000000000000})", false},  // beyond 64 bits: parsed as a double
        {R"({"i32": 1.5})", false},                  // a float where an integer is expected
        {R"({"i32": 1.0})", false},
        {R"({"i64": 1e3})", false},
        {R"({"i32": true})", false},                 // a bool where an integer is expected
        {R"({"i64": "3"})", false},                  // a string where an integer is expected
        {R"({"i32": null})", false},                 // null is no number
        {R"({"flag": true, "real": 2})", true},      // a double from any number
        {R"({"real": 2.5e-3})", true},
        {R"({"flag": 1})", false},
        {R"({"flag": "true"})", false},
        {R"({"flag": null})", false},
        {R"({"real": "2"})", false},
        {R"({"text": 5})", false},
        {R"({"text": null, "unknown": [1, {"deep": true}]})", true},  // unknown keys are ignored
    };
    for (const auto& c : cases) {
        // Streaming the JSON text into the assertion names the failing case, since all of them
        // share these lines.
        if (c.ok)
            EXPECT_NO_THROW(Json::ReadText<Scalars>(c.json)) << c.json;
        else
            EXPECT_THROW(Json::ReadText<Scalars>(c.json), JsonException) << c.json;
    }
    const auto s = Json::ReadText<Scalars>(R"({"i32": -5, "i64": 42, "flag": true, "real": 7, "text": "hi"})");
    EXPECT_EQ(s.i32, -5);
    EXPECT_EQ(s.i64, 42);
    EXPECT_TRUE(s.flag);
    EXPECT_EQ(s.real, 7.0);
    EXPECT_EQ(s.text, "hi");
}

TEST(Json, SixtyFourBitIntegersNeverPassThroughADouble) {
    // Each value would change on the way through a double. 2^53 + 1 = 9007199254740993 would
    // become 9007199254740992, and the largest value would round up to 2^63. The smallest is taken
    // plus one because -2^63 itself is exact as a double and would hide the loss.
    for (int64_t v : {(int64_t{1} << 53) + 1, std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min() + 1}) {
        Scalars s;
        s.i64 = v;
        const std::string text = Json::WriteText(s);
        // The text is checked on its own, so that equal mistakes in writer and reader cannot
        // cancel out in the round trip.
        EXPECT_NE(text.find(std::to_string(v)), std::string::npos) << text;
        EXPECT_EQ(Json::ReadText<Scalars>(text).i64, v);
    }
}

TEST(Json, AbsentNullAndEmptyStayThreeStates) {
    const auto absent = Json::ReadText<States>("{}");
    EXPECT_EQ(absent.nullable, std::vector<int32_t>{7});
    EXPECT_EQ(absent.plain, std::vector<int32_t>{7});
    EXPECT_EQ(absent.number, 7);

    const auto null = Json::ReadText<States>(R"({"nullable": null, "plain": null, "number": null})");
    EXPECT_EQ(null.nullable, std::nullopt);
    EXPECT_TRUE(null.plain.empty());  // a list that is not optional reads null as empty
    EXPECT_EQ(null.number, std::nullopt);

    const auto empty = Json::ReadText<States>(R"({"nullable": [], "plain": [], "number": 0})");
    // Must hold before the next line looks inside: an empty list is a value, unlike the null
    // above.
    ASSERT_TRUE(empty.nullable.has_value());
    EXPECT_TRUE(empty.nullable->empty());
    EXPECT_TRUE(empty.plain.empty());
    EXPECT_EQ(empty.number, 0);
}

TEST(Json, ContainersRejectNullElementsAndKeepMapOrder) {
    // The null elements are refused in lists and in maps, for records as well as for plain
    // numbers. The last case is an object where a list is expected, which is not taken as a list
    // of one.
    EXPECT_THROW(Json::ReadText<Outer>(R"({"items": [{"v": 1}, null]})"), JsonException);
    EXPECT_THROW(Json::ReadText<Outer>(R"({"byName": {"a": null}})"), JsonException);
    EXPECT_THROW(Json::ReadText<Outer>(R"({"amounts": {"a": null}})"), JsonException);
    EXPECT_THROW(Json::ReadText<Outer>(R"({"items": {"v": 1}})"), JsonException);

    // The keys are out of alphabetical order on purpose: a sorting map would put "alpha" and "a"
    // first and fail the checks below.
    const auto outer = Json::ReadText<Outer>(R"({"byName": {"zeta": {"v": 1}, "alpha": {"v": 2}}, "amounts": {"b": 2, "a": 1}})");
    ASSERT_EQ(outer.byName.size(), 2u);
    EXPECT_EQ(outer.byName.begin()->first, "zeta");
    EXPECT_EQ(outer.byName.Find("alpha")->v, 2);
    // The record's members come out in JsonFields order, and items, which the input lacked, is
    // written as an empty list.
    EXPECT_EQ(Json::WriteText(outer), R"({"items":[],"byName":{"zeta":{"v":1},"alpha":{"v":2}},"amounts":{"b":2,"a":1}})");
}

TEST(Json, KeysAreFoundInAnyOrder) {
    // The keys run in the reverse of the JsonFields order, so a reader that only walked forward
    // through the text would miss members.
    const auto s = Json::ReadText<Scalars>(R"({"text": "t", "real": 1, "flag": true, "i64": 2, "i32": 3})");
    EXPECT_EQ(s.i32, 3);
    EXPECT_EQ(s.i64, 2);
    EXPECT_TRUE(s.flag);
    EXPECT_EQ(s.text, "t");
}

TEST(Json, WritersLeaveOutOrWriteOnlyWhenSet) {
    Written w;
    // Nothing is set yet: the members without a rule appear as null, and the two with a rule leave
    // no trace.
    EXPECT_EQ(Json::WriteText(w), R"({"name":null,"plain":null})");
    w.name = "a";
    w.leftOut = 2;
    w.whenSet = 0;  // zero counts as set
    w.plain = 3;
    EXPECT_EQ(Json::WriteText(w), R"({"name":"a","leftOut":2,"whenSet":0,"plain":3})");

    // Reading: a member left out when empty reads null as no value; one written only when set
    // is a value with a presence flag, so null is no value to read.
    EXPECT_EQ(Json::ReadText<Written>(R"({"leftOut": null})").leftOut, std::nullopt);
    EXPECT_EQ(Json::ReadText<Written>(R"({"whenSet": 0})").whenSet, 0);
    EXPECT_EQ(Json::ReadText<Written>("{}").whenSet, std::nullopt);
    EXPECT_THROW(Json::ReadText<Written>(R"({"whenSet": null})"), JsonException);
}

TEST(Json, TaggedRecordsAreWrittenTypeFirstAndReadByType) {
    Envelope e;
    e.order = Move{.x = 4};
    EXPECT_EQ(Json::WriteText(e), R"({"order":{"type":"Move","x":4},"events":[]})");

    // The tag comes after a field here, so the reader has to find "type" in the whole object
    // before it can choose which record to fill.
    const auto read = Json::ReadText<Envelope>(R"({"order": {"reason": "r", "type": "Stop"}})");
    // The first operand guards the dereference in the second, and the assertion guards std::get
    // below.
    ASSERT_TRUE(read.order && std::holds_alternative<Stop>(*read.order));
    EXPECT_EQ(std::get<Stop>(*read.order).reason, "r");
    EXPECT_EQ(Json::ReadText<Envelope>(R"({"order": null})").order, std::nullopt);

    // An unknown tag, a missing tag and a tag that is not a string are all refused; there is no
    // fallback alternative.
    for (const char* bad : {R"({"order": {"type": "Jump"}})", R"({"order": {"x": 1}})", R"({"order": {"type": 3}})"})
        EXPECT_THROW(Json::ReadText<Envelope>(bad), JsonException) << bad;
}

TEST(Json, GenericObjectListsAreReadLeniently) {
    const auto e = Json::ReadText<Envelope>(R"({"events": [1, null, {}, "x", {"a": 1}, [2]]})");
    // Of the six elements only {} and {"a": 1} are objects. They keep their order, so {"a": 1}
    // ends up at index 1.
    ASSERT_EQ(e.events.size(), 2u);
    EXPECT_EQ(e.events[1]["a"], 1);
    // The leniency covers the elements only; the member itself must still be a list.
    EXPECT_THROW(Json::ReadText<Envelope>(R"({"events": {"a": 1}})"), JsonException);

    const Json::Value event = Json::Parse(R"({"type": "BuildingDeleted", "n": 2.5, "big": 9007199254740993})");
    // Member returns a pointer that is null for a missing key, so this is asserted before the
    // result is dereferenced below.
    ASSERT_NE(Json::Member(event, "type"), nullptr);
    EXPECT_EQ(*Json::AsString(*Json::Member(event, "type")), "BuildingDeleted");
    // The As functions report a wrong type through an empty result rather than an exception: a
    // null pointer for a string, nullopt for an integer. The 2.5 is not rounded to fit.
    EXPECT_EQ(Json::AsString(*Json::Member(event, "n")), nullptr);
    EXPECT_EQ(Json::AsInt64(*Json::Member(event, "n")), std::nullopt);
    EXPECT_EQ(Json::AsInt64(*Json::Member(event, "big")), 9007199254740993);
    EXPECT_EQ(Json::Member(event, "missing"), nullptr);
    // Asking a list for a member is no error either; it gives the same null as a missing key.
    EXPECT_EQ(Json::Member(Json::Value::array(), "type"), nullptr);
}

TEST(Json, FailuresSayWhereButNeverQuoteTheText) {
    struct Case {
        const char* json;
        const char* message;
    };
    // Byte positions count from 1. In the last case the n of nope is byte 18 and matches the start
    // of null; the o at byte 19 is the first that fits nothing. The unterminated string has 22
    // bytes, so its error lies at 23, just past the end.
    const Case cases[] = {
        {R"({"i32": "secret-token"})", "Invalid JSON at i32: expected a 32-bit integer, found a string."},
        {R"({"i64": 1.5})", "Invalid JSON at i64: expected a 64-bit integer, found a number with a fraction or an exponent."},
        {R"({"i32": 4294967296})", "Invalid JSON at i32: expected a 32-bit integer, found an integer out of range."},
        {R"(["secret-token"])", "Invalid JSON: expected an object, found a list."},
        {R"({"text": "secret-token)", "Invalid JSON: the text is not JSON (error at byte 23)."},
        {R"({"secret-token": nope})", "Invalid JSON: the text is not JSON (error at byte 19)."},
    };
    for (const auto& c : cases) EXPECT_EQ(FailureOf(c.json), c.message) << c.json;

    // Map keys are data too: the path names the entry by its position.
    try {
        Json::ReadText<Outer>(R"({"items": [{"v": 1}, {"v": "x"}], "byName": {}})");
        FAIL();
    } catch (const JsonException& e) {
        // Positions in a path count from 0, so the second list element is [1].
        EXPECT_EQ(e.Path(), "items[1].v");
    }
    try {
        Json::ReadText<Outer>(R"({"byName": {"ok": {"v": 1}, "secret-token": {"v": true}}})");
        FAIL();
    } catch (const JsonException& e) {
        // Braces mark a position in a map where brackets mark one in a list. The entry with the
        // bad value is the second, hence {1}, and its key appears in neither the path nor the
        // message.
        EXPECT_EQ(e.Path(), "byName{1}.v");
        EXPECT_EQ(std::string(e.what()).find("secret"), std::string::npos);
    }
}

TEST(Json, NestingIsBounded) {
    // Builds balanced brackets: a depth of 3 gives [[[]]]. The text is valid JSON at any depth
    // from 1 up, so only the limit can cause a refusal.
    auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    // The limit is inclusive: exactly MaxDepth levels still parse, and one more does not.
    EXPECT_NO_THROW(Json::Parse(nested(Json::MaxDepth)));
    EXPECT_THROW(Json::Parse(nested(Json::MaxDepth + 1)), JsonException);
    // Brackets inside strings do not count.
    EXPECT_NO_THROW(Json::Parse("[\"" + std::string(1000, '[') + "\\\"\"]"));
}

TEST(Json, DumpIsCompactAndSurvivesBadUtf8) {
    Json::Value v = Json::Value::object();
    // The byte FF never occurs in valid UTF-8. The "b" is a separate literal because a hex escape
    // takes every hex digit that follows, and b is one; the expected text below is split for the
    // same reason.
    v["name"] = std::string("a\xFF") + "b";
    v["list"] = {1, 2};
    // The bad byte turns into the replacement character U+FFFD, which is EF BF BD in UTF-8, and
    // the text around it survives.
    EXPECT_EQ(Json::Dump(v), "{\"name\":\"a\xEF\xBF\xBD" "b\",\"list\":[1,2]}");
}

}  // namespace
