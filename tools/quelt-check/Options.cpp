/*
 * Reads the command line in one pass from left to right and stops at the first fault, leaving its
 * message in error. Options that take a value accept it after "=" or as the next argument. Whether
 * a path exists is not looked at here.
 */
#include "Options.h"

#include "Received.h"

#include <QFile>

// Options.h declares this array extern; without that include a const at namespace scope would be
// local to this file.
const char kUsage[] =
    "用法：quelt-check [选项] 路径...\n"
    "检查收到的课题申报：路径可以是申报文件、文件夹（含子文件夹）或 .zip 压缩包。\n"
    "\n"
    "  --csv 文件.csv      汇总表写成 CSV（UTF-8，带 BOM）\n"
    "  --xlsx 文件.xlsx    汇总表写成 Excel 工作簿\n"
    "  --template 文件     字节上限所依据的模板（默认：程序旁的 Quelt.xml，\n"
    "                      其次 ../share/quelt/Quelt.xml）\n"
    "  --jobs N            同时检查的线程数（默认：每个处理器核一个）\n"
    "  -h, --help          显示本说明\n"
    "\n"
    "退出码：0 全部通过（可有警告），1 有申报存在问题，2 有路径无法读取或输出无法写入，\n"
    "64 参数错误。\n";

namespace {

QString shown(const QByteArray& raw)
{
    return DecodeDiskName(raw);
}

} // namespace

std::optional<TCheckOptions> ParseOptions(const std::vector<QByteArray>& arguments, QString* error)
{
    TCheckOptions options;
    bool optionsEnd = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const QByteArray& argument = arguments[i];
        // The two lists grow together, so Shown[i] is the text of Paths[i]. As this test comes
        // first, a second "--" is taken as a path.
        if (optionsEnd || !argument.startsWith('-') || argument == "-") {
            options.Paths.push_back(argument);
            options.Shown.push_back(shown(argument));
            continue;
        }
        if (argument == "--") {
            optionsEnd = true;
            continue;
        }
        // Parsing goes on, so a later unknown option is still a fault; help only lifts the need
        // for a path.
        if (argument == "-h" || argument == "--help") {
            options.Help = true;
            continue;
        }
        // --name VALUE or --name=VALUE
        QByteArray name = argument;
        std::optional<QByteArray> value;
        // Only the first "=" splits: "--csv=a=b.csv" gives the name "--csv" and the value
        // "a=b.csv".
        if (const qsizetype equals = argument.indexOf('='); equals > 0) {
            name = argument.left(equals);
            value = argument.mid(equals + 1);
        }
        if (name != "--csv" && name != "--xlsx" && name != "--template" && name != "--jobs") {
            *error = QStringLiteral("未知选项 %1").arg(shown(argument));
            return std::nullopt;
        }
        if (!value) {
            if (i + 1 >= arguments.size()) {
                *error = QStringLiteral("选项 %1 缺少参数").arg(shown(name));
                return std::nullopt;
            }
            // Taken whatever it begins with; advancing i keeps the loop from reading it again as a
            // path or option.
            value = arguments[++i];
        }
        if (value->isEmpty()) {
            *error = QStringLiteral("选项 %1 的参数为空").arg(shown(name));
            return std::nullopt;
        }
        const QString text = QFile::decodeName(*value);
        if (name == "--jobs") {
            bool ok = false;
            const int jobs = text.toInt(&ok);
            // 0 is refused although it is the default, where it means one thread per core. A
            // repeated --jobs replaces the earlier number.
            if (!ok || jobs < 1 || jobs > 1024) {
                *error = QStringLiteral("--jobs 需要 1 到 1024 之间的整数，而不是 %1").arg(text);
                return std::nullopt;
            }
            options.Jobs = jobs;
        } else {
            QString& target = name == "--csv"    ? options.Csv
                              : name == "--xlsx" ? options.Xlsx
                                                 : options.Template;
            // Empty means not yet given, which holds because empty values were refused above.
            if (!target.isEmpty()) {
                *error = QStringLiteral("选项 %1 只能给一次").arg(shown(name));
                return std::nullopt;
            }
            target = text;
        }
    }
    if (!options.Help && options.Paths.empty()) {
        *error = QStringLiteral("没有给出要检查的路径");
        return std::nullopt;
    }
    return options;
}
