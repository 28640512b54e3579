/*
 * Parses the file's bytes straight with libxml2, which takes the encoding from the bytes
 * themselves, and turns its last error into the assertion's message.
 */
#include "WellFormed.h"

#include <QFile>

#include <libxml/parser.h>
#include <libxml/xmlerror.h>

::testing::AssertionResult IsWellFormedXml(const QString& file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return ::testing::AssertionFailure() << "cannot read " << file.toStdString();
    const QByteArray bytes = in.readAll();
    // libxml2 keeps its last error after a parse has ended, so one left by an earlier file is
    // cleared before it could be reported for this one.
    xmlResetLastError();
    xmlDocPtr document =
        xmlReadMemory(bytes.constData(), int(bytes.size()), nullptr, nullptr,
                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE);
    if (document) {
        xmlFreeDoc(document);
        return ::testing::AssertionSuccess();
    }
    const xmlError* error = xmlGetLastError();
    return ::testing::AssertionFailure()
           << file.toStdString() << " is not well-formed: "
           << (error && error->message ? error->message : "no reason given") << " (line "
           << (error ? error->line : 0) << ")";
}
