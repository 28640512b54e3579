/*
 * Puts the failure of a file operation into a short Chinese phrase. One table pairs errno values
 * with phrases and serves two lookups: by number, and by text, where the wording that Qt or the C
 * library has for a listed errno is searched for. For a file device the sources are tried in turn:
 * a refusal by QSaveFile, the device's own text, the caller's errno, and last the device's error
 * category. Errors the table does not list keep the system's words.
 */
#include "base/SystemReason.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileDevice>

#include <cerrno>
#include <cstring>
#include <iterator>

#include <unistd.h>

namespace {

struct Reason
{
    int error;
    const char16_t* text;
};

// Each errno stands here once, so a lookup by number has one answer; the search by text stops at
// the first entry that matches.
constexpr Reason kReasons[] = {
    {ENOENT, u"文件或文件夹不存在"}, {EACCES, u"没有权限"},
    {EPERM, u"操作不被允许"},        {ENOSPC, u"磁盘已满"},
    {EROFS, u"文件系统是只读的"},    {EDQUOT, u"超出磁盘配额"},
    {EISDIR, u"这是一个文件夹"},     {ENOTDIR, u"路径中有一项不是文件夹"},
    {ENAMETOOLONG, u"文件名过长"},   {EEXIST, u"文件已存在"},
    {EIO, u"输入/输出错误"},         {EFBIG, u"文件超过允许的大小"},
};

const char16_t* tableText(int error)
{
    for (const Reason& reason : kReasons)
        if (reason.error == error)
            return reason.text;
    return nullptr;
}

// The texts that say nothing about why: Qt's for an unset reason, the C library's for 0.
bool saysNothing(const QString& text)
{
    // The wording for 0 is asked for at run time because it can follow the locale; the two
    // literals catch the plain English.
    return text.isEmpty() || text == QLatin1String("Unknown error") ||
           text == QLatin1String("No error") || text == qt_error_string(0) ||
           text == QString::fromLocal8Bit(std::strerror(0));
}

QString deviceFailure(QFileDevice::FileError error)
{
    switch (error) {
    case QFileDevice::ReadError:
        return QStringLiteral("读取失败");
    case QFileDevice::WriteError:
        return QStringLiteral("写入失败");
    case QFileDevice::OpenError:
        return QStringLiteral("无法打开");
    case QFileDevice::RenameError:
        return QStringLiteral("无法改名");
    case QFileDevice::RemoveError:
        return QStringLiteral("无法删除");
    case QFileDevice::ResizeError:
        return QStringLiteral("无法改变文件大小");
    case QFileDevice::PermissionsError:
        return QStringLiteral("没有权限");
    case QFileDevice::CopyError:
        return QStringLiteral("无法复制");
    case QFileDevice::ResourceError:
        return QStringLiteral("系统资源不足");
    case QFileDevice::PositionError:
        return QStringLiteral("无法定位");
    case QFileDevice::AbortError:
        return QStringLiteral("操作已中止");
    case QFileDevice::TimeOutError:
        return QStringLiteral("操作超时");
    case QFileDevice::FatalError:
    case QFileDevice::UnspecifiedError:
    case QFileDevice::NoError:
        // Kinds that name no operation leave the switch for the shared fallback, as a value not
        // listed would.
        break;
    }
    return QStringLiteral("原因不明");
}

} // namespace

QString SystemReasonText(int error)
{
    // strerror(0) describes success ("Success" in glibc), which would mislead as a reason for a
    // failure.
    if (error == 0)
        return QStringLiteral("原因不明");
    if (const char16_t* text = tableText(error))
        return QString::fromUtf16(text);
    return QString::fromLocal8Bit(std::strerror(error));
}

QString SystemReasonOf(const QString& systemText)
{
    for (const Reason& reason : kReasons) {
        // Qt's words (translated where Qt has a translation), or the C library's within a
        // longer text ("Read error: No such file or directory").
        if (systemText == qt_error_string(reason.error))
            return QString::fromUtf16(reason.text);
        const QString c = QString::fromLocal8Bit(std::strerror(reason.error));
        // Every text contains the empty string, so an empty c would match anything. Only the
        // matching part is replaced: "Read error: No such file or directory" becomes "Read error:
        // 文件或文件夹不存在".
        if (!c.isEmpty() && systemText.contains(c))
            return QString(systemText).replace(c, QString::fromUtf16(reason.text));
    }
    return systemText;
}

QString FileErrorReason(const QFileDevice& file, int error)
{
    const QString text = file.errorString();
    // QSaveFile refuses an existing file that may not be written before it tries, in words
    // of its own (Qt's translation of them where loaded): the system's reason is asked again.
    const char* const notWritable = "Existing file %1 is not writable";
    // access() is called only to obtain an errno. If it now succeeds it sets none, and EACCES
    // stands in so that the answer is still a refusal.
    if (!file.fileName().isEmpty() &&
        (text == QString::fromLatin1(notWritable).arg(file.fileName()) ||
         text == QCoreApplication::translate("QSaveFile", notWritable).arg(file.fileName())))
        return SystemReasonText(
            ::access(QFile::encodeName(file.fileName()).constData(), W_OK) != 0 ? errno : EACCES);
    // From here the first source that says something wins. With the text "Unknown error", an error
    // of ENOSPC gives "磁盘已满"; with error 0, a device in WriteError gives "写入失败".
    if (!saysNothing(text))
        return SystemReasonOf(text);
    if (error != 0)
        return SystemReasonText(error);
    return deviceFailure(file.error());
}
