/*
 * Cleans text one UTF-16 unit at a time. One classifier, kindOf, decides for the check and for
 * both conversions, so they agree on which characters are separators and which are dropped.
 */
#include "platform/TextArrival.h"

namespace textarrival {

namespace {

enum class Kind { Kept, Separator, Dropped };

Kind kindOf(char16_t c)
{
    // Both halves of a surrogate pair are above 0x20, so characters outside the basic plane pass
    // unharmed.
    if (c >= 0x20 && c != 0x2028 && c != 0x2029)
        return Kind::Kept;
    switch (c) {
    case u'\t':
    case u'\n':
    case u'\r':
        return Kind::Kept;
    case 0x0B:
    case 0x0C:
    case 0x2028:
    case 0x2029:
        return Kind::Separator;
    default:
        return Kind::Dropped;
    }
}

} // namespace

bool arrivesWhole(QStringView text)
{
    for (const QChar c : text)
        if (kindOf(c.unicode()) != Kind::Kept)
            return false;
    return true;
}

QString forLine(QStringView text, qsizetype* cursor)
{
    QString result;
    result.reserve(text.size());
    const qsizetype at = cursor ? *cursor : 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        switch (kindOf(text[i].unicode())) {
        case Kind::Kept:
            result += text[i];
            break;
        case Kind::Separator:
            result += u' ';
            break;
        case Kind::Dropped:
            // Compares with the starting position, as *cursor itself shrinks: in a, U+0001, b with
            // the cursor at 2, the drop at index 1 moves it to 1. Separators are replaced one for
            // one and leave it alone.
            if (cursor && i < at)
                --*cursor;
            break;
        }
    }
    return result;
}

QString forMemo(QStringView text)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // Line ends are taken before kindOf, which would keep them as they are.
        if (c == u'\r' || c == u'\n') {
            // Skips the LF of a CR LF pair, which would otherwise add an empty paragraph.
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            result += QChar::ParagraphSeparator;
            continue;
        }
        switch (kindOf(c)) {
        case Kind::Kept:
            result += text[i];
            break;
        case Kind::Separator:
            result += QChar::ParagraphSeparator;
            break;
        case Kind::Dropped:
            break;
        }
    }
    return result;
}

} // namespace textarrival
