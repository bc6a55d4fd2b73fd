#pragma once
// How a record member is written (and, for WhenSet and ObjectsOnly, read). Apart from Json.h so
// that record headers name it without pulling in the JSON library.

namespace Engine::Json {

enum class Rule {
    Plain,        // always written; an empty std::optional as null
    LeaveOut,     // "leave out when it has no value": an empty std::optional is not written
    WhenSet,      // "write only when set": a std::optional as a presence flag; null is no value
    ObjectsOnly,  // a list of generic values read leniently: elements that are not objects are dropped
};

}  // namespace Engine::Json
