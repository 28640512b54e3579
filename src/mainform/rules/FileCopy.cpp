#include "FileCopy.h"

#include "WholeWrite.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <filesystem>
#include <system_error>

namespace {

bool sameFile(const QString& a, const QString& b)
{
    std::error_code error;
    const bool same = std::filesystem::equivalent(
        std::filesystem::path(QFile::encodeName(a).toStdString()),
        std::filesystem::path(QFile::encodeName(b).toStdString()), error);
    return !error && same;
}

bool fail(QString* errorText, const QString& message)
{
    if (errorText)
        *errorText = message;
    return false;
}

} // namespace

bool CopyFileReplacing(const QString& source, const QString& destination, QString* errorText)
{
    // Copying a file onto itself would empty it.
    if (sameFile(source, destination))
        return true;

    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return fail(errorText, QStringLiteral("Cannot open file \"%1\". %2")
                                   .arg(QDir::toNativeSeparators(source), in.errorString()));
    QSaveFile out(destination);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(errorText, QStringLiteral("Cannot create file \"%1\". %2")
                                   .arg(QDir::toNativeSeparators(destination), out.errorString()));

    constexpr qint64 chunkSize = 64 * 1024;
    bool written = true;
    while (written && !in.atEnd()) {
        const QByteArray chunk = in.read(chunkSize);
        if (chunk.isEmpty())
            break;
        written = WriteWhole(out, chunk);
    }
    if (in.error() != QFileDevice::NoError || !in.atEnd())
        return fail(errorText, QStringLiteral("Cannot read file \"%1\". %2")
                                   .arg(QDir::toNativeSeparators(source), in.errorString()));
    // Nothing replaces the destination unless every byte went out.
    if (!written || !out.commit())
        return fail(errorText, QStringLiteral("Cannot write file \"%1\". %2")
                                   .arg(QDir::toNativeSeparators(destination), out.errorString()));
    return true;
}
