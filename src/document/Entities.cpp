/*
 * Copies an XML text while replacing references to declared general entities with their
 * expansions, so the result needs no entity table to be read. expand() runs one Expander over the
 * document: content() copies markup and text and hands start tags to startTag(), since references
 * in attribute values follow other rules than those in content. A reference is resolved by
 * contentReference() or attributeReference(), which recurse into the replacement text, cache the
 * finished string and append it without scanning it again. Both share the set of entities in
 * progress, the byte count and the first error, and a failure at any depth ends the whole run.
 */
#include "document/Entities.h"

#include "base/MessageText.h"

#include <unordered_map>
#include <unordered_set>

namespace entities {

namespace {

// Bounds the recursion: references met at depths 0 to 63 are expanded and one at depth 64 is
// refused. An entity already in a cache is copied without meeting this limit.
constexpr int MaxNesting = 64;

bool isPredefined(std::string_view name)
{
    return name == "lt" || name == "gt" || name == "amp" || name == "apos" || name == "quot";
}

// Call only for a name that isPredefined() accepts, because whatever is not matched above the last
// line comes back as a double quote.
char predefined(std::string_view name)
{
    if (name == "lt")
        return '<';
    if (name == "gt")
        return '>';
    if (name == "amp")
        return '&';
    if (name == "apos")
        return '\'';
    return '"';
}

// Does no range check of its own; callers pass characters that isXmlChar() accepted or the ASCII
// ones from predefined(). The shifts split the value into groups of six bits below the lead byte:
// U+4E2D gives 0xE0|0x4, 0x80|0x38, 0x80|0x2D, that is E4 B8 AD.
void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

bool isXmlChar(char32_t c)
{
    // The gaps leave out zero, most control characters, the surrogate range D800 to DFFF, and FFFE
    // and FFFF, so "#0" or "#xD800" is refused although its digits parse.
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// "#x4E2D" or "#20013" (without "&" and ";").
bool charReference(std::string_view body, char32_t* c)
{
    if (body.size() < 2 || body[0] != '#')
        return false;
    const bool hex = body[1] == 'x';
    const std::string_view digits = body.substr(hex ? 2 : 1);
    // Eight digits cannot overflow 32 bits: the largest hexadecimal value is 0xFFFFFFFF and the
    // largest decimal one 99999999. The range check after the loop therefore sees the true value.
    if (digits.empty() || digits.size() > 8)
        return false;
    char32_t value = 0;
    for (char d : digits) {
        int v = -1;
        if (d >= '0' && d <= '9')
            v = d - '0';
        else if (hex && d >= 'a' && d <= 'f')
            v = d - 'a' + 10;
        else if (hex && d >= 'A' && d <= 'F')
            v = d - 'A' + 10;
        if (v < 0)
            return false;
        // For "#x4E2D" value goes 4, 78, 1250, 20013, the same number that "#20013" gives.
        value = value * (hex ? 16 : 10) + char32_t(v);
    }
    if (!isXmlChar(value))
        return false;
    *c = value;
    return true;
}

// A character as it must stand inside a quoted attribute value to be read back as itself.
void appendEscapedInAttribute(std::string& out, char32_t c)
{
    // Tab and line breaks go out as character references because an XML reader turns plain ones in
    // an attribute value into blanks. Both kinds of quote are escaped since the delimiter around
    // the value is not known here.
    switch (c) {
    case '&':
        out += "&amp;";
        break;
    case '<':
        out += "&lt;";
        break;
    case '"':
        out += "&quot;";
        break;
    case '\'':
        out += "&apos;";
        break;
    case '\t':
        out += "&#9;";
        break;
    case '\n':
        out += "&#10;";
        break;
    case '\r':
        out += "&#13;";
        break;
    default:
        appendUtf8(out, c);
    }
}

// Serves one document: the caches, the byte count and the error carry over from reference to
// reference and are not reset.
class Expander
{
public:
    explicit Expander(const wellformed::Entities& table) : FTable(table) {}

    // Content: the document itself, or an entity's replacement text read as content.
    bool content(std::string_view in, std::string& out, bool replacement, int depth)
    {
        size_t i = 0;
        const size_t size = in.size();
        while (i < size) {
            const char c = in[i];
            if (c != '<' && c != '&') {
                // A carriage return that an entity brings (from "&#13;") is a character of
                // its own; written plainly, a reader would make it a line feed.
                if (replacement && c == '\r') {
                    out += "&#13;";
                    ++i;
                    continue;
                }
                // The character at i is not in the search set, so next lies beyond i and the loop
                // advances. The carriage return is in the set only for replacement text; in the
                // document itself it stays plain, for the reader to treat as a line end.
                const size_t next = in.find_first_of(replacement ? "<&\r" : "<&", i);
                const size_t stop = next == std::string_view::npos ? size : next;
                out.append(in.substr(i, stop - i));
                i = stop;
                continue;
            }
            if (c == '&') {
                const size_t semicolon = in.find(';', i);
                if (semicolon == std::string_view::npos)
                    return malformed();
                const std::string_view name = in.substr(i + 1, semicolon - i - 1);
                // Character references and predefined names stay as written: decoding "&lt;" here
                // would put a real "<" into the output and turn text into markup.
                if (!name.empty() && name[0] != '#' && !isPredefined(name)) {
                    if (!contentReference(name, out, depth))
                        return false;
                } else {
                    out.append(in.substr(i, semicolon + 1 - i));
                }
                i = semicolon + 1;
                continue;
            }
            size_t end = 0;
            const std::string_view rest = in.substr(i);
            // The longer openings must be tested before the plain "<!", or a comment or CDATA
            // section would be measured as a document type declaration. Each search starts after
            // the opening, so "<!-->" does not close itself. Comments, CDATA, processing
            // instructions and the doctype are copied whole, with any "&" in them left alone.
            if (rest.starts_with("<!--")) {
                end = in.find("-->", i + 4);
                if (end == std::string_view::npos)
                    return malformed();
                end += 3;
            } else if (rest.starts_with("<![CDATA[")) {
                end = in.find("]]>", i + 9);
                if (end == std::string_view::npos)
                    return malformed();
                end += 3;
            } else if (rest.starts_with("<?")) {
                end = in.find("?>", i + 2);
                if (end == std::string_view::npos)
                    return malformed();
                end += 2;
            } else if (rest.starts_with("<!")) {
                end = doctypeEnd(in, i);
                if (end == std::string_view::npos)
                    return malformed();
            } else if (rest.starts_with("</")) {
                end = in.find('>', i);
                if (end == std::string_view::npos)
                    return malformed();
                end += 1;
            } else {
                // startTag() writes the tag itself and moves i past it, so the common copy below
                // the branches must be skipped.
                if (!startTag(in, &i, out, depth))
                    return false;
                continue;
            }
            out.append(in.substr(i, end - i));
            i = end;
        }
        return true;
    }

    const QString& error() const { return FError; }

private:
    // Returns false so that callers can return its result directly. An error already set is kept,
    // which lets the innermost and most precise reason reach the user.
    bool malformed()
    {
        if (FError.isEmpty())
            FError = QStringLiteral("实体的内容不是格式正确的 XML");
        return false;
    }

    bool fail(const QString& message)
    {
        if (FError.isEmpty())
            FError = message;
        return false;
    }

    static QString quoted(std::string_view name)
    {
        return u'“' + QuoteForMessage(QString::fromUtf8(name.data(), qsizetype(name.size()))) +
               u'”';
    }

    // Called before each append, so the text that would cross the bound is not copied. Copies into
    // an outer entity's text count as well as those into the document: with a 10-byte entity used
    // twice in a second one, a single reference to the second adds 10 + 10 + 20 = 40.
    bool grow(size_t bytes)
    {
        FProduced += bytes;
        if (FProduced > MaxExpandedBytes)
            return fail(QStringLiteral("实体展开后的文本超过 %1 MB 的上限")
                            .arg(MaxExpandedBytes / (1024 * 1024)));
        return true;
    }

    // The pointer goes into the caller's table, which is only read here, so it stays valid through
    // the recursion. inAttribute changes the wording of the message and nothing else.
    const wellformed::Entity* find(std::string_view name, bool inAttribute)
    {
        const auto found = FTable.find(std::string(name));
        if (found == FTable.end()) {
            fail(QStringLiteral("引用了未定义的实体%1").arg(quoted(name)));
            return nullptr;
        }
        if (!found->second.internal) {
            fail(QStringLiteral("%1引用了外部实体%2（外部实体不予读取）")
                     .arg(inAttribute ? QStringLiteral("属性值") : QString(), quoted(name)));
            return nullptr;
        }
        return &found->second;
    }

    // Each entity is expanded once for content and once for attribute values; later
    // references copy the result.
    bool contentReference(std::string_view name, std::string& out, int depth)
    {
        const std::string key(name);
        auto done = FContent.find(key);
        if (done == FContent.end()) {
            const wellformed::Entity* entity = find(name, false);
            if (!entity)
                return false;
            // A failed insert means the entity is already being expanded further up, so it refers
            // to itself directly or through others. That outer call still owns the entry and
            // removes it when it returns.
            if (depth >= MaxNesting || !FActive.insert(key).second)
                return fail(QStringLiteral("实体%1循环引用或嵌套过深").arg(quoted(name)));
            std::string text;
            const bool ok = content(entity->replacement, text, true, depth + 1);
            FActive.erase(key);
            if (!ok)
                return false;
            // The iterator is taken afresh from emplace, since the recursion may have added
            // entries to the map and made an earlier one invalid.
            done = FContent.emplace(key, std::move(text)).first;
        }
        if (!grow(done->second.size()))
            return false;
        out += done->second;
        return true;
    }

    bool attributeReference(std::string_view name, std::string& out, int depth)
    {
        const std::string key(name);
        auto done = FAttribute.find(key);
        if (done == FAttribute.end()) {
            const wellformed::Entity* entity = find(name, true);
            if (!entity)
                return false;
            // The active set is shared with content expansion, so a cycle is also caught when an
            // entity's text holds a tag whose attribute refers back to that entity.
            if (depth >= MaxNesting || !FActive.insert(key).second)
                return fail(QStringLiteral("实体%1循环引用或嵌套过深").arg(quoted(name)));
            std::string text;
            const bool ok = normalised(entity->replacement, text, depth + 1);
            FActive.erase(key);
            if (!ok)
                return false;
            done = FAttribute.emplace(key, std::move(text)).first;
        }
        if (!grow(done->second.size()))
            return false;
        out += done->second;
        return true;
    }

    // An entity's replacement text as an attribute value reads it: references resolved,
    // each white-space character a blank; written back escaped, so it reads the same.
    bool normalised(std::string_view in, std::string& out, int depth)
    {
        size_t i = 0;
        while (i < in.size()) {
            const char c = in[i];
            // Only a literal "<" is refused; one that comes from "&#60;" or "&lt;" is decoded
            // below and written back as "&lt;".
            if (c == '<')
                return fail(QStringLiteral("属性值中的实体含有“<”"));
            if (c == '&') {
                const size_t semicolon = in.find(';', i);
                if (semicolon == std::string_view::npos)
                    return malformed();
                const std::string_view name = in.substr(i + 1, semicolon - i - 1);
                char32_t decoded = 0;
                if (!name.empty() && name[0] == '#') {
                    if (!charReference(name, &decoded))
                        return fail(QStringLiteral("实体中含有 XML 不允许的字符引用"));
                    // A tab given as "&#9;" stays a tab by being written as a reference again,
                    // while a plain tab in the same text becomes a blank further down.
                    appendEscapedInAttribute(out, decoded);
                } else if (isPredefined(name)) {
                    appendEscapedInAttribute(out, char32_t(predefined(name)));
                } else if (!attributeReference(name, out, depth)) {
                    return false;
                }
                i = semicolon + 1;
                continue;
            }
            if (c == '\t' || c == '\n' || c == '\r')
                out += ' ';
            else if (c == '"')
                out += "&quot;";
            else if (c == '\'')
                out += "&apos;";
            else
                out += c;
            ++i;
        }
        return true;
    }

    // A start tag from in[*at]; its attribute values have their references expanded.
    bool startTag(std::string_view in, size_t* at, std::string& out, int depth)
    {
        size_t i = *at;
        while (i < in.size()) {
            const char c = in[i];
            // Reached only outside quotes, because quoted values are consumed whole below; a ">"
            // inside a value thus does not end the tag.
            if (c == '>') {
                out += '>';
                *at = i + 1;
                return true;
            }
            if (c != '"' && c != '\'') {
                out += c;
                ++i;
                continue;
            }
            // The closing quote is looked for before references are expanded, so a quote that an
            // entity brings cannot end the value.
            const size_t close = in.find(c, i + 1);
            if (close == std::string_view::npos)
                return malformed();
            out += c;
            const std::string_view value = in.substr(i + 1, close - i - 1);
            size_t k = 0;
            while (k < value.size()) {
                const size_t amp = value.find('&', k);
                if (amp == std::string_view::npos) {
                    out.append(value.substr(k));
                    break;
                }
                out.append(value.substr(k, amp - k));
                const size_t semicolon = value.find(';', amp);
                if (semicolon == std::string_view::npos)
                    return malformed();
                const std::string_view name = value.substr(amp + 1, semicolon - amp - 1);
                if (!name.empty() && name[0] != '#' && !isPredefined(name)) {
                    // The expansion arrives already escaped for either delimiter and goes straight
                    // into the value, between the text before the "&" and the text after the ";".
                    if (!attributeReference(name, out, depth))
                        return false;
                } else {
                    out.append(value.substr(amp, semicolon + 1 - amp));
                }
                k = semicolon + 1;
            }
            out += c;
            i = close + 1;
        }
        return malformed();
    }

    // Where the document type declaration that starts at `from` ends (after its ">").
    static size_t doctypeEnd(std::string_view in, size_t from)
    {
        size_t i = from + 2;
        // Depth of open square brackets. In <!DOCTYPE a [<!ENTITY b "x>">]> the first ">" is
        // skipped with its quotes, the second is passed over at depth 1, and the last one, at
        // depth 0, ends the declaration.
        int subset = 0;
        while (i < in.size()) {
            const char c = in[i];
            if (c == '"' || c == '\'') {
                const size_t close = in.find(c, i + 1);
                if (close == std::string_view::npos)
                    return std::string_view::npos;
                i = close + 1;
                continue;
            }
            // Comments in the subset are skipped whole, since an apostrophe or bracket in one
            // would otherwise be taken for a quote or a change of depth. The same holds for
            // processing instructions below.
            if (subset > 0 && in.substr(i).starts_with("<!--")) {
                const size_t close = in.find("-->", i + 4);
                if (close == std::string_view::npos)
                    return std::string_view::npos;
                i = close + 3;
                continue;
            }
            if (subset > 0 && in.substr(i).starts_with("<?")) {
                const size_t close = in.find("?>", i + 2);
                if (close == std::string_view::npos)
                    return std::string_view::npos;
                i = close + 2;
                continue;
            }
            if (c == '[')
                ++subset;
            else if (c == ']')
                --subset;
            else if (c == '>' && subset <= 0)
                return i + 1;
            ++i;
        }
        return std::string_view::npos;
    }

    // Held by reference, so the table must outlive the Expander.
    const wellformed::Entities& FTable;
    // Kept apart from the attribute cache because the same entity reads differently in the two
    // places: a line feed stays in content but becomes a blank in a value, and markup is allowed
    // in content only.
    std::unordered_map<std::string, std::string> FContent;
    std::unordered_map<std::string, std::string> FAttribute;
    std::unordered_set<std::string> FActive;
    size_t FProduced = 0;
    QString FError;
};

} // namespace

// Works on a local string, so *out is untouched on failure and *error is untouched on success. The
// document starts at depth 0 and is not treated as replacement text.
bool expand(std::string_view xml, const wellformed::Entities& table, std::string* out,
            QString* error)
{
    Expander expander(table);
    std::string text;
    text.reserve(xml.size());
    if (!expander.content(xml, text, false, 0)) {
        *error = expander.error();
        return false;
    }
    *out = std::move(text);
    return true;
}

} // namespace entities
