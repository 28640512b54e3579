/*
 * Turns a table into CSV bytes, every head title and cell passing through CsvField, and recognises
 * such a file later by its opening bytes.
 */
#include "CsvOutput.h"

#include "ToolOutput.h"

QString CsvField(const QString& value, bool isText)
{
    QString field = value;
    // Done before the quoting, so the apostrophe lands inside the quotes: the text =1,2 becomes
    // "'=1,2", while a number -5 stays as it is.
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

bool IsSummaryCsv(const QByteArray& path)
{
    // The head given to CsvDocument must keep these three titles first, in this order, or its
    // files are no longer recognised.
    const QByteArray start =
        QByteArray("\xEF\xBB\xBF") + QStringLiteral("文件夹,文件,结果,").toUtf8();
    return FileHead(path, start.size()) == start;
}
