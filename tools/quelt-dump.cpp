// quelt-dump: the command-line view of a field-record file.

#include "ToolCommandLine.h"
#include "ToolOutput.h"

#include "application/Application.h"
#include "base/SystemReason.h"
#include "document/UnitXML.h"
#include "print/PaperForm.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>

#include <unistd.h>

namespace {

// The help text in commandLine() lists the same numbers, so the two must change together.
enum ExitCode {
    ExitOk = 0,
    ExitLoadFailed = 1,
    ExitSaveFailed = 2,
    ExitUsage = 64,
    ExitOutput = 74
};

// Filled in two steps: parse() sets the names and values from the command line, and main() sets
// save and pdf once InspectOutput has accepted the named outputs.
struct Options
{
    QString file;
    std::optional<QString> getKey;
    QList<std::pair<QString, QString>> sets;
    // FILE as the raw bytes of the argument, handed to InspectOutput as the input that an output
    // must not be.
    QByteArray fileBytes;
    std::optional<QString> saveName;
    std::optional<QString> pdfName;
    std::optional<TToolOutput> save;
    std::optional<TToolOutput> pdf;
};

// Keeps a record on one line and its columns apart: a value of a, tab, b, backslash, c becomes
// a\tb\\c. Only these four characters are changed, and unescape() must accept exactly the same
// set.
QString escape(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'\\':
            out += u"\\\\";
            break;
        case u'\t':
            out += u"\\t";
            break;
        case u'\n':
            out += u"\\n";
            break;
        case u'\r':
            out += u"\\r";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// The reverse of escape(); a backslash before anything else is refused.
std::optional<QString> unescape(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\\') {
            out += text[i];
            continue;
        }
        // A backslash at the very end has nothing to escape and is refused. Stepping over the pair
        // as a unit also matters for \\n, which gives a backslash and the letter n, not a line
        // feed.
        if (++i == text.size())
            return std::nullopt;
        switch (text[i].unicode()) {
        case u'\\':
            out += u'\\';
            break;
        case u't':
            out += u'\t';
            break;
        case u'n':
            out += u'\n';
            break;
        case u'r':
            out += u'\r';
            break;
        default:
            return std::nullopt;
        }
    }
    return out;
}

// The flush is part of the test because a short write may show only when the buffer is emptied.
// errno is left for the caller, as printed() reads it.
bool writeAll(std::FILE* stream, const QByteArray& bytes)
{
    return std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream) ==
               static_cast<size_t>(bytes.size()) &&
           std::fflush(stream) == 0;
}

void reportError(const TOperateXML& document)
{
    writeAll(stderr, (document.ErrorText() + u'\n').toUtf8());
}

TToolCommandLine commandLine()
{
    TToolCommandLine line(
        QStringLiteral("quelt-dump"),
        {QStringLiteral("FILE"), QStringLiteral("FILE --get KEY"),
         QStringLiteral("FILE --set KEY=VALUE [--set KEY=VALUE ...] --save OUT"),
         QStringLiteral("FILE --pdf OUT.pdf")},
        QStringLiteral("不带选项时，按文档顺序每个字段记录输出一行：\n"
                       "KEY<TAB>EXTRA<TAB>VALUE<TAB>MAXLENGTH，UTF-8 编码，\\\\、\\t、\\n、\\r "
                       "转义。"),
        QStringLiteral("OUT 为“-”时写到标准输出；管道和字符设备直接写入，不会被替换。\n"
                       "OUT 不能是 FILE 本身；已有的 OUT 只在它是申报文件（--save）或 PDF 文件"
                       "（--pdf）时才被替换。\n"
                       "退出状态：0 完成，1 FILE 未能加载，2 OUT 未能保存或写出，"
                       "64 参数错误，74 输出无法写出。"));
    // The option names given here are the strings by which parse() looks the values up.
    line.AddOption(QCommandLineOption(
        QStringLiteral("get"),
        QStringLiteral("输出第一个键匹配的记录的 VALUE<TAB>MAXLENGTH\n"
                       "（字母 A 到 Z 不分大小写）；文件中没有这个键时退出码为 64"),
        QStringLiteral("KEY")));
    line.AddOption(QCommandLineOption(
        QStringLiteral("set"),
        QStringLiteral("设置键 K 的值（以第一个“=”分开；V 须是 UTF-8，使用同样的转义）；\n"
                       "文件中须有键为 K 的记录。各项依次生效，然后 --save OUT\n"
                       "把文档写入 OUT"),
        QStringLiteral("K=V")));
    line.AddOption(QCommandLineOption(QStringLiteral("save"), QStringLiteral("把文档写入 OUT"),
                                      QStringLiteral("OUT")));
    line.AddOption(
        QCommandLineOption(QStringLiteral("pdf"),
                           QStringLiteral("把申报信息按纸质表格（A4）写入 PDF 文件 OUT；\n"
                                          "页脚写明 FILE 及其修改时间"),
                           QStringLiteral("OUT")));
    return line;
}

