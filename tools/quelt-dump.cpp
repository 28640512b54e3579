// quelt-dump: the command-line view of a field-record file.

#include "application/Application.h"
#include "document/UnitXML.h"
#include "print/PaperForm.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QList>
#include <QString>

#include <cstdio>
#include <optional>
#include <utility>

namespace {

// Scripts see these values, and HelpText lists them, so the two must change together.
// ExitSaveFailed covers the PDF as well as --save, while ExitOutput is for stdout alone.
enum ExitCode {
    ExitOk = 0,
    ExitLoadFailed = 1,
    ExitSaveFailed = 2,
    ExitUsage = 64,
    ExitOutput = 74
};

const char UsageText[] = "用法：quelt-dump FILE\n"
                         "      quelt-dump FILE --get KEY\n"
                         "      quelt-dump FILE --set KEY=VALUE [--set KEY=VALUE ...] --save OUT\n"
                         "      quelt-dump FILE --pdf OUT.pdf\n";

const char HelpText[] =
    "\n"
    "不带选项时，按文档顺序每个字段记录输出一行：\n"
    "KEY<TAB>EXTRA<TAB>VALUE<TAB>MAXLENGTH，UTF-8 编码，\\\\、\\t、\\n、\\r 转义。\n"
    "--get KEY   输出第一个键匹配的记录的 VALUE<TAB>MAXLENGTH（字母 A 到 Z 不分大小写）。\n"
    "--set K=V   设置键 K 的值（以第一个“=”分开；V 使用同样的转义）；文件中须有键为 K\n"
    "            的记录。各项依次生效，然后 --save OUT 把文档写入 OUT。\n"
    "--pdf OUT   把申报信息按纸质表格（A4）写入 PDF 文件 OUT；页脚写明 FILE 及其修改时间。\n"
    "退出状态：0 完成，1 FILE 未能加载，2 OUT 未能保存或写出，64 参数错误，74 输出无法写出。\n";

// At most one of getKey, pdfFile and saveFile is set once parse() has accepted the command line,
// and sets is filled only together with saveFile. With none of them set, main() prints all
// records. An optional tells an option that was not given from one given with empty text.
struct Options
{
    QString file;
    std::optional<QString> getKey;
    QList<std::pair<QString, QString>> sets;
    std::optional<QString> saveFile;
    std::optional<QString> pdfFile;
};

// Keeps a record on one line and its tabs usable as column separators. The backslash is escaped
// too, or a literal backslash followed by t could not be told from a tab when read back.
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
        // Steps onto the character after the backslash; a backslash at the very end of the text
        // has none and is refused.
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

bool writeAll(std::FILE* stream, const QByteArray& bytes)
{
    // The flush is part of the result: stdio buffers the bytes, so a full disk or closed pipe may
    // show up only here. Empty input writes 0 of 0 bytes and succeeds.
    return std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream) ==
               static_cast<size_t>(bytes.size()) &&
           std::fflush(stream) == 0;
}

// Returns the exit code so that callers can report and stop in one statement; parse() turns it
// into its optional result.
int usage(const char* why)
{
    std::fprintf(stderr, "quelt-dump：%s\n%s", why, UsageText);
    return ExitUsage;
}

void reportError(const TOperateXML& document)
{
    writeAll(stderr, (document.ErrorText() + u'\n').toUtf8());
}

