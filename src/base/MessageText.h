#pragma once

#include <QString>
#include <QStringView>

// A path or text quoted in a message the user reads: at most `limit` characters, the
// middle elided with "…", so a hostile 2 MB line cannot freeze the message box's layout.
// Anything within the limit is quoted whole.
inline QString QuoteForMessage(QStringView text, qsizetype limit = 300)
{
    if (text.size() <= limit)
        return text.toString();
    const qsizetype kept = limit - 1;
    qsizetype head = kept - kept / 2;
    qsizetype tail = kept / 2;
    // Never split a surrogate pair.
    if (head > 0 && text[head - 1].isHighSurrogate())
        --head;
    if (tail > 0 && text[text.size() - tail].isLowSurrogate())
        --tail;
    return text.first(head).toString() + u'…' + text.last(tail).toString();
}
