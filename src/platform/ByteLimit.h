#pragma once

#include <QString>

#include <optional>

// Field limits count code-page-936 bytes. These helpers cut what the user adds so that a
// text fits its limit, never inside a character; whatever was there before stays whole.
namespace bytelimit {

struct Fitted
{
    QString text;
    qsizetype cursor = 0; // caret after the kept part of the insertion
};

// Where a single-line edit's change from `before` to `after` put its text: `after` is
// after.first(prefix) + inserted + after.last(suffix), the ends taken from `before`.
// `cursor` is the caret after the change (the end of the insertion for typing, pasting and
// input methods); surrogate pairs are never split at either border.
struct Insertion
{
    qsizetype prefix = 0;
    qsizetype suffix = 0;
};
Insertion findInsertion(const QString& before, const QString& after, qsizetype cursor);

// A single-line edit went from `before` to `after` by a user action; `cursor` is the caret
// after it (the end of the inserted part for typing, pasting and input methods). When
// `after` is over `maxBytes`, the inserted part is cut so the whole fits. Returns nothing
// when no cut is needed (no limit, the text fits, or nothing was inserted).
std::optional<Fitted> fitEdit(const QString& before, const QString& after, qsizetype cursor,
                              qsizetype maxBytes);

// The longest prefix of `insert` that takes at most `roomBytes` bytes (none when the room
// is zero or negative).
QString fitInsertion(const QString& insert, qsizetype roomBytes);

} // namespace bytelimit
