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
