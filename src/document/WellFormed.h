#pragma once

#include <QByteArrayView>
#include <QString>

#include <cstring>
#include <string>
#include <string_view>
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
    QString error;
    // The internal subset's general entities, filled only when it declares any.
    Entities entities;
};

Result check(QByteArrayView utf8);

// Whether needle (of two characters or more) occurs in text. It looks for the needle's
// second character, which in the needles asked for ("&#", "<!--", "<!ENTITY") is rare in a
// document, so that memchr's wide scan does nearly all the work: Qt's and glibc's own
// searches take several times as long over a whole document.
inline bool holds(QByteArrayView text, std::string_view needle)
{
    if (text.size() < qsizetype(needle.size()))
        return false;
    const char* const end = text.data() + text.size();
    const char* at = text.data() + 1;
    while (at < end) {
        at = static_cast<const char*>(std::memchr(at, needle[1], size_t(end - at)));
        if (!at)
            return false;
        if (size_t(end - (at - 1)) >= needle.size() &&
            std::memcmp(at - 1, needle.data(), needle.size()) == 0)
            return true;
        ++at;
    }
    return false;
}

} // namespace wellformed
