/*
 * Declares the options the tool accepts and turns a command line into checked settings.
 * CheckCommandLine builds the parser, and ParseOptions looks values up in it by the same names, so
 * a name changed in one must change in the other. The checks run in a fixed order, and the first
 * that fails ends the parse with its reason in error, leaving later mistakes untold.
 */
#include "Options.h"

#include "Received.h"

TToolCommandLine CheckCommandLine()
{
    TToolCommandLine line(
        QStringLiteral("quelt-check"), {QStringLiteral("[选项] 路径...")},
        QStringLiteral(
            "检查收到的课题申报：路径可以是申报文件、文件夹（含子文件夹）或 .zip 压缩包。"),
        QStringLiteral(
            "输出文件不能是要检查的文件，也不能在要检查的文件夹或压缩包之中；已有的输出文件\n"
            "只在它是本程序写的汇总表时才被替换。管道和字符设备直接写入；“-”是标准输出，\n"
            "这时报告写到标准错误。\n"
            "\n"
            "退出码：0 找到了申报且全部通过（可有警告），1 有申报存在问题，2 有路径或条目无法\n"
            "读取、输出无法写入，或没有找到任何申报，64 参数错误。"));
    line.AddOption(QCommandLineOption(QStringLiteral("csv"),
                                      QStringLiteral("汇总表写成 CSV（UTF-8，带 BOM）"),
                                      QStringLiteral("文件.csv")));
    line.AddOption(QCommandLineOption(QStringLiteral("xlsx"),
                                      QStringLiteral("汇总表写成 Excel 工作簿"),
                                      QStringLiteral("文件.xlsx")));
    line.AddOption(QCommandLineOption(QStringLiteral("template"),
                                      QStringLiteral("字节上限所依据的模板（默认：程序旁的\n"
                                                     "Quelt.xml，其次 ../share/quelt/Quelt.xml）"),
                                      QStringLiteral("文件")));
    line.AddOption(QCommandLineOption(QStringLiteral("jobs"),
                                      QStringLiteral("同时检查的线程数（默认：每个处理器核一个）"),
                                      QStringLiteral("N")));
    return line;
}

std::optional<TCheckOptions> ParseOptions(TToolCommandLine& line, int argc, char** argv,
                                          QString* error)
{
    if (!line.Parse(argc, argv)) {
        *error = line.Error();
        return std::nullopt;
    }
    TCheckOptions options;
    options.Help = line.HelpAsked();
    options.Version = line.VersionAsked();
    // Leaves before the checks below, so --help needs no path; Paths is then empty, and the caller
    // has to look at Help and Version first.
    if (options.Help || options.Version)
        return options;

    // Refusing an empty argument here lets an empty string mean "not given" further down: without
    // it an empty --csv would pass for no table asked for.
    for (const char* name : {"csv", "xlsx", "template", "jobs"}) {
        const QString option = QString::fromLatin1(name);
        const QStringList values = line.Values(option);
        if (values.size() > 1) {
            *error = QStringLiteral("选项 --%1 只能给一次").arg(option);
            return std::nullopt;
        }
        if (values.size() == 1 && values.first().isEmpty()) {
            *error = QStringLiteral("选项 --%1 的参数为空").arg(option);
            return std::nullopt;
        }
    }
    const auto value = [&](const char* name) {
        const QStringList values = line.Values(QString::fromLatin1(name));
        return values.isEmpty() ? QString() : values.first();
    };
    options.Csv = value("csv");
    options.Xlsx = value("xlsx");
    options.Template = value("template");
    if (const QString jobs = value("jobs"); !jobs.isEmpty()) {
        bool ok = false;
        options.Jobs = jobs.toInt(&ok);
        // toInt clears ok for text that is no int, overflow included. A given 0 is refused, as 0
        // in Jobs stands for the option being absent.
        if (!ok || options.Jobs < 1 || options.Jobs > 1024) {
            *error = QStringLiteral("--jobs 需要 1 到 1024 之间的整数，而不是 %1").arg(jobs);
            return std::nullopt;
        }
    }
    // Paths and Shown stay in step: the same index in both is the same argument.
    options.Paths = line.RawPositional();
    for (const QByteArray& path : options.Paths)
        options.Shown.push_back(DecodeDiskName(path));
    if (options.Paths.empty()) {
        *error = QStringLiteral("没有给出要检查的路径");
        return std::nullopt;
    }
    return options;
}