// Returns the exit code so that a caller can report and stop in one statement.
int usage(const TToolCommandLine& line, const QString& why)
{
    writeAll(stderr, line.UsageMessage(why).toUtf8());
    return ExitUsage;
}

// An existing file --save may replace: a field-record document.
bool isDocument(const QByteArray& path)
{
    // The test is a full load, so a file that merely looks similar but does not load is not
    // replaced.
    TOperateXML document;
    return document.LoadFromFile(QFile::decodeName(path));
}

bool isPdf(const QByteArray& path)
{
    // A PDF is known by its first five bytes; the rest is not looked at.
    return FileHead(path, 5) == "%PDF-";
}

// Standard output: a report cut short says so.
int printed(bool whole)
{
    if (whole)
        return ExitOk;
    // Saved before the message is built, since those calls may change errno. For the same reason
    // nothing should come between writeAll and this function.
    const int error = errno;
    writeAll(stderr, QStringLiteral("quelt-dump: 输出未能完整写到标准输出（%1）。\n")
                         .arg(SystemReasonText(error))
                         .toUtf8());
    return ExitOutput;
}

// Fills options or gives the exit code to stop with.
std::optional<int> parse(TToolCommandLine& line, int argc, char** argv, Options* options)
{
    // Help and version are answered before FILE is asked for, so they work without one.
    if (!line.Parse(argc, argv))
        return usage(line, line.Error());
    if (line.HelpAsked())
        return printed(writeAll(stdout, line.HelpText().toUtf8()));
    if (line.VersionAsked())
        return printed(writeAll(stdout, line.VersionText().toUtf8()));

    const QStringList files = line.Positional();
    if (files.isEmpty())
        return usage(line, QStringLiteral("缺少 FILE"));
    if (files.size() > 1)
        return usage(line, QStringLiteral("只能给出一个 FILE"));
    options->file = files.first();

    // These options take a single value, of which only the first would be used; --set is left out
    // because it may be repeated.
    for (const char* once : {"get", "save", "pdf"}) {
        const QString name = QString::fromLatin1(once);
        if (line.Values(name).size() > 1)
            return usage(line, QStringLiteral("--%1 只能给出一次").arg(name));
    }
    if (line.IsSet(QStringLiteral("get")))
        options->getKey = line.Values(QStringLiteral("get")).first();
    const QStringList sets = line.Values(QStringLiteral("set"));
    const std::vector<QByteArray> rawSets = line.RawValues(QStringLiteral("set"));
    // The decoded and the raw values run in parallel, so index i must mean the same argument in
    // both lists.
    for (qsizetype i = 0; i < sets.size(); ++i) {
        const QString& text = sets[i];
        // Only the first equals sign splits: A=B=C sets key A to "B=C".
        const qsizetype split = text.indexOf(u'=');
        if (split < 0)
            return usage(line, QStringLiteral("--set 之后须是 KEY=VALUE"));
        // Checked on the raw bytes, because decoding has already replaced invalid ones and the
        // text no longer shows them.
        if (!IsUtf8(rawSets[size_t(i)]))
            return usage(line, QStringLiteral("--set %1 不是有效的 UTF-8 文本，未写入任何文件")
                                   .arg(text.first(split) + QStringLiteral("=…")));
        const std::optional<QString> value = unescape(text.sliced(split + 1));
        if (!value)
            return usage(line, QStringLiteral("VALUE 中的反斜杠只能用于 \\\\、\\t、\\n 或 \\r"));
        // Only the value is unescaped; the key is taken as written. The order of the list is the
        // order in which the values are set.
        options->sets.append({text.first(split), *value});
    }
    const bool save = line.IsSet(QStringLiteral("save"));
    const bool pdf = line.IsSet(QStringLiteral("pdf"));
    // The three modes exclude each other: --get prints one record, --set and --save write a
    // document, --pdf writes the form. With none of them the records are listed.
    if (options->getKey && (save || !options->sets.isEmpty()))
        return usage(line, QStringLiteral("--get 不能与 --set 或 --save 同用"));
    if (pdf && (options->getKey || save || !options->sets.isEmpty()))
        return usage(line, QStringLiteral("--pdf 不能与 --get、--set 或 --save 同用"));
    // Without --save the changed values would be dropped when the program ends.
    if (!options->sets.isEmpty() && !save)
        return usage(line, QStringLiteral("--set 须与 --save OUT 同用"));

    options->fileBytes = line.RawPositional().front();
    if (save)
        options->saveName = line.Values(QStringLiteral("save")).first();
    if (pdf)
        options->pdfName = line.Values(QStringLiteral("pdf")).first();
    return std::nullopt;
}

