#pragma once
// Settings assets: the client's tuning values, shipped as JSON resources "Settings/<TypeName>"
// (overlay folders first, see Engine/Core/Resources.h), one asset per settings type.
//
// A settings type derives from SettingsAsset<itself>, names its resource and lists its fields
// once, in order, each with its default (the member's initialiser), a one-line description and,
// where it matters, a range (SettingsFieldInfo below):
//
//     class CameraSettings final : public SettingsAsset<CameraSettings> {
//     public:
//         static constexpr std::string_view TypeName = "CameraSettings";
//         float pitch = 50;
//         float glide = 0.3f;
//         float foliageCutawayFullZoom = 7;
//
//         template <class Io, class Self> static void JsonFields(Io& io, Self& self) {
//             io("pitch", self.pitch, {"Degrees down from the horizon.", 20, 89});
//             io("glide", self.glide, {.description = "Seconds for a fling to ...", .heading = "Motion"});
//             io("foliageCutawayFullZoom", self.foliageCutawayFullZoom, {"Foliage fully clears ...", 0.1});
//         }
//     };
//
// The asset is one JSON object keyed by the field names: {"graceSeconds": 0.75}. Reading is
// forgiving, because a bad value in a shipped file must not stop the game: a key left out keeps
// the default, an unknown key is ignored, a value of the wrong type is logged (naming the asset
// and the field) and keeps the default, and a number outside the field's range is logged and
// clamped into it. Ranges bind only what is read from a file; code may set any value.
//
// Field types: bool, int32_t, int64_t, float, double, std::string, enumerations (as their
// integer value), glm float vectors and Engine::Render::Color (lists of numbers, a colour as
// [r, g, b, a]), and plain nested classes that list their own fields the same way (a nested
// object in the JSON). A field that holds a loaded object (a std::shared_ptr, such as a texture)
// is listed for the editor but set in code only: a file's value for it is logged and ignored. Settings types are not wire records:
// the third argument of `io` is their field description, not an Engine::Json::Rule.
//
// Main thread only, except subscribing to Changed.
#include <cmath>
#include <concepts>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "Engine/Core/Event.h"
#include "Engine/Json/Json.h"
#include "Engine/Render/Math.h"

namespace Fernvale::Client {

// What the listing says about one field besides its key and default: its one-line description,
// its range, and on the first field of a group the group's heading
// ({.description = "...", .heading = "Motion"}).
struct SettingsFieldInfo {
    std::string_view description{};
    double min = -std::numeric_limits<double>::infinity();
    double max = std::numeric_limits<double>::infinity();
    std::string_view heading{};
};

namespace Detail {

class SettingsReader;

template <class T>
concept SettingsRecord = requires(SettingsReader& reader, T& record) { T::JsonFields(reader, record); };

// The object of the resource, or none when it is missing (silently) or is not a JSON object
// (with a warning).
std::optional<Engine::Json::Value> LoadSettingsObject(const std::string& resourcePath);

// Fills a settings object (or a nested part of one) from the members of a JSON object.
class SettingsReader {
public:
    SettingsReader(const Engine::Json::Value& object, std::string_view asset, const SettingsReader* parent = nullptr,
                   std::string_view key = {})
        : object_(object), asset_(asset), parent_(parent), key_(key) {}