// Fills options or gives the exit code to stop with.
std::optional<int> parse(int argc, char** argv, Options* options)
{
    bool filesOnly = false;
    bool haveFile = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        // Takes the following argument whatever it looks like and moves i past it, so "--get
        // --save" asks for the key "--save". Null means the command line ended.
        const auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        // A lone "-" counts as a file name, and after "--" so does everything else, which allows
        // names that begin with a dash.
        if (filesOnly || arg == "-" || !arg.startsWith('-')) {
            if (haveFile)
                return usage("只能给出一个 FILE");
            options->file = QFile::decodeName(arg);
            haveFile = true;
        } else if (arg == "--") {
            filesOnly = true;
        } else if (arg == "--help" || arg == "-h") {
            // Help ends parsing at once: later arguments are not looked at, and a missing FILE is
            // no error.
            std::fputs(UsageText, stdout);
            std::fputs(HelpText, stdout);
            return std::fflush(stdout) == 0 ? ExitOk : ExitOutput;
        } else if (arg == "--get") {
            const char* key = next();
            if (!key)
                return usage("--get 之后缺少 KEY");
            if (options->getKey)
                return usage("--get 只能给出一次");
            options->getKey = QString::fromLocal8Bit(key);
        } else if (arg == "--set") {
            const char* pair = next();
            if (!pair)
                return usage("--set 之后须是 KEY=VALUE");
            const QString text = QString::fromLocal8Bit(pair);
            // The first "=" splits, so "K=a=b" sets K to "a=b". A key therefore cannot contain
            // "=", while a value can, and "K=" gives an empty value.
            const qsizetype split = text.indexOf(u'=');
            if (split < 0)
                return usage("--set 之后须是 KEY=VALUE");
            // Only the value is unescaped, and only after the split; the key is taken literally.
            const std::optional<QString> value = unescape(text.sliced(split + 1));
            if (!value)
                return usage("VALUE 中的反斜杠只能用于 \\\\、\\t、\\n 或 \\r");
            options->sets.append({text.first(split), *value});
        } else if (arg == "--save") {
            const char* out = next();
            if (!out)
                return usage("--save 之后缺少 OUT");
            if (options->saveFile)
                return usage("--save 只能给出一次");
            options->saveFile = QFile::decodeName(out);
        } else if (arg == "--pdf") {
            const char* out = next();
            if (!out)
                return usage("--pdf 之后缺少 OUT.pdf");
            if (options->pdfFile)
                return usage("--pdf 只能给出一次");
            options->pdfFile = QFile::decodeName(out);
        } else {
            // The joined text is a temporary that lives until the end of this full expression,
            // long enough for usage() to print it.
            return usage(("未知的选项 " + arg).constData());
        }
    }
    if (!haveFile)
        return usage("缺少 FILE");
    // Combinations are tested after the loop so that the order of options on the command line does
    // not matter.
    if (options->getKey && (options->saveFile || !options->sets.isEmpty()))
        return usage("--get 不能与 --set 或 --save 同用");
    if (options->pdfFile && (options->getKey || options->saveFile || !options->sets.isEmpty()))
        return usage("--pdf 不能与 --get、--set 或 --save 同用");
    // The reverse is allowed: --save without --set writes the loaded document to OUT unchanged by
    // any option.
    if (!options->sets.isEmpty() && !options->saveFile)
        return usage("--set 须与 --save OUT 同用");
    return std::nullopt;
}

// Builds the default listing in document order. A key A with an empty extra, the value "x", a
// newline and "y", and a maximum of 10 becomes A, two tabs, x\ny, a tab and 10.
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

// The paper form of a saved file, stamped with the file's name and modification time.
int writePdf(const TOperateXML& document, const Options& options, char* program)
{
    // Fonts and painting need a GUI application, never a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt keeps references to argc and argv, so both must outlive application. They hold the
    // program name alone, which keeps Qt from interpreting the options of this tool.
    int qtArgc = 1;
    char* qtArgv[] = {program, nullptr};
    QGuiApplication application(qtArgc, qtArgv);
    const TPaperStamp stamp{options.file, QFileInfo(options.file).lastModified()};
    QString reason;
    if (!WritePaperFormPdf(*options.pdfFile, TApplication::FromDocument(document), stamp,
                           &reason)) {
        writeAll(stderr, QStringLiteral("PDF 文件“%1”未能写入（%2）。\n")
                             .arg(*options.pdfFile, reason)
                             .toUtf8());
        return ExitSaveFailed;
    }
    return ExitOk;
}

} // namespace

// Parses first, so a bad command line is reported before the file is touched. The document is then
// loaded once, and one branch runs: get, PDF, save or the full listing. A failed load ends each of
// them with ExitLoadFailed before any output is written.
int main(int argc, char** argv)
{
    Options options;
    if (const std::optional<int> stop = parse(argc, argv, &options))
        return *stop;

    TOperateXML document;
    const bool loaded = document.LoadFromFile(options.file);

    if (options.getKey) {
        if (!loaded) {
            reportError(document);
            return ExitLoadFailed;
        }
        const QString line = escape(document.GetValue(*options.getKey)) + u'\t' +
                             QString::number(document.GetMaxLength(*options.getKey)) + u'\n';
        return writeAll(stdout, line.toUtf8()) ? ExitOk : ExitOutput;
    }

    if (options.pdfFile) {
        if (!loaded) {
            reportError(document);
            return ExitLoadFailed;
        }
        return writePdf(document, options, argv[0]);
    }

    if (options.saveFile) {
        if (!loaded) {
            reportError(document);
            return ExitLoadFailed;
        }
        // A value for a key the file lacks would go nowhere; nothing is written then.
        for (const auto& [key, value] : std::as_const(options.sets)) {
            // All keys are checked before the first SetValue, so one unknown key stops the whole
            // run, with ExitUsage rather than a save error.
            if (!document.HasKey(key)) {
                const QString why = QStringLiteral("文件 %1 中没有键为“%2”的记录，%3 未写入")
                                        .arg(options.file, key, *options.saveFile);
                return usage(why.toUtf8().constData());
            }
        }
        // Values are applied in command-line order: "--set A=1 --set A=2" sets 1 first and then 2.
        for (const auto& [key, value] : std::as_const(options.sets))
            document.SetValue(key, value);
        if (!document.SaveToFile(*options.saveFile)) {
            reportError(document);
            return ExitSaveFailed;
        }
        return ExitOk;
    }

    if (!loaded) {
        reportError(document);
        return ExitLoadFailed;
    }
    // Reached only without --get, --pdf and --save.
    return writeAll(stdout, recordLines(document.Records())) ? ExitOk : ExitOutput;
}