// One line per record in document order. Since escape() removes tabs and line ends from the texts,
// a line has exactly three tabs and can be split on them.
QByteArray recordLines(const TXMLRecords& records)
{
    QString out;
    for (qsizetype i = 0; i < records.Count(); ++i) {
        const TXMLRecord& r = records.Items(i);
        out += escape(r.Key) + u'\t' + escape(r.Extra) + u'\t' + escape(r.Value) + u'\t' +
               QString::number(r.MaxLength) + u'\n';
    }
    return out.toUtf8();
}

// Writes what an output gets; a message and the exit code when it could not be written.
int writeOutput(const TToolOutput& output, const QByteArray& bytes, const QString& what)
{
    QString error;
    if (WriteOutput(output, bytes, &error))
        return ExitOk;
    writeAll(stderr, QStringLiteral("quelt-dump: %1“%2”未能写入（%3）。\n")
                         .arg(what, output.Name, error)
                         .toUtf8());
    return ExitSaveFailed;
}

// The paper form of a saved file, stamped with the file's name and modification time.
int writePdf(const TOperateXML& document, const Options& options, char* program)
{
    // Fonts and painting need a GUI application, never a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt sees only the program name, so it cannot take the tool's own options for its own.
    // QGuiApplication keeps references to both variables, so they are declared before it and
    // outlive it.
    int qtArgc = 1;
    char* qtArgv[] = {program, nullptr};
    QGuiApplication application(qtArgc, qtArgv);
    // The name as given on the command line, and the file's modification time as it stands at this
    // moment.
    const TPaperStamp stamp{options.file, QFileInfo(options.file).lastModified()};
    // The form is drawn into memory first, so a failure while drawing leaves the output untouched.
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    QString reason;
    if (!WritePaperFormPdf(pdf, TApplication::FromDocument(document), stamp, &reason)) {
        writeAll(stderr, QStringLiteral("quelt-dump: PDF 文件“%1”未能写入（%2）。\n")
                             .arg(options.pdf->Name, reason)
                             .toUtf8());
        return ExitSaveFailed;
    }
    return writeOutput(*options.pdf, pdf.data(), QStringLiteral("PDF 文件"));
}

// The document as saved: into the file itself, or, for a pipe or a device, into a file
// aside whose bytes are then written there.
int saveDocument(TOperateXML& document, const TToolOutput& output)
{
    // For files the document does its own saving and keeps its own reason, which reportError()
    // prints.
    if (output.Type == TToolOutput::NewFile || output.Type == TToolOutput::ExistingFile) {
        if (document.SaveToFile(QFile::decodeName(output.Path)))
            return ExitOk;
        reportError(document);
        return ExitSaveFailed;
    }
    // Removed with its content when the function returns, so the bytes must be read before that.
    QTemporaryDir aside;
    const QString made = aside.filePath(QStringLiteral("saved.xml"));
    // The folder is tested first; SaveToFile is not tried when there is none.
    if (!aside.isValid() || !document.SaveToFile(made)) {
        // Two causes with different sources for the reason: the document explains a failed save,
        // the temporary folder its own failure.
        if (aside.isValid())
            reportError(document);
        else
            writeAll(stderr, QStringLiteral("quelt-dump: “%1”未写入（无法建立临时文件夹：%2）。\n")
                                 .arg(output.Name, SystemReasonOf(aside.errorString()))
                                 .toUtf8());
        return ExitSaveFailed;
    }
    QFile saved(made);
    if (!saved.open(QIODevice::ReadOnly)) {
        writeAll(stderr, QStringLiteral("quelt-dump: “%1”未写入（%2）。\n")
                             .arg(output.Name, FileErrorReason(saved, errno))
                             .toUtf8());
        return ExitSaveFailed;
    }
    // The bytes go to the pipe or device only after the whole document has been saved aside, so a
    // failed save sends nothing there.
    return writeOutput(output, saved.readAll(), QStringLiteral("文件"));
}

} // namespace

