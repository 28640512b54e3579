// The field-record document: LoadFromFile followed by SaveToFile of a generated GB2312
// file, against the floor of what any such program has to do with the same bytes.
//
// The floor reads the file whole with QFile, decodes it from code page 936 with the
// converter the document uses (QStringDecoder "GBK"), checks it is well-formed with the
// document's own conforming check (libxml2, wellformed::check), parses it with pugixml
// (same parse flags), serialises it again (same format flags), encodes the text back to
// code page 936 (QStringEncoder "GBK") and writes it with QSaveFile and WriteWhole, as the
// document does, so both pay the same temporary file, flush to disk and rename. It builds
// no records and writes no value.
//
// Each size runs for both; 10k, 20k and 40k records show how the time grows.
//
//   document-bench [google-benchmark flags]
#include "BenchSupport.h"

#include "base/WholeWrite.h"
#include "document/UnitXML.h"
#include "document/WellFormed.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <pugixml.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace {

const int kSizes[] = {10000, 20000, 40000};
constexpr int kMainSize = 20000;

QTemporaryDir* workFolder()
{
    // Beside the build, on the disk the program's files live on.
    static QTemporaryDir folder(QDir::currentPath() + QStringLiteral("/document-bench-XXXXXX"));
    return &folder;
}

// Characters of GB2312, for values and captions of realistic width.
const QString kHanzi = QStringLiteral(
    "课题申报信息环境保护研究项目单位法定代表人电话地址邮编负责人主管部门职称职务总投入申请经费"
    "电子邮箱填报日期内容提交成果自筹手机学历附件水处理大气污染治理技术监测固体废物资源化利用生态"
    "修复土壤地下水流域综合整治排放标准评估方法示范工程应用推广");
const QString kPunctuation = QStringLiteral("，。；、（）：");

class Random
{
public:
    explicit Random(std::uint32_t seed) : FState(seed) {}
    std::uint32_t next(std::uint32_t bound)
    {
        FState = FState * 1664525u + 1013904223u;
        return (FState >> 8) % bound;
    }

private:
    std::uint32_t FState;
};

QString chineseText(Random& random, int minimum, int maximum)
{
    const int length = minimum + int(random.next(std::uint32_t(maximum - minimum + 1)));
    QString text;
    text.reserve(length);
    for (int i = 0; i < length; ++i) {
        const std::uint32_t pick = random.next(20);
        if (pick == 0)
            text += kPunctuation[random.next(std::uint32_t(kPunctuation.size()))];
        else if (pick == 1)
            text += QChar(u'0' + char16_t(random.next(10)));
        else
            text += kHanzi[random.next(std::uint32_t(kHanzi.size()))];
    }
    return text;
}

// A pretty-printed field-record file in GB2312, laid out as the template is.
QByteArray generate(int records)
{
    Random random(20240u + std::uint32_t(records));
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"GB2312\"?>\n<Application>\n");
    for (int i = 0; i < records; ++i) {
        xml += QStringLiteral("  <Field key=\"field%1\">\n").arg(i);
        xml += QStringLiteral("    <Caption>") + chineseText(random, 2, 8) +
               QStringLiteral("</Caption>\n");
        xml += QStringLiteral("    <Value>") + chineseText(random, 10, 80) +
               QStringLiteral("</Value>\n");
        if (i % 3 == 0)
            xml += QStringLiteral("    <MaxLength/>\n");
        else
            xml += QStringLiteral("    <MaxLength>%1</MaxLength>\n").arg(50 + i % 1950);
        xml += QStringLiteral("  </Field>\n");
    }
    xml += QStringLiteral("</Application>\n");
    QStringEncoder encoder("GBK");
    return encoder.encode(xml);
}

// The input file for a size, generated once.
QString inputFile(int records)
{
    static std::map<int, QString> files;
    auto found = files.find(records);
    if (found != files.end())
        return found->second;
    const QString path = workFolder()->filePath(QStringLiteral("in-%1.xml").arg(records));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(generate(records)) < 0)
        return {};
    file.close();
    files[records] = path;
    return path;
}

QString outputFile(const char* who, int records)
{
    return workFolder()->filePath(
        QStringLiteral("out-%1-%2.xml").arg(QLatin1String(who)).arg(records));
}

class StringWriter : public pugi::xml_writer
{
public:
    void write(const void* data, size_t size) override
    {
        FOut.append(static_cast<const char*>(data), size);
    }
    std::string FOut;
};

