#pragma once

#include <QByteArray>
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <map>
#include <memory>
#include <vector>

// The command line of an office tool, read by QCommandLineParser: help in Chinese, -h/--help
// and -v/--version, and one message for every wrong argument. Each argument keeps its own
// bytes, as a file name in GBK is no valid UTF-8 and would not survive a QString.
class TToolCommandLine
{
public:
    // synopsis: the "用法：" lines without that word; about: what the tool does; after: what
    // the help ends with (exit codes).
    TToolCommandLine(QString program, QStringList synopsis, QString about, QString after);

    void AddOption(const QCommandLineOption& option);

    // false: a wrong argument, Error() says which.
    bool Parse(int argc, char** argv);
    const QString& Error() const { return FError; }

    bool HelpAsked() const;
    bool VersionAsked() const;

    bool IsSet(const QString& name) const { return FParser->isSet(name); }
    // The values given to an option, as text (bytes that are not UTF-8 shown as U+FFFD).
    QStringList Values(const QString& name) const;
    // The same, as the bytes given.
    std::vector<QByteArray> RawValues(const QString& name) const;
    // Whether an option's value (or a positional argument) was valid UTF-8.
    bool IsText(const QString& value) const;
    QStringList Positional() const;
    std::vector<QByteArray> RawPositional() const;

    QString HelpText() const;
    QString VersionText() const;
    // The message for a wrong argument: the reason, the usage and where the help is.
    QString UsageMessage(const QString& why) const;
    const QString& Program() const { return FProgram; }

private:
    QString text(const QString& argument) const;
    QByteArray raw(const QString& argument) const;

    QString FProgram;
    QStringList FSynopsis;
    QString FAbout;
    QString FAfter;
    QList<QCommandLineOption> FOptions;
    std::unique_ptr<QCommandLineParser> FParser; // movable, unlike the parser itself
    std::map<QString, QByteArray> FNotText;      // a stand-in for each argument not in UTF-8
    QString FError;
};

// Whether bytes are valid UTF-8.
bool IsUtf8(const QByteArray& bytes);

// Prints text to a stream in UTF-8; false when not all of it was written.
bool PrintText(std::FILE* stream, const QString& text);

// Keeps Qt's own messages (in English, for a developer) off standard error; a tool says what
// went wrong itself, in Chinese.
void SilenceQtMessages();