// Runs in a fixed order: the arguments are parsed, FILE is loaded, the named outputs are
// inspected, and only then is one of the modes carried out. A wrong argument, an unreadable FILE
// or a refused output therefore stops the run before anything is written to an output. The mode
// branches each return, and the listing at the end is what remains when none applies.
int main(int argc, char** argv)
{
    SilenceQtMessages();
    TToolCommandLine line = commandLine();
    Options options;
    if (const std::optional<int> stop = parse(line, argc, argv, &options))
        return *stop;

    TOperateXML document;
    if (!document.LoadFromFile(options.file)) {
        reportError(document);
        return ExitLoadFailed;
    }

    // An output never replaces FILE, nor a file of another kind.
    const auto output = [&](const std::optional<QString>& name, const auto& ownKind,
                            const QString& kind,
                            std::optional<TToolOutput>* target) -> std::optional<int> {
        // Nullopt means go on, both for an option not given and for an accepted output; a number
        // is the exit code to stop with.
        if (!name)
            return std::nullopt;
        QString why;
        bool wrongArgument = false;
        *target = InspectOutput(*name, {options.fileBytes}, ownKind, kind, &why, &wrongArgument);
        if (*target)
            return std::nullopt;
        // InspectOutput tells a wrong argument apart from an output that cannot be used, and the
        // exit code follows it: 64 or 2.
        if (wrongArgument) {
            writeAll(stderr,
                     QStringLiteral("quelt-dump: %1，未写入任何文件。\n").arg(why).toUtf8());
            return ExitUsage;
        }
        writeAll(stderr, QStringLiteral("quelt-dump: %1，未写入。\n").arg(why).toUtf8());
        return ExitSaveFailed;
    };
    // At most one of the two inspections has a name to look at, since parse() refuses --pdf
    // together with --save.
    if (const std::optional<int> stop =
            output(options.saveName, isDocument, QStringLiteral("申报文件"), &options.save))
        return *stop;
    if (const std::optional<int> stop =
            output(options.pdfName, isPdf, QStringLiteral("PDF 文件"), &options.pdf))
        return *stop;

    if (options.getKey) {
        // A missing key is reported as a usage error, so that it cannot be mistaken for a record
        // with an empty value.
        if (!document.HasKey(*options.getKey))
            return usage(
                line,
                QStringLiteral("文件 %1 中没有键为“%2”的记录").arg(options.file, *options.getKey));
        // The key and the extra text are left out; value and maximum length are separated by a
        // tab, with the value escaped as in the full listing.
        const QString text = escape(document.GetValue(*options.getKey)) + u'\t' +
                             QString::number(document.GetMaxLength(*options.getKey)) + u'\n';
        return printed(writeAll(stdout, text.toUtf8()));
    }

    // A PDF is no text for a terminal.
    if (options.pdf && options.pdf->Type == TToolOutput::StandardOutput &&
        ::isatty(STDOUT_FILENO) == 1) {
        // Tested before the form is drawn. Standard output sent to a file or a pipe passes.
        writeAll(stderr, QStringLiteral("quelt-dump: --pdf - 会把 PDF 写到终端；请重定向到文件"
                                        "或管道。未写入任何文件。\n")
                             .toUtf8());
        return ExitUsage;
    }
    if (options.pdf)
        return writePdf(document, options, argv[0]);

    if (options.save) {
        // A value for a key the file lacks would go nowhere; nothing is written then.
        for (const auto& [key, value] : std::as_const(options.sets)) {
            // All keys are looked up in a loop of their own before the first value is set, so one
            // wrong key among several stops the run with the document unchanged.
            if (!document.HasKey(key))
                return usage(line, QStringLiteral("文件 %1 中没有键为“%2”的记录，%3 未写入")
                                       .arg(options.file, key, options.save->Name));
        }
        for (const auto& [key, value] : std::as_const(options.sets))
            document.SetValue(key, value);
        // With --save and no --set the loaded document is written out with its values unchanged.
        return saveDocument(document, *options.save);
    }

    return printed(writeAll(stdout, recordLines(document.Records())));
}
