// The office's check of a big batch: 10,000 generated application folders (each with two
// small attachments) checked as quelt-check checks them, against a floor that only reads and
// parses the same files.
//
// The project side is the check itself, in process: finding the applications under the
// folder, checking every one on all cores (document load, values, attachments), the checks
// across the batch and the terminal report. The floor finds the same .xml files with
// std::filesystem, then on the same threads (ParallelFor) reads each whole with QFile,
// decodes it with the document's decoder (xmlfile::decode: QStringDecoder "GBK"), checks it
// is well-formed with the document's own check (libxml2, wellformed::check) and parses it
// with pugixml with the document's flags, as the document's load does. It builds no records
// and checks nothing else.
//
// Both run on a warm page cache (one untimed run each first), alternating, each going first
// in every other pair; medians of RUNS. The same is done for the first 2,500 folders, so
// the growth from 2,500 to 10,000 (linear work: fourfold) can be compared with the floor's.
// The folders are made beside the build, not in /tmp.
//
//   check-bench [FOLDERS [RUNS]]     defaults: 10000 folders, 7 runs each
#include "BenchSupport.h"

#include "check/Batch.h"
#include "check/Received.h"
#include "check/Report.h"
#include "check/Template.h"

#include "document/UnitXML.h"
#include "document/WellFormed.h"
#include "document/XmlEncoding.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <pugixml.hpp>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// The document's own parse flags (UnitXML.cpp).
constexpr unsigned kParseFlags = pugi::parse_default | pugi::parse_declaration |
                                 pugi::parse_comments | pugi::parse_pi | pugi::parse_doctype |
                                 pugi::parse_fragment;

const QString kHanzi =
    QStringLiteral("太湖蓝藻水华预警技术研究江苏省环境科学研究院南京大学河海大学"
                   "东南大学苏州大学污染防治固体废物资源化利用生态修复土壤地下水");

QString name(int i, int length)
{
    QString text;
    for (int k = 0; k < length; ++k)
        text += kHanzi[(i * 7 + k * 13) % kHanzi.size()];
    return text + QString::number(i);
}

// Folder group/NNNNN（unit）/NNNNN（unit）.xml with two attachments; group 0 holds the first
// quarter, so it is the 2,500 batch.
bool makeTree(const QString& root, const QString& templateFile, int count)
{
    TOperateXML document;
    if (!document.LoadFromFile(templateFile)) {
        std::fprintf(stderr, "%s\n", qPrintable(document.ErrorText()));
        return false;
    }
    const std::pair<const char*, const char*> fixed[] = {
        {"kySort1", "01"},
        {"kySort2", "0104"},
        {"Place", "1371"},
        {"itemLevel", "1"},
        {"lawManTel", "025-8456"},
        {"unitPost", "210036"},
        {"devotion", "120.5"},
        {"applyOutlay", "80"},
        {"priPhone", "025-8654"},
        {"priEmail", "a@b.cn"},
        {"fillTime", "2024-03-05"},
        {"selffina", "40.5"},
        {"cellphone", "13900000001"},
        {"schoolrecord", "01"},
        {"attach", "申报书.doc;预算表.xls"},
    };
    for (const auto& [key, value] : fixed)
        document.SetValue(QString::fromLatin1(key), QString::fromUtf8(value));
    for (int i = 0; i < count; ++i) {
        const QString unit = name(i, 8);
        const QString folder = QStringLiteral("%1/group%2/%3（%4）")
                                   .arg(root)
                                   .arg(i * 4 / count)
                                   .arg(i, 5, 10, QChar(u'0'))
                                   .arg(unit);
        if (!QDir().mkpath(folder))
            return false;
        for (const char* key : {"kyName", "lawMan", "unitAdd", "kyPrincipal", "chargeDept",
                                "priMantitle", "priHeadship", "referFruit"})
            document.SetValue(QString::fromLatin1(key), name(i + int(key[2]), 6));
        document.SetValue(QStringLiteral("declareDept"), unit);
        document.SetValue(QStringLiteral("itemInvContent"),
                          name(i, 200) + QStringLiteral("\r\n") + name(i, 100));
        const QString file = folder + u'/' + folder.section(u'/', -1) + QStringLiteral(".xml");
        if (!document.SaveToFile(file)) {
            std::fprintf(stderr, "%s\n", qPrintable(document.ErrorText()));
            return false;
        }
        for (const char* attachment : {"申报书.doc", "预算表.xls"}) {
            QFile out(folder + u'/' + QString::fromUtf8(attachment));
            if (!out.open(QIODevice::WriteOnly) || out.write(QByteArray(2048, 'x')) != 2048)
                return false;
        }
    }
    return true;
}

struct Outcome
{
    size_t files = 0;
    size_t passed = 0;
};

Outcome project(const QString& root, const TCheckSettings& settings)
{
    TReceived received;
    const std::vector<TChecked> results =
        FindAndCheck({QFile::encodeName(root)}, {root}, settings, &received);
    const QByteArray report = ReportBytes(received, results, settings.Jobs);
    Outcome outcome;
    outcome.files = results.size();
    for (const TChecked& result : results)
        outcome.passed += result.IsApplication && result.Findings.empty() ? 1 : 0;
    return report.isEmpty() ? Outcome() : outcome;
}

