#pragma once

#include "document/WellFormed.h"

#include <QString>

#include <cstddef>
#include <string>
#include <string_view>

// Entities of the internal subset, expanded where a conforming parser expands them.
namespace entities {

// Text that the references of one document may add, in all; past it the load fails, so a
// "billion laughs" file costs at most this much.
constexpr std::size_t MaxExpandedBytes = 16 * 1024 * 1024;

// Replaces each reference to a general entity of the internal subset (in content and in
// attribute values) by what a conforming parser reads there, so that pugixml, which expands
// none, builds the same tree. Character references and the five predefined entities stay
// as they are. The text must be well-formed (wellformed::check). Fails with a Chinese
// reason on a reference that cannot be read (undeclared, external) or past the bound.
bool expand(std::string_view xml, const wellformed::Entities& table, std::string* out,
            QString* error);

} // namespace entities
