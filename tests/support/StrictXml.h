#pragma once

// A second, strict XML reader for files the program writes: libxml2 reads the bytes in
// the encoding their declaration names, through its own converters (iconv for GB2312, so
// only GB2312's bytes pass), and must find well-formed XML 1.0.
#include <QByteArray>
#include <QString>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <string>
#include <string_view>

namespace strictxml {

struct Reading
{
    bool ok = false;
    bool unsupportedEncoding = false; // libxml2 has no converter for the declared name
    std::string error;
    QString text; // text content of the whole document, entities expanded
};

inline void ignoreErrors(void*, xmlErrorPtr) {}

inline xmlParserInputPtr noExternalFiles(const char*, const char*, xmlParserCtxtPtr)
{
    return nullptr;
}

inline Reading read(const QByteArray& bytes)
{
    Reading reading;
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
        std::string_view(bytes.constData(), size_t(bytes.size())).find("<!ENTITY") !=
        std::string_view::npos;
    const int options = XML_PARSE_NONET | XML_PARSE_NOENT | XML_PARSE_NOERROR |
                        XML_PARSE_NOWARNING | (declaresEntities ? 0 : XML_PARSE_HUGE);
    xmlDocPtr doc =
        xmlCtxtReadMemory(ctxt, bytes.constData(), int(bytes.size()), nullptr, nullptr, options);
    const xmlError* error = xmlCtxtGetLastError(ctxt);
    if (doc && ctxt->wellFormed) {
        reading.ok = true;
        if (xmlNodePtr root = xmlDocGetRootElement(doc)) {
            xmlChar* content = xmlNodeGetContent(root);
            reading.text = QString::fromUtf8(reinterpret_cast<const char*>(content));
            xmlFree(content);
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
