#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>

// Bytes of a field-record file to text and back, in the encoding its XML declaration names.
namespace xmlfile {

struct Encoding
{
    QString label;   // as the file names it, for messages
    QByteArray name; // what QStringDecoder and QStringEncoder are given
    bool bom = false;
    bool unicode = false; // UTF-8, UTF-16 or UTF-32: every character can be written
    // Declared "GB2312": read as code page 936, written with GB2312's bytes only, so that
    // strict readers and code page 936 read the same text.
    bool gb2312 = false;
};

// The converter for an encoding name from an XML declaration, matched in any letter case.
// The names of code page 936 ("GB2312", "GBK", "windows-936", "cp936") map to GBK.
// Accepted: Unicode, and the ASCII-compatible, stateless single- and multi-byte pages
// (GBK, GB18030, Big5, the ISO-8859 and Windows pages, ...) in which the document comes
// back whole. Nothing, with the reason in Chinese in *error, when this Qt cannot convert it
// or it cannot carry XML (ISO-2022, HZ, UTF-7, EBCDIC, ...).
std::optional<Encoding> resolve(const QString& declared, QString* error = nullptr);

// Whether code page 936 writes c with bytes that GB2312 holds and that strict GB2312
// readers read as c again.
bool inGb2312(char32_t c);

// The encoding="..." of an XML declaration at the very start of text; empty when none.
QString declaredEncoding(QStringView text);

struct Decoded
{
    QString text;      // the document, without a byte-order mark
    Encoding encoding; // the one to write the document back in
    QString error;     // why the bytes could not be read, in Chinese; empty on success
};

// Reads a byte-order mark if there is one, else the declaration's encoding, else UTF-8.
// Bytes that are not valid in that encoding make it fail rather than change the text.
Decoded decode(const QByteArray& bytes);

struct Encoded
{
    QByteArray bytes;
    QString error; // in Chinese; empty on success
};

// "U+000B", "U+1F600": a character named in a message.
QString codePointName(char32_t c);

// Encodes a serialised document. A character the encoding lacks becomes a character
// reference where XML reads one back (text and attribute values); elsewhere (names,
// comments, processing instructions, CDATA) it makes the call fail. A carriage return in
// text is written as a reference too, since a reader would turn a literal one into a newline.
Encoded encode(QStringView xml, const Encoding& encoding);

} // namespace xmlfile
