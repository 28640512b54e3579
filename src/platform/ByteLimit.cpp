/*
 * Trims an edit that pushed a text over its byte limit, cutting only what the user put in. fitEdit
 * has findInsertion compare the old and new text to locate the inserted middle, works out the
 * bytes the untouched ends leave free, and lets fitInsertion keep the longest prefix that fits.
 */
#include "platform/ByteLimit.h"

#include "base/Cp936.h"

#include <algorithm>

namespace bytelimit {

namespace {

qsizetype commonPrefix(const QString& a, const QString& b, qsizetype limit)
{
    qsizetype n = 0;
    while (n < limit && a[n] == b[n])
        ++n;
    return n;
}

qsizetype commonSuffix(const QString& a, const QString& b, qsizetype limit)
{
    qsizetype n = 0;
    while (n < limit && a[a.size() - 1 - n] == b[b.size() - 1 - n])
        ++n;
    return n;
}

} // namespace

Insertion findInsertion(const QString& before, const QString& after, qsizetype cursor)
{
    const qsizetype n = after.size();
    const qsizetype m = before.size();

    // The text behind the caret came from the old text when it matches its end: then the
    // insertion ends at the caret. Otherwise fall back to the longest common ends.
    qsizetype suffix = -1;
    if (cursor >= 0 && cursor <= n) {
        const qsizetype tail = n - cursor;
        if (tail <= m && QStringView(after).sliced(cursor) == QStringView(before).sliced(m - tail))
            suffix = tail;
    }
    if (suffix < 0)
        suffix = commonSuffix(before, after, std::min(n, m));
    // Taking the suffix off the limit keeps the two ends from overlapping: from "aa" to "aaa" with
    // the caret at 1, suffix is 2, prefix 0, and the first "a" is the insertion.
    qsizetype prefix = commonPrefix(before, after, std::min(n, m) - suffix);

    // Keep surrogate pairs together on both borders of the insertion.
    if (prefix > 0 && after[prefix - 1].isHighSurrogate())
        --prefix;
    if (suffix > 0 && after[n - suffix].isLowSurrogate())
        --suffix;
    return {prefix, suffix};
}

std::optional<Fitted> fitEdit(const QString& before, const QString& after, qsizetype cursor,
                              qsizetype maxBytes)
{
    if (maxBytes <= 0)
        return std::nullopt;
    const qsizetype afterBytes = cp936::byteLength(after);
    if (afterBytes <= maxBytes)
        return std::nullopt;

    const auto [prefix, suffix] = findInsertion(before, after, cursor);
    const QString inserted = after.sliced(prefix, after.size() - suffix - prefix);
    // A pure deletion is left alone even when the text is still over the limit.
    if (inserted.isEmpty())
        return std::nullopt;
    // With maxBytes 10, 12 bytes in after and 5 of them inserted, the ends take 7 and leave 3.
    // Ends that fill the limit by themselves leave no room, and the whole insertion goes.
    const qsizetype room = maxBytes - (afterBytes - cp936::byteLength(inserted));
    const QString kept = fitInsertion(inserted, room);
    if (kept.size() == inserted.size())
        return std::nullopt;
    return Fitted{after.first(prefix) + kept + after.last(suffix), prefix + kept.size()};
}

QString fitInsertion(const QString& insert, qsizetype roomBytes)
{
    if (roomBytes <= 0)
        return {};
    return insert.first(cp936::prefixFitting(insert, roomBytes));
}

} // namespace bytelimit
