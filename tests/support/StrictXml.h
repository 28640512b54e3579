#pragma once

// A second, strict XML reader for files the program writes: the system's iconv reads the
// bytes in the encoding their declaration names (so a file declared GB2312 passes with
// GB2312's bytes only), and libxml2 must find well-formed XML 1.0 in the text. Converting
// first, rather than through libxml2's own input converters, keeps out a fault of libxml2
// 2.9: a long non-ASCII name at the very start of a multi-byte legacy file comes apart at
// the edge of its first converted chunk, in a file iconv reads whole.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <QRegularExpression>

#include <iconv.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <string>
#include <string_view>
#include <utility>

namespace strictxml {

struct Reading
{
    bool ok = false;
    bool unsupportedEncoding = false; // libxml2 has no converter for the declared name
    std::string error;
    QString text; // text content of the whole document, entities expanded
    // Each element under the root: its first attribute's value and its children's texts.
    QList<std::pair<QString, QStringList>> records;
};

inline void ignoreErrors(void*, xmlErrorPtr) {}

inline xmlParserInputPtr noExternalFiles(const char*, const char*, xmlParserCtxtPtr)
{
    return nullptr;
}

// The encoding the declaration names, when it is a legacy one that iconv must read; empty
// for Unicode files and files without a declaration (libxml2 tells those apart itself).
// Only "<?xml" and a blank start a declaration: "<?xmlfoo" is a processing instruction, and
// an encoding="..." inside it or after its end names nothing.
inline QByteArray legacyEncoding(const QByteArray& bytes)
{
    static const QRegularExpression declaration(QStringLiteral(
        R"(^<\?xml(?=[ \t\r\n])[^?>]*[ \t\r\n]encoding[ \t\r\n]*=[ \t\r\n]*["']([A-Za-z0-9._:-]+)["'])"));
    const QRegularExpressionMatch match = declaration.match(QString::fromLatin1(bytes.left(256)));
    if (!match.hasMatch())
        return QByteArray();
    const QByteArray label = match.captured(1).toLatin1();
    const QByteArray upper = label.toUpper();
    if (upper.startsWith("UTF-") || upper.startsWith("UCS-") || upper == "UTF8")
        return QByteArray();
    return label;
}

// The bytes read by iconv as the named encoding, in UTF-8; false where iconv has no such
// encoding (*unsupported) or the bytes are not of it.
inline bool throughIconv(const QByteArray& bytes, const QByteArray& label, QByteArray* utf8,
                         bool* unsupported, std::string* error)
{
    iconv_t cd = iconv_open("UTF-8", label.constData());
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        *unsupported = true;
        *error = "iconv has no encoding " + label.toStdString();
        return false;
    }
    QByteArray in = bytes;
    utf8->resize(bytes.size() * 4 + 16);
    char* inAt = in.data();
    size_t inLeft = size_t(in.size());
    char* outAt = utf8->data();
    size_t outLeft = size_t(utf8->size());
    const bool ok = iconv(cd, &inAt, &inLeft, &outAt, &outLeft) != size_t(-1) && inLeft == 0;
    iconv_close(cd);
    if (!ok) {
        *error = "iconv cannot read the bytes as " + label.toStdString() + " at offset " +
                 std::to_string(size_t(in.size()) - inLeft);
        return false;
    }
    utf8->truncate(utf8->size() - qsizetype(outLeft));
    return true;
}

inline Reading read(const QByteArray& bytes)
{
    Reading reading;
    const QByteArray legacy = legacyEncoding(bytes);
    QByteArray utf8;
    if (!legacy.isEmpty() &&
        !throughIconv(bytes, legacy, &utf8, &reading.unsupportedEncoding, &reading.error))
        return reading;
    const QByteArray& text = legacy.isEmpty() ? bytes : utf8;
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (!ctxt) {
        reading.error = "no parser context";
        return reading;
    }
    xmlSetStructuredErrorFunc(nullptr, ignoreErrors);
    xmlSetExternalEntityLoader(noExternalFiles);
    // Without a declared entity nothing can grow, and the huge option lets deep and large
    // files through; with one, libxml2 keeps its limits on expansion.
    const bool declaresEntities =
        std::string_view(text.constData(), size_t(text.size())).find("<!ENTITY") !=
        std::string_view::npos;
    const int options = XML_PARSE_NONET | XML_PARSE_NOENT | XML_PARSE_NOERROR |
                        XML_PARSE_NOWARNING | (declaresEntities ? 0 : XML_PARSE_HUGE) |
                        (legacy.isEmpty() ? 0 : XML_PARSE_IGNORE_ENC);
    xmlDocPtr doc = xmlCtxtReadMemory(ctxt, text.constData(), int(text.size()), nullptr,
                                      legacy.isEmpty() ? nullptr : "UTF-8", options);
    const xmlError* error = xmlCtxtGetLastError(ctxt);
    if (doc && ctxt->wellFormed) {
        reading.ok = true;
        if (xmlNodePtr root = xmlDocGetRootElement(doc)) {
            xmlChar* content = xmlNodeGetContent(root);
            reading.text = QString::fromUtf8(reinterpret_cast<const char*>(content));
            xmlFree(content);
            const auto textOf = [](xmlNodePtr node) {
                xmlChar* got = xmlNodeGetContent(node);
                const QString result = QString::fromUtf8(reinterpret_cast<const char*>(got));
                xmlFree(got);
                return result;
            };
            for (xmlNodePtr record = root->children; record; record = record->next) {
                if (record->type != XML_ELEMENT_NODE)
                    continue;
                QStringList children;
                for (xmlNodePtr child = record->children; child; child = child->next)
                    if (child->type == XML_ELEMENT_NODE)
                        children << textOf(child);
                const QString key = record->properties && record->properties->children
                                        ? textOf(record->properties->children)
                                        : QString();
                reading.records.push_back({key, children});
            }
        }
    } else {
        reading.error = error && error->message ? error->message : "not well-formed";
        reading.unsupportedEncoding = error && error->code == XML_ERR_UNSUPPORTED_ENCODING;
    }
    if (doc)
        xmlFreeDoc(doc);
    xmlFreeParserCtxt(ctxt);
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    return reading;
}

} // namespace strictxml
