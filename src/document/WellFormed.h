#pragma once

#include <QByteArrayView>
#include <QString>

#include <string>
#include <unordered_map>

// A conforming well-formedness check (libxml2) in front of pugixml, which takes much that
// XML forbids. Reads UTF-8 text; nothing outside it is ever opened (no external subset, no
// external entity, no network).
namespace wellformed {

// A general entity declared in the internal subset.
struct Entity
{
    bool internal = true;    // false: external (parsed or unparsed); never read
    std::string replacement; // UTF-8 replacement text of an internal entity
};

using Entities = std::unordered_map<std::string, Entity>;

struct Result
{
    // Empty when the text is well-formed; else where and why, in Chinese
    // ("第 3 行第 12 列：…").
    QString fault;
    // The internal subset's general entities, filled only when it declares any.
    Entities entities;
};

Result check(QByteArrayView utf8);

} // namespace wellformed
