#include "ToolCommandLine.h"

#include <QStringDecoder>

#include <algorithm>

namespace {

// Stands in for an argument that is not UTF-8: a noncharacter no argument holds, and the
// argument's place.
constexpr char16_t kStandIn = 0xFDD0;

// Gives the name as the user types it: h becomes -h and help becomes --help.
QString dashed(const QString& name)
{
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

} // namespace

TToolCommandLine::TToolCommandLine(QString program, QStringList synopsis, QString about,
                                   QString after)
    : FProgram(std::move(program)), FSynopsis(std::move(synopsis)), FAbout(std::move(about)),
      FAfter(std::move(after)), FParser(std::make_unique<QCommandLineParser>())
{
    // With these modes -hv means -h -v, and an option is still recognised after a file name, as in
    // FILE --get KEY.
    FParser->setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    FParser->setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
}

void TToolCommandLine::AddOption(const QCommandLineOption& option)
{
    FOptions.append(option);
}

// Call it once, after the last AddOption. It uses parse() and not process(), as process() would
// print its own message and end the program on an error.
bool TToolCommandLine::Parse(int argc, char** argv)
{
    // The two standard options go into a copy, so FOptions holds just what AddOption gave and
    // HelpText can add them for itself.
    QList<QCommandLineOption> all = FOptions;
    all.append(QCommandLineOption({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("显示本说明并退出")));
    all.append(QCommandLineOption({QStringLiteral("v"), QStringLiteral("version")},
                                  QStringLiteral("显示版本并退出")));
    FParser->addOptions(all);

    // The parser skips the first element as the program's name, so FProgram stands where argv[0]
    // was.
    QStringList arguments{FProgram};
    for (int i = 1; i < argc; ++i) {
        const QByteArray bytes(argv[i]);
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString decoded = utf8.decode(bytes);
        if (!utf8.hasError() && !decoded.contains(QChar(kStandIn))) {
            arguments << decoded;
            continue;
        }
        // The argument's index makes the key unique. For example, the bytes C9 EA as argument 3
        // become U+FDD0 followed by 3, and FNotText maps that string back to the two bytes.
        const QString standIn = QChar(kStandIn) + QString::number(i);
        FNotText[standIn] = bytes;
        arguments << standIn;
    }
    if (FParser->parse(arguments))
        return true;

    // The parser's own reasons are English: each is told again here.
    if (const QStringList unknown = FParser->unknownOptionNames(); !unknown.isEmpty()) {
        FError = QStringLiteral("未知选项 %1").arg(text(dashed(unknown.first())));
        return false;
    }
    // What follows -- is never an option, so the search for the reason stops there. With {program,
    // a, --, b} end is 2 and mid(1, 1) leaves {a}; without -- the length -1 takes all the rest.
    const qsizetype end = arguments.indexOf(QStringLiteral("--"));
    const QStringList options = arguments.mid(1, end < 0 ? -1 : end - 1);
    for (const QCommandLineOption& option : std::as_const(all)) {
        for (const QString& name : option.names()) {
            const QString given = dashed(name);
            // An option that wants a value can lack one only as the last argument; anywhere else
            // the parser takes the next argument as its value.
            if (!option.valueName().isEmpty() && !options.isEmpty() && options.last() == given) {
                FError = QStringLiteral("选项 %1 缺少参数").arg(given);
                return false;
            }
            // Catches a value given to a plain switch, as in --help=x.
            if (option.valueName().isEmpty() &&
                std::any_of(options.begin(), options.end(), [&](const QString& argument) {
                    return argument.startsWith(given + u'=');
                })) {
                FError = QStringLiteral("选项 %1 不带参数").arg(given);
                return false;
            }
        }
    }
    FError = QStringLiteral("参数无法识别");
    return false;
}

bool TToolCommandLine::HelpAsked() const
{
    return FParser->isSet(QStringLiteral("help"));
}

bool TToolCommandLine::VersionAsked() const
{
    return FParser->isSet(QStringLiteral("version"));
}

// Bytes that are not UTF-8 are decoded here for display, with U+FFFD in their place; use raw() to
// open a file by such a name.
QString TToolCommandLine::text(const QString& argument) const
{
    const auto found = FNotText.find(argument);
    return found == FNotText.end() ? argument : QString::fromUtf8(found->second);
}

QByteArray TToolCommandLine::raw(const QString& argument) const
{
    const auto found = FNotText.find(argument);
    return found == FNotText.end() ? argument.toUtf8() : found->second;
}

bool TToolCommandLine::IsText(const QString& value) const
{
    return FNotText.find(value) == FNotText.end();
}

QStringList TToolCommandLine::Values(const QString& name) const
{
    QStringList values = FParser->values(name);
    for (QString& value : values)
        value = text(value);
    return values;
}

std::vector<QByteArray> TToolCommandLine::RawValues(const QString& name) const
{
    std::vector<QByteArray> values;
    for (const QString& value : FParser->values(name))
        values.push_back(raw(value));
    return values;
}

QStringList TToolCommandLine::Positional() const
{
    QStringList values = FParser->positionalArguments();
    for (QString& value : values)
        value = text(value);
    return values;
}

std::vector<QByteArray> TToolCommandLine::RawPositional() const
{
    std::vector<QByteArray> values;
    for (const QString& value : FParser->positionalArguments())
        values.push_back(raw(value));
    return values;
}

// Works without Parse, since it reads FOptions and not the parser. In the synopsis, 用法： fills six
// columns, so the lines after the first start with six spaces to stand under it.
QString TToolCommandLine::HelpText() const
{
    QString help;
    for (qsizetype i = 0; i < FSynopsis.size(); ++i)
        help += (i == 0 ? QStringLiteral("用法：") : QStringLiteral("      ")) + FProgram + u' ' +
                FSynopsis[i] + u'\n';
    help += FAbout + QStringLiteral("\n\n选项：\n");
    QList<QCommandLineOption> all = FOptions;
    all.append(QCommandLineOption({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("显示本说明并退出")));
    all.append(QCommandLineOption({QStringLiteral("v"), QStringLiteral("version")},
                                  QStringLiteral("显示版本并退出")));
    for (const QCommandLineOption& option : std::as_const(all)) {
        QStringList names;
        for (const QString& name : option.names())
            names << dashed(name);
        QString head = QStringLiteral("  ") + names.join(QStringLiteral(", "));
        if (!option.valueName().isEmpty())
            head += u' ' + option.valueName();
        // Columns counted as a terminal shows them: a Chinese character takes two.
        qsizetype width = 0;
        for (QChar c : std::as_const(head))
            width += c.unicode() >= 0x1100 ? 2 : 1;
        const QStringList lines = option.description().split(u'\n');
        // Descriptions start at column 24: the head "  -h, --help" is 12 wide and gets 12 spaces.
        // A head of 23 columns or more still gets two, so that it does not run into its
        // description. Splitting an empty description gives one empty line, so first() has
        // something to return.
        help += head + QString(std::max<qsizetype>(2, 24 - width), u' ') + lines.first() + u'\n';
        for (qsizetype i = 1; i < lines.size(); ++i)
            help += QString(24, u' ') + lines[i] + u'\n';
    }
    if (!FAfter.isEmpty())
        help += u'\n' + FAfter + u'\n';
    return help;
}

QString TToolCommandLine::VersionText() const
{
    return FProgram + u' ' + QStringLiteral(QUELT_VERSION) + u'\n';
}

// The first line is the program's name and the reason, and the synopsis follows, so a caller
// passes a reason without a line break at its end.
QString TToolCommandLine::UsageMessage(const QString& why) const
{
    QString message = FProgram + QStringLiteral(": ") + why + u'\n';
    for (qsizetype i = 0; i < FSynopsis.size(); ++i)
        message += (i == 0 ? QStringLiteral("用法：") : QStringLiteral("      ")) + FProgram +
                   u' ' + FSynopsis[i] + u'\n';
    return message + QStringLiteral("请使用 %1 --help 查看全部选项。\n").arg(FProgram);
}

bool IsUtf8(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    // decode() returns a lazy result; turning it into a QString is what runs the decoder, so
    // hasError() has nothing to tell before this line.
    const QString decoded = utf8.decode(bytes);
    return !utf8.hasError();
}

bool PrintText(std::FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    // With an element size of 1, fwrite returns the number of bytes written, which can be compared
    // with the length directly.
    return std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream) == size_t(bytes.size());
}

void SilenceQtMessages()
{
    // The handler is one for the whole process, so messages from all threads are dropped from here
    // on.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
}