// The floor: bytes to text and back with the same converter, pugixml in between, and the
// file written the way the document writes it.
bool floorRoundTrip(const QString& in, const QString& out)
{
    QFile file(in);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    QStringDecoder decoder("GBK", QStringConverter::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return false;
    const QByteArray utf8 = text.toUtf8();
    if (!wellformed::check(utf8).error.isEmpty())
        return false;

    pugi::xml_document dom;
    constexpr unsigned parseFlags = pugi::parse_default | pugi::parse_declaration |
                                    pugi::parse_comments | pugi::parse_pi | pugi::parse_doctype;
    if (!dom.load_buffer(utf8.constData(), size_t(utf8.size()), parseFlags, pugi::encoding_utf8))
        return false;
    StringWriter writer;
    dom.save(writer, "  ", pugi::format_no_declaration | pugi::format_indent, pugi::encoding_utf8);

    QStringEncoder encoder("GBK", QStringConverter::Flag::Stateless);
    const QByteArray encoded = encoder.encode(QString::fromStdString(writer.FOut));
    if (encoder.hasError())
        return false;
    QSaveFile target(out);
    if (!target.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    return WriteWhole(target, encoded) && target.commit();
}

bool projectRoundTrip(const QString& in, const QString& out, qsizetype expectedRecords)
{
    TOperateXML xml;
    return xml.LoadFromFile(in) && xml.Records().Count() == expectedRecords && xml.SaveToFile(out);
}

void BM_DocumentProject(benchmark::State& state)
{
    const int records = int(state.range(0));
    const QString in = inputFile(records);
    const QString out = outputFile("project", records);
    for (auto _ : state) {
        if (!projectRoundTrip(in, out, records)) {
            state.SkipWithError("LoadFromFile or SaveToFile failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * records);
}

void BM_DocumentFloor(benchmark::State& state)
{
    const int records = int(state.range(0));
    const QString in = inputFile(records);
    const QString out = outputFile("floor", records);
    for (auto _ : state) {
        if (!floorRoundTrip(in, out)) {
            state.SkipWithError("floor round trip failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * records);
}

void registerAll()
{
    for (auto* bm : {benchmark::RegisterBenchmark("document/project", BM_DocumentProject),
                     benchmark::RegisterBenchmark("document/floor", BM_DocumentFloor)}) {
        for (int size : kSizes)
            bm->Arg(size);
        bm->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(15)->MinTime(0.2);
        bm->ReportAggregatesOnly(true);
    }
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (!workFolder()->isValid()) {
        std::fprintf(stderr, "cannot create a work folder in %s\n",
                     qPrintable(QDir::currentPath()));
        return 1;
    }
    for (int size : kSizes) {
        if (inputFile(size).isEmpty()) {
            std::fprintf(stderr, "cannot write the input file for %d records\n", size);
            return 1;
        }
    }
    std::printf("input: %d records, %lld bytes of GB2312\n", kMainSize,
                static_cast<long long>(QFile(inputFile(kMainSize)).size()));

    // Both write the same document; different bytes would mean the floor skipped work.
    const QString in = inputFile(kMainSize);
    if (!projectRoundTrip(in, outputFile("project", kMainSize), kMainSize) ||
        !floorRoundTrip(in, outputFile("floor", kMainSize))) {
        std::fprintf(stderr, "a round trip failed\n");
        return 1;
    }
    const bool same =
        readAll(outputFile("project", kMainSize)) == readAll(outputFile("floor", kMainSize));
    std::printf("project and floor write identical files: %s\n", same ? "yes" : "NO");

    registerAll();
    bench::MedianReporter reporter;
    const int status = bench::runInterleaved(argc, argv, reporter);
    if (status != 0)
        return status;

    const auto name = [](const char* who, int size) {
        return std::string("document/") + who + "/" + std::to_string(size);
    };
    for (int size : kSizes) {
        const double project = reporter.seconds(name("project", size));
        const double floor = reporter.seconds(name("floor", size));
        if (project <= 0 || floor <= 0)
            return 1;
        bench::printResult("document load+save " + std::to_string(size / 1000) + "k records",
                           bench::formatSeconds(project), bench::formatSeconds(floor),
                           project / floor);
    }
    // Linear work grows fourfold from 10k to 40k records; a quadratic step sixteenfold.
    const double projectGrowth =
        reporter.seconds(name("project", 40000)) / reporter.seconds(name("project", 10000));
    const double floorGrowth =
        reporter.seconds(name("floor", 40000)) / reporter.seconds(name("floor", 10000));
    char project[32], floor[32];
    std::snprintf(project, sizeof project, "x%.2f", projectGrowth);
    std::snprintf(floor, sizeof floor, "x%.2f", floorGrowth);
    bench::printResult("document growth 10k->40k records", project, floor,
                       projectGrowth / floorGrowth);
    return same ? 0 : 1;
}
