#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

// Code page 936 is the program's text measure: field limits count its bytes.
namespace cp936 {

// Bytes the text takes in code page 936: one for ASCII, two for any other character
// (a surrogate pair is one character).
qsizetype byteLength(QStringView text);

// Length in UTF-16 units of the longest prefix of text that fits in maxBytes,
// never ending inside a character.
qsizetype prefixFitting(QStringView text, qsizetype maxBytes);

// Whether this Qt can convert code page 936 at all (it needs ICU).
bool available();

} // namespace cp936
