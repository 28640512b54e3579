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

enum ExitCode {
    ExitOk = 0,
    ExitLoadFailed = 1,
    ExitSaveFailed = 2,
    ExitUsage = 64,
    ExitOutput = 74
};

const char UsageText[] = "usage: quelt-dump FILE\n"
                         "       quelt-dump FILE --get KEY\n"
                         "       quelt-dump FILE --set KEY=VALUE [--set KEY=VALUE ...] --save OUT\n"
                         "       quelt-dump FILE --pdf OUT.pdf\n";

const char HelpText[] =
    "\n"
    "Without options, prints one line per field record of FILE, in document order:\n"
    "KEY<TAB>EXTRA<TAB>VALUE<TAB>MAXLENGTH, in UTF-8, with \\\\, \\t, \\n and \\r escaped.\n"
    "--get KEY   prints VALUE<TAB>MAXLENGTH of the first record whose key matches\n"
    "            (letters A to Z in any case).\n"
    "--set K=V   sets the value of K (the first \"=\" splits; V takes the same escapes);\n"
    "            the pairs apply in order, then --save OUT writes the document to OUT.\n"
    "--pdf OUT   writes the application as its paper form (A4) to the PDF file OUT; the\n"
    "            footer names FILE and its modification time.\n"
    "Exit status: 0 done, 1 FILE did not load, 2 OUT was not saved or written,\n"
    "64 wrong arguments, 74 the output could not be written.\n";

struct Options
{
    QString file;
    std::optional<QString> getKey;
    QList<std::pair<QString, QString>> sets;
    std::optional<QString> saveFile;
    std::optional<QString> pdfFile;
};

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
    return std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream) ==
               static_cast<size_t>(bytes.size()) &&
           std::fflush(stream) == 0;
}

int usage(const char* why)
{
    std::fprintf(stderr, "quelt-dump: %s\n%s", why, UsageText);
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
        const auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (filesOnly || arg == "-" || !arg.startsWith('-')) {
            if (haveFile)
                return usage("more than one FILE");
            options->file = QFile::decodeName(arg);
            haveFile = true;
        } else if (arg == "--") {
            filesOnly = true;
        } else if (arg == "--help" || arg == "-h") {
            std::fputs(UsageText, stdout);
            std::fputs(HelpText, stdout);
            return std::fflush(stdout) == 0 ? ExitOk : ExitOutput;
        } else if (arg == "--get") {
            const char* key = next();
            if (!key)
                return usage("--get needs a KEY");
            if (options->getKey)
                return usage("--get given twice");
            options->getKey = QString::fromLocal8Bit(key);
        } else if (arg == "--set") {
            const char* pair = next();
            if (!pair)
                return usage("--set needs KEY=VALUE");
            const QString text = QString::fromLocal8Bit(pair);
            const qsizetype split = text.indexOf(u'=');
            if (split < 0)
                return usage("--set needs KEY=VALUE");
            const std::optional<QString> value = unescape(text.sliced(split + 1));
            if (!value)
                return usage("VALUE has a backslash that is not \\\\, \\t, \\n or \\r");
            options->sets.append({text.first(split), *value});
        } else if (arg == "--save") {
            const char* out = next();
            if (!out)
                return usage("--save needs OUT");
            if (options->saveFile)
                return usage("--save given twice");
            options->saveFile = QFile::decodeName(out);
        } else if (arg == "--pdf") {
            const char* out = next();
            if (!out)
                return usage("--pdf needs OUT.pdf");
            if (options->pdfFile)
                return usage("--pdf given twice");
            options->pdfFile = QFile::decodeName(out);
        } else {
            return usage(("unknown option " + arg).constData());
        }
    }
    if (!haveFile)
        return usage("FILE is missing");
    if (options->getKey && (options->saveFile || !options->sets.isEmpty()))
        return usage("--get does not go with --set or --save");
    if (options->pdfFile && (options->getKey || options->saveFile || !options->sets.isEmpty()))
        return usage("--pdf does not go with --get, --set or --save");
    if (!options->sets.isEmpty() && !options->saveFile)
        return usage("--set needs --save OUT");
    return std::nullopt;
}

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
        for (const auto& [key, value] : std::as_const(options.sets))
            document.SetValue(key, value);
        if (!document.SaveToFile(*options.saveFile)) {
            reportError(document);
            return ExitSaveFailed;
        }
        return ExitOk;
    }

    // A failed load still shows the records built before the fault, the faulty one last.
    const bool written = writeAll(stdout, recordLines(document.Records()));
    if (!loaded) {
        reportError(document);
        return ExitLoadFailed;
    }
    return written ? ExitOk : ExitOutput;
}