    template <class T>
    void operator()(std::string_view key, T& field, const SettingsFieldInfo& info) {
        const Engine::Json::Value* json = Engine::Json::Member(object_, key);
        if (!json) return;
        if constexpr (SettingsRecord<T>) {
            if (!json->is_object()) {
                IgnoreNonObject(key, *json);
                return;
            }
            SettingsReader nested(*json, asset_, this, key);
            T::JsonFields(nested, field);
        } else {
            T value = field;
            try {
                ReadValue(*json, value);
            } catch (Engine::Json::JsonException& e) {
                Ignore(key, e);
                return;
            }
            if constexpr (std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) {
                if (static_cast<double>(value) < AsField<T>(info.min) || static_cast<double>(value) > AsField<T>(info.max))
                    value = Clamp(key, value, info);
            }
            field = value;
        }
    }

private:
    static void ReadValue(const Engine::Json::Value& json, float& out);
    template <class T>
        requires std::is_enum_v<T>
    static void ReadValue(const Engine::Json::Value& json, T& out) {
        int32_t value = 0;
        Engine::Json::Read(json, value);
        out = static_cast<T>(value);
    }
    template <glm::length_t N>
    static void ReadValue(const Engine::Json::Value& json, glm::vec<N, float, glm::defaultp>& out) {
        if (!json.is_array() || json.size() != static_cast<size_t>(N))
            Engine::Json::Detail::Expected(ListOf(N), json);
        for (glm::length_t i = 0; i < N; ++i) ReadValue(json[static_cast<size_t>(i)], out[i]);
    }
    static void ReadValue(const Engine::Json::Value& json, Engine::Render::Color& out) {
        glm::vec4 value = out.ToVector();
        ReadValue(json, value);
        out = Engine::Render::Color::FromVector(value);
    }
    template <class T>
    static void ReadValue(const Engine::Json::Value&, std::shared_ptr<T>&) {
        RefuseReference();
    }
    template <class T>
    static void ReadValue(const Engine::Json::Value& json, T& out) {
        Engine::Json::Read(json, out);
    }

    // A bound as a field of the type holds it, so that a float field set to its bound (0.6f is
    // a little above 0.6) is in range.
    template <class T>
    static double AsField(double bound) {
        if constexpr (std::is_floating_point_v<T>)
            return static_cast<double>(static_cast<T>(bound));
        else
            return bound;
    }

    template <class T>
    T Clamp(std::string_view key, T value, const SettingsFieldInfo& info) const {
        const bool below = static_cast<double>(value) < AsField<T>(info.min);
        double bound = AsField<T>(below ? info.min : info.max);
        if constexpr (std::is_integral_v<T>) bound = below ? std::ceil(bound) : std::floor(bound);
        WarnClamped(key, static_cast<double>(value), info, bound);
        return static_cast<T>(bound);
    }

    static std::string ListOf(int count);
    [[noreturn]] static void RefuseReference();
    void IgnoreNonObject(std::string_view key, const Engine::Json::Value& found) const;
    void Ignore(std::string_view key, Engine::Json::JsonException& e) const;
    void WarnClamped(std::string_view key, double value, const SettingsFieldInfo& info, double clamped) const;
    std::string PathOf(std::string_view key) const;

    const Engine::Json::Value& object_;
    std::string_view asset_;
    const SettingsReader* parent_;
    std::string_view key_;
};

}  // namespace Detail

template <class T>
class SettingsAsset {
public:
    // Raised, in order of subscription, when an asset of the type is edited. Subscribing and
    // unsubscribing are safe from any thread.
    inline static Engine::Event<> Changed;

    // The resource of the type: "Settings/" followed by its name.
    static std::string ResourcePath() { return "Settings/" + std::string(T::TypeName); }

    // The process-wide asset: the resource loaded on first use, or a fresh instance with the
    // defaults when there is none. Once destroyed, the next call loads it again.
    static std::shared_ptr<T> Active() {
        if (!active_ || active_->destroyed_) active_ = Load();
        return active_;
    }

    // A component's own asset when it has one that is not destroyed, else the active one.
    static std::shared_ptr<T> Or(const std::shared_ptr<T>& own) { return own && !own->destroyed_ ? own : Active(); }

    bool Destroyed() const { return destroyed_; }
    // Retires the asset: Or passes over it and Active replaces it. Holders keep a valid object.
    void Destroy() { destroyed_ = true; }

    // The edit hook: whoever changes an asset's values while the game runs (a tool, a developer
    // overlay) calls it so the type's listeners apply them.
    void Edited() const { Changed.Raise(); }

protected:
    SettingsAsset() = default;

private:
    static std::shared_ptr<T> Load() {
        static_assert(std::is_final_v<T> && std::derived_from<T, SettingsAsset<T>>, "settings types derive from SettingsAsset<themselves>");
        auto asset = std::make_shared<T>();
        const std::string path = ResourcePath();
        if (auto object = Detail::LoadSettingsObject(path)) {
            Detail::SettingsReader reader(*object, path);
            T::JsonFields(reader, *asset);
        }
        return asset;
    }

    inline static std::shared_ptr<T> active_;
    bool destroyed_ = false;
};

}  // namespace Fernvale::Client
