#include "SavedFileList.h"

#include "Errors.h"
#include "TextRules.h"
#include "WholeWrite.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

QStringList ParseSavedFileList(QByteArrayView content)
{
    QStringList lines;
    qsizetype start = 0;
    qsizetype i = 0;
    const qsizetype size = content.size();
    while (i < size) {
        const char c = content[i];
        if (c != '\r' && c != '\n') {
            ++i;
            continue;
        }
        lines << QFile::decodeName(content.sliced(start, i - start).toByteArray());
        // CR LF is one line end; a lone CR or LF is one each.
        i += (c == '\r' && i + 1 < size && content[i + 1] == '\n') ? 2 : 1;
        start = i;
    }
    if (start < size)
        lines << QFile::decodeName(content.sliced(start).toByteArray());
    return lines;
}

QByteArray FormatSavedFileList(const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& line : lines) {
        bytes += QFile::encodeName(line);
        bytes += "\r\n";
    }
    return bytes;
}

QStringList ReadSavedFileList(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EQueltError(QStringLiteral("Cannot open file \"%1\". %2")
                              .arg(QDir::toNativeSeparators(fileName), file.errorString()));
    const QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw EQueltError(QStringLiteral("Cannot read file \"%1\". %2")
                              .arg(QDir::toNativeSeparators(fileName), file.errorString()));
    return ParseSavedFileList(content);
}

void WriteSavedFileList(const QString& fileName, const QStringList& lines)
{
    QSaveFile file(fileName);
    const QByteArray bytes = FormatSavedFileList(lines);
    // QSaveFile writes a temporary beside the list and renames it over only on commit.
    const bool written =
        file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && WriteWhole(file, bytes);
    if (!written || !file.commit())
        throw EQueltError(QStringLiteral("Cannot create file \"%1\". %2")
                              .arg(QDir::toNativeSeparators(fileName), file.errorString()));
}

bool AddSavedFile(QStringList& lines, const QString& path)
{
    const QString wanted = TrimText(path);
    for (const QString& line : lines)
        if (TrimText(line) == wanted)
            return false;
    lines << path;
    return true;
}

bool RemoveSavedFile(QStringList& lines, const QString& path)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].compare(path, Qt::CaseInsensitive) == 0) {
            lines.removeAt(i);
            return true;
        }
    }
    return false;
}
