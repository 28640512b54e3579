/*
 * Strips low-coded characters from both ends of a text, or two kinds of space from all of it, into
 * a new string.
 */
#include "base/TextRules.h"

QString TrimText(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin].unicode() <= 32)
        ++begin;
    // For text made of blanks alone begin has already reached end, so the result is empty.
    while (end > begin && text[end - 1].unicode() <= 32)
        --end;
    return text.sliced(begin, end - begin).toString();
}

QString WithoutBlanks(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        if (c != u' ' && c != u'\u3000')
            out += c;
    return out;
}
