#pragma once

#include "base/MessageText.h"

#include <QString>
#include <QStringView>

#include <stdexcept>

// An error a command reports to the user: the forms catch it at the command's top level
// and show its message.
class EQueltError : public std::runtime_error
{
public:
    explicit EQueltError(const QString& message)
        : std::runtime_error(message.toStdString()), FMessage(message)
    {
    }
    const QString& Message() const { return FMessage; }

private:
    QString FMessage;
};

// A text that does not read as the number or date it must be.
class EConvertError : public EQueltError
{
public:
    using EQueltError::EQueltError;
};

// The conversion messages, in the platform's form: the text read in quotes (a long one
// with its middle elided, so the message box stays quick to lay out).
inline QString InvalidIntegerMessage(QStringView text)
{
    return QStringLiteral("'%1' 不是有效的整数值").arg(QuoteForMessage(text, 300));
}
inline QString InvalidFloatMessage(QStringView text)
{
    return QStringLiteral("'%1' 不是有效的数值").arg(QuoteForMessage(text, 300));
}
inline QString InvalidDateTimeMessage(QStringView text)
{
    return QStringLiteral("'%1' 不是有效的日期和时间").arg(QuoteForMessage(text, 300));
}

// Message of any error caught at a command's top level.
inline QString ErrorMessage(const std::exception& error)
{
    if (const auto* own = dynamic_cast<const EQueltError*>(&error))
        return own->Message();
    return QString::fromLocal8Bit(error.what());
}
