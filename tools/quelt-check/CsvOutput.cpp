#include "CsvOutput.h"

#include "base/SystemReason.h"
#include "base/WholeWrite.h"

#include <QSaveFile>

#include <cerrno>

QString CsvField(const QString& value, bool isText)
{
    QString field = value;
    if (isText && !field.isEmpty()) {
        const QChar first = field.front();
        if (first == u'=' || first == u'+' || first == u'-' || first == u'@' || first == u'\t' ||
            first == u'\r')
            field.prepend(u'\'');
    }
    bool quote = false;
    for (QChar c : field)
        quote = quote || c == u',' || c == u'"' || c == u'\r' || c == u'\n';
    if (!quote)
        return field;
    field.replace(u'"', QStringLiteral("\"\""));
    return u'"' + field + u'"';
}

QByteArray CsvDocument(const QStringList& head, const std::vector<std::vector<TCell>>& rows)
{
    QString text;
    const auto endRecord = [&text] { text += QStringLiteral("\r\n"); };
    for (qsizetype c = 0; c < head.size(); ++c)
        text += (c > 0 ? QStringLiteral(",") : QString()) + CsvField(head[c], true);
    endRecord();
    for (const std::vector<TCell>& row : rows) {
        for (size_t c = 0; c < row.size(); ++c) {
            if (c > 0)
                text += u',';
            text += CsvField(row[c].Value, row[c].Type == TCell::Text);
        }
        endRecord();
    }
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

bool WriteFileWhole(const QString& path, const QByteArray& bytes, QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || !WriteWhole(file, bytes) ||
        !file.commit()) {
        *error = FileErrorReason(file, errno);
        file.cancelWriting();
        return false;
    }
    return true;
}
