/*
 * Builds keys, values, an empty application and list lines purely from an index, a count and a
 * version, with no randomness, so two processes given the same arguments get equal data.
 */
#include "FaultData.h"

#include <QStringEncoder>

namespace faultdata {

namespace {

// Characters that GB2312 holds, so the file is written without character references.
const QString Filler =
    QStringLiteral("环境保护科研课题申报信息项目负责人单位地址电话研究内容预期成果"
                   "附件经费万元填报日期水处理大气土壤");

// Wraps round at the end of Filler, so length may exceed its size.
QString fillerFrom(qsizetype start, qsizetype length)
{
    QString text;
    text.reserve(length);
    for (qsizetype i = 0; i < length; ++i)
        text += Filler[(start + i) % Filler.size()];
    return text;
}

} // namespace

// Padded to five digits: 7 gives key00007.
QString recordKey(qsizetype index)
{
    return QStringLiteral("key%1").arg(index, 5, 10, QLatin1Char('0'));
}

// The prefix alone makes values distinct. For index 2 and version A the filler starts at 2 * 7 +
// 65 = 79, which wraps to 31 in the 48 characters.
QString recordValue(qsizetype index, QChar version)
{
    return QStringLiteral("%1-%2:").arg(version).arg(index) +
           fillerFrom(index * 7 + version.unicode(), 60);
}

QByteArray emptyApplication(qsizetype count)
{
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"GB2312\"?>\n<Application>\n");
    for (qsizetype i = 0; i < count; ++i) {
        xml += QStringLiteral("  <Field key=\"%1\"><Caption>字段%2</Caption><Value></Value>"
                              "<MaxLength>%3</MaxLength></Field>\n")
                   .arg(recordKey(i))
                   .arg(i)
                   .arg(i % 3 == 0 ? 0 : 50);
    }
    xml += QStringLiteral("</Application>\n");
    // GBK extends GB2312 with the same bytes for shared characters, so the declared encoding
    // holds.
    QStringEncoder encoder("GBK");
    return encoder.encode(xml);
}

QList<QByteArray> listLines(qsizetype count, QChar version)
{
    QList<QByteArray> lines;
    lines.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        lines << QStringLiteral("/home/申报人/课题%1/%2-%3(单位).xml")
                     .arg(version)
                     .arg(i)
                     .arg(version)
                     .toUtf8();
    return lines;
}

} // namespace faultdata
