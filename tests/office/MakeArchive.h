#pragma once

// Archives as the office window's tests need them, written by make-archive.py from a list of
// entries: names as they are (hostile ones included), links, an application whose attach
// value is replaced.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>

namespace testarchive {

using namespace Qt::StringLiterals;

inline const QString kApplication =
    QStringLiteral(QUELT_TEST_DATA "/check/received/01 合格/张三（江苏省环境科学研究院）/"
                                   "张三（江苏省环境科学研究院）.xml");
inline const QString kAttachments = u"申报书.doc;预算表.xls"_s;

// Entries of an archive a test makes (make-archive.py writes it).
inline QJsonObject fileEntry(const QString& name, const QByteArray& bytes)
{
    return {{u"name"_s, name}, {u"hex"_s, QString::fromLatin1(bytes.toHex())}};
}

inline QJsonObject applicationEntry(const QString& name, const QString& attach)
{
    return {{u"name"_s, name}, {u"app"_s, kApplication}, {u"attach"_s, attach}};
}

inline QJsonObject linkEntry(const QString& name, const QString& target)
{
    return {{u"name"_s, name}, {u"link"_s, target}};
}

inline QJsonObject pathEntry(const QString& name, const QString& file)
{
    return {{u"name"_s, name}, {u"file"_s, file}};
}

inline bool makeArchive(const QString& out, const QString& kind, const QJsonArray& entries)
{
    QFile list(out + u".json"_s);
    if (!list.open(QIODevice::WriteOnly) || list.write(QJsonDocument(entries).toJson()) <= 0 ||
        !list.flush())
        return false;
    list.close();
    QProcess python;
    python.setProcessChannelMode(QProcess::ForwardedChannels);
    python.start(QStringLiteral(QUELT_PYTHON),
                 {QStringLiteral(QUELT_MAKE_ARCHIVE), out, kind, list.fileName()});
    const bool made = python.waitForFinished(60000) &&
                      python.exitStatus() == QProcess::NormalExit && python.exitCode() == 0;
    list.remove();
    return made;
}

} // namespace testarchive
