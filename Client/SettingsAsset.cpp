/*
 * Does the parts of settings loading that need no template: getting a resource's JSON object,
 * reading floats and wording warnings. A missing or broken resource gives none, so the caller goes
 * on with the defaults. A bad field is logged and passed over, so the fields after it are still
 * read.
 */
#include "Client/SettingsAsset.h"

#include <locale>
#include <sstream>

#include "Engine/Core/Log.h"
#include "Engine/Core/Resources.h"

namespace Fernvale::Client::Detail {
namespace {

using Engine::Json::JsonException;
using Engine::Json::Value;

std::string Number(double value) {
    std::ostringstream text;
    // The global locale could write 0.5 as 0,5; the classic one keeps the decimal point in the
    // warnings.
    text.imbue(std::locale::classic());
    text << value;
    return text.str();
}

std::string RangeText(const SettingsFieldInfo& info) {
    // Needed only for a value outside its range, so at least one bound is finite; an infinite one
    // is left out of the text.
    if (std::isinf(info.max)) return "at least " + Number(info.min);
    if (std::isinf(info.min)) return "at most " + Number(info.max);
    return Number(info.min) + " to " + Number(info.max);
}

}  // namespace

std::optional<Value> LoadSettingsObject(const std::string& resourcePath) {
    const auto text = Engine::Resources::LoadText(resourcePath);
    if (!text) return std::nullopt;
    try {
        Value value = Engine::Json::Parse(*text);
        // Throws, so a list or a number at the top level ends in the same warning as a syntax
        // error.
        if (!value.is_object()) Engine::Json::Detail::Expected("an object", value);
        return value;
    } catch (const JsonException& e) {
        Engine::Log::Warning(resourcePath + ": " + e.what() + " Using the defaults.");
        return std::nullopt;
    }
}

void SettingsReader::ReadValue(const Value& json, float& out) {
    double value = 0;
    Engine::Json::Read(json, value);
    // Narrowing a double beyond the float range is undefined.
    if (!(std::fabs(value) <= std::numeric_limits<float>::max()))
        throw JsonException("expected a 32-bit float, found a number out of its range");
    out = static_cast<float>(value);
}

std::string SettingsReader::ListOf(int count) { return "a list of " + std::to_string(count) + " numbers"; }

void SettingsReader::RefuseReference() { throw JsonException("a loaded object such as a texture is set in code, not by a file"); }

void SettingsReader::IgnoreNonObject(std::string_view key, const Value& found) const {
    try {
        // Thrown and caught at once, to get the wording that other type errors have.
        Engine::Json::Detail::Expected("an object", found);
    } catch (JsonException& e) {
        Ignore(key, e);
    }
}

void SettingsReader::Ignore(std::string_view key, JsonException& e) const {
    e.WithinKey(PathOf(key));
    Engine::Log::Warning(std::string(asset_) + ": " + e.what() + " The field keeps its default.");
}

void SettingsReader::WarnClamped(std::string_view key, double value, const SettingsFieldInfo& info, double clamped) const {
    Engine::Log::Warning(std::string(asset_) + ": " + PathOf(key) + " is " + Number(value) + ", outside its range (" +
                         RangeText(info) + "); using " + Number(clamped) + ".");
}

std::string SettingsReader::PathOf(std::string_view key) const {
    std::string path(key);
    // Walks from the nested reader to the root, putting each parent key in front: density inside
    // tufts gives tufts.density. The root has no parent, so its empty key is left out.
    for (const SettingsReader* part = this; part->parent_; part = part->parent_) path = std::string(part->key_) + "." + path;
    return path;
}

}  // namespace Fernvale::Client::Detail