Outcome floorRun(const QString& root, int jobs)
{
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root.toStdString()))
        if (entry.is_regular_file() && entry.path().extension() == ".xml")
            files.push_back(entry.path().string());
    std::atomic<size_t> parsed{0};
    ParallelFor(files.size(), jobs, [&](size_t i) {
        QFile file(QFile::decodeName(files[i].c_str()));
        if (!file.open(QIODevice::ReadOnly))
            return;
        const xmlfile::Decoded decoded = xmlfile::decode(file.readAll());
        const QByteArray utf8 = decoded.text.toUtf8();
        if (!wellformed::check(utf8).error.isEmpty())
            return;
        pugi::xml_document dom;
        if (dom.load_buffer(utf8.constData(), size_t(utf8.size()), kParseFlags,
                            pugi::encoding_utf8))
            ++parsed;
    });
    return {files.size(), parsed};
}

struct Timing
{
    double project = 0;
    double floor = 0;
    double projectWalk = 0; // finding the files alone, each side its own way
    double floorWalk = 0;
};

Timing measure(const QString& root, const TCheckSettings& settings, int runs, size_t expected)
{
    std::vector<double> p;
    std::vector<double> f;
    std::vector<double> pw;
    std::vector<double> fw;
    const auto seconds = [](const QElapsedTimer& clock) {
        return double(clock.nsecsElapsed()) * 1e-9;
    };
    const auto time = [&](bool isProject) {
        QElapsedTimer clock;
        clock.start();
        const Outcome outcome = isProject ? project(root, settings) : floorRun(root, settings.Jobs);
        (isProject ? p : f).push_back(seconds(clock));
        const size_t done = isProject ? outcome.passed : outcome.files;
        if (done != expected || (!isProject && outcome.passed != expected))
            throw std::runtime_error(std::string(isProject ? "check" : "floor") + ": " +
                                     std::to_string(done) + " of " + std::to_string(expected) +
                                     " applications");
        clock.start();
        if (isProject) {
            TReceived received;
            FindReceived({QFile::encodeName(root)}, {root}, &received);
            pw.push_back(seconds(clock));
        } else {
            size_t found = 0;
            for (const auto& entry :
                 std::filesystem::recursive_directory_iterator(root.toStdString()))
                found += entry.is_regular_file() && entry.path().extension() == ".xml";
            fw.push_back(seconds(clock));
            if (found != expected)
                throw std::runtime_error("walk: " + std::to_string(found) + " files");
        }
    };
    time(true); // warm the cache and the converters, untimed
    time(false);
    p.clear();
    f.clear();
    pw.clear();
    fw.clear();
    for (int i = 0; i < runs; ++i) {
        const bool projectFirst = i % 2 == 0;
        time(projectFirst);
        time(!projectFirst);
    }
    return {bench::median(p), bench::median(f), bench::median(pw), bench::median(fw)};
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 7;
    if (count < 4 || runs < 1) {
        std::fprintf(stderr, "usage: check-bench [FOLDERS [RUNS]]\n");
        return 64;
    }
    QTemporaryDir work(QDir::currentPath() + QStringLiteral("/check-bench-XXXXXX"));
    // A folder given third is laid out once and kept, for profiling runs.
    const QString root = argc > 3 ? QString::fromLocal8Bit(argv[3]) : work.path();
    const bool laid = argc > 3 && QDir(root).exists();
    TCheckSettings settings;
    QString error;
    const QString templateFile = QStringLiteral(QUELT_TEMPLATE);
    if (!work.isValid() || !LoadLimits(templateFile, &settings.Limits, &error) ||
        (!laid && !makeTree(root, templateFile, count))) {
        std::fprintf(stderr, "cannot lay out the applications: %s\n", qPrintable(error));
        return 1;
    }
    settings.Today = QDate::currentDate();
    settings.KeepValues = false; // as quelt-check without a table to write
    settings.Jobs = int(std::max(1u, std::thread::hardware_concurrency()));

    Timing small;
    Timing big;
    try {
        // A wrong count ends the run here, so the generated folders are still removed.
        small = measure(root + QStringLiteral("/group0"), settings, runs, size_t(count / 4));
        big = measure(root, settings, runs, size_t(count));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    const std::string threads = " on " + std::to_string(settings.Jobs) + " threads";
    bench::printResult("check " + std::to_string(count / 4) + " application folders" + threads,
                       bench::formatSeconds(small.project), bench::formatSeconds(small.floor),
                       small.project / small.floor);
    bench::printResult("check " + std::to_string(count) + " application folders" + threads,
                       bench::formatSeconds(big.project), bench::formatSeconds(big.floor),
                       big.project / big.floor);
    // Both find the files on one thread, which the check cannot do faster than the floor:
    // what is left of each is the checking against the reading and parsing.
    const double projectChecking = big.project - big.projectWalk;
    const double floorChecking = big.floor - big.floorWalk;
    bench::printResult("check " + std::to_string(count) + " application folders" + threads +
                           ", the walk left out (walks: " + bench::formatSeconds(big.projectWalk) +
                           " and " + bench::formatSeconds(big.floorWalk) + ")",
                       bench::formatSeconds(projectChecking), bench::formatSeconds(floorChecking),
                       projectChecking / floorChecking);
    const double projectGrowth = big.project / small.project;
    const double floorGrowth = big.floor / small.floor;
    char p[32];
    char f[32];
    std::snprintf(p, sizeof p, "x%.2f", projectGrowth);
    std::snprintf(f, sizeof f, "x%.2f", floorGrowth);
    bench::printResult("check growth " + std::to_string(count / 4) + "->" + std::to_string(count) +
                           " folders",
                       p, f, projectGrowth / floorGrowth);
    return 0;
}
