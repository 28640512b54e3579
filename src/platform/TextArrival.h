#pragma once

#include <QString>
#include <QStringView>

// What becomes of text on its way into a field, whoever brings it (typed, pasted, dropped,
// an input method, or a loaded value): characters that XML 1.0 cannot hold never arrive.
// Text pasted from a word processor carries them: a manual line break is U+000B, a page
// break U+000C, and U+2028/U+2029 separate lines and paragraphs.
namespace textarrival {

// Whether the text arrives exactly as it is in a field of either kind.
bool arrivesWhole(QStringView text);

// For a single-line field: the four separators become a blank, the other control
// characters (U+0000 to U+0008, U+000E to U+001F) are dropped; tab, CR and LF stay.
// `cursor`, a position in `text`, is moved to the same place in the result.
QString forLine(QStringView text, qsizetype* cursor = nullptr);

// For a memo: the four separators and every CR LF, lone CR and lone LF become a paragraph
// separator (U+2029, the memo document's line break); the other control characters are
// dropped; tab stays.
QString forMemo(QStringView text);

} // namespace textarrival
