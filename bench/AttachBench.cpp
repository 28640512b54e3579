// Saving an application with three large attachments, against copying the same files with
// cp (the floor).
//
// The project side is the real save flow: a TfrmQuelt on the offscreen platform, its form
// filled so the check passes, three files chosen on three attachment rows, and SaveInfo()
// with the save dialog answered by a scripted backend. It copies the files into the save
// folder and writes the application file and the saved-file list.
//
// The page cache cannot be dropped from here, so it is made the same for both: the
// sources are written once and stay cached; before every timed run the previous run's
// copies are deleted and everything is flushed (sync), untimed; runs alternate between the
// two, each going first in every other pair, and medians are taken. The files lie beside
// the build (on the disk /work is on), not in /tmp, which may be memory.
//
//   attach-bench [SIZE_MB [RUNS]]     defaults: 300 MB per file, 5 runs each
#include "BenchSupport.h"
#include "FilledForm.h"

#include "ScriptedDialogs.h"
#include "fonts/Fonts.h"
#include "mainform/UnitMain.h"
#include "platform/Buttons.h"
#include "platform/Combos.h"
#include "platform/DateTimePicker.h"
#include "platform/FlatEdit.h"
#include "platform/Memos.h"
#include "platform/Panels.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include <sys/vfs.h>
#include <unistd.h>

namespace {

constexpr long kTmpfsMagic = 0x01021994;

const char* const kNames[] = {"a.bin", "b.bin", "c.bin"};

// A file of pseudo-random bytes (nothing a file system could store sparsely or compress).
bool writeSource(const QString& path, qint64 bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray block(4 << 20, Qt::Uninitialized);
    std::uint64_t state = 0x9E3779B97F4A7C15ull ^ std::uint64_t(qHash(path));
    for (qint64 done = 0; done < bytes;) {
        auto* words = reinterpret_cast<std::uint64_t*>(block.data());
        for (qsizetype i = 0; i < block.size() / 8; ++i) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            words[i] = state;
        }
        const qint64 n = qMin<qint64>(block.size(), bytes - done);
        if (file.write(block.constData(), n) != n)
            return false;
        done += n;
    }
    return file.flush();
}

void syncAll()
{
    ::sync();
}

bool sameSizes(const QString& folder, const QStringList& sources)
{
    for (const QString& source : sources) {
        const QFileInfo copy(QDir(folder).filePath(QFileInfo(source).fileName()));
        if (!copy.exists() || copy.size() != QFileInfo(source).size())
            return false;
    }
    return true;
}

class Project
{
public:
    Project(const QString& appFolder, const QStringList& sources)
        : FAppFolder(appFolder), FSources(sources)
    {
        TfrmQuelt::SetApplicationFolder(appFolder);
        FForm = std::make_unique<TfrmQuelt>();
        FForm->show();
        QCoreApplication::processEvents();
        FillCompleteForm(*FForm);
        attach();
    }

    ~Project()
    {
        FForm.reset();
        TfrmQuelt::SetApplicationFolder(QString());
    }

    // The save folder: the chosen name without its extension.
    QString saveFolder() const { return QDir(FAppFolder).filePath(QStringLiteral("bench")); }

    // Seconds for one save, or a negative number when it did not succeed.
    double save()
    {
        FDialogs.messages.clear();
        FDialogs.saveFiles.push_back(QDir(FAppFolder).filePath(QStringLiteral("bench.xml")));
        QElapsedTimer timer;
        timer.start();
        FForm->SaveInfo();
        const double seconds = timer.nsecsElapsed() / 1e9;
        const bool saved =
            FDialogs.messages.size() == 1 && FDialogs.messages[0].text.startsWith(u"保存成功");
        if (!saved) {
            for (const auto& m : FDialogs.messages)
                std::fprintf(stderr, "save said: %s\n", qPrintable(m.text));
            return -1;
        }
        return sameSizes(saveFolder(), FSources) ? seconds : -1;
    }

private:
    // One file on the first row, one on each of two added rows.
    void attach()
    {
        TfrmQuelt& f = *FForm;
        FDialogs.openFiles.push_back(FSources[0]);
        f.btnLlClick(f.btnLl);
        for (int row = 1; row < FSources.size(); ++row) {
            f.AddAttachRow(QString());
            auto* button = f.FlatPanel1->findChild<TdxButton*>(
                QStringLiteral("btnLl") + QString::number(row), Qt::FindDirectChildrenOnly);
            if (!button)
                return;
            FDialogs.openFiles.push_back(FSources[row]);
            f.btnLlClick(button);
        }
    }

    QString FAppFolder;
    QStringList FSources;
    ScriptedDialogs FDialogs;
    std::unique_ptr<TfrmQuelt> FForm;
};

// Seconds for cp to copy the sources into folder, or a negative number on failure.
double copyWithCp(const QStringList& sources, const QString& folder)
{
    QProcess cp;
    QElapsedTimer timer;
    timer.start();
    cp.start(QStringLiteral("cp"), QStringList(sources) << folder + u'/');
    const bool done =
        cp.waitForFinished(-1) && cp.exitStatus() == QProcess::NormalExit && cp.exitCode() == 0;
    const double seconds = timer.nsecsElapsed() / 1e9;
    return done && sameSizes(folder, sources) ? seconds : -1;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    installChineseFontSubstitutions();
    const qint64 sizeMiB = argc > 1 ? std::atoll(argv[1]) : 300;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;

    QTemporaryDir work(QDir::currentPath() + QStringLiteral("/attach-bench-XXXXXX"));
    if (!work.isValid()) {
        std::fprintf(stderr, "cannot create a work folder in %s\n",
                     qPrintable(QDir::currentPath()));
        return 1;
    }
    struct statfs fs;
    if (statfs(QFile::encodeName(work.path()).constData(), &fs) == 0 && fs.f_type == kTmpfsMagic)
        std::fprintf(stderr, "warning: %s is in memory (tmpfs); copies will not touch a disk\n",
                     qPrintable(work.path()));

    const QDir root(work.path());
    for (const char* folder : {"sources", "app", "cp"})
        root.mkpath(QLatin1String(folder));
    QStringList sources;
    for (const char* name : kNames) {
        sources << root.filePath(QStringLiteral("sources/") + QLatin1String(name));
        if (!writeSource(sources.back(), sizeMiB << 20)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(sources.back()));
            return 1;
        }
    }
    if (!QFile::copy(QStringLiteral(QUELT_TEMPLATE),
                     root.filePath(QStringLiteral("app/Quelt.xml")))) {
        std::fprintf(stderr, "cannot copy the template %s\n", QUELT_TEMPLATE);
        return 1;
    }
    std::printf("%d files of %lld MiB in %s\n", int(sources.size()),
                static_cast<long long>(sizeMiB), qPrintable(work.path()));

    Project project(root.filePath(QStringLiteral("app")), sources);
    const QString cpFolder = root.filePath(QStringLiteral("cp"));
    const auto clear = [&] {
        QDir(project.saveFolder()).removeRecursively();
        QDir(cpFolder).removeRecursively();
        root.mkpath(QStringLiteral("cp"));
        syncAll();
    };

    std::vector<double> tProject, tFloor;
    // One untimed round of each first, so both meet the same warm program and cache.
    for (int i = -1; i < runs; ++i) {
        double p = 0, f = 0;
        const bool projectFirst = i % 2 == 0;
        for (int half = 0; half < 2; ++half) {
            clear();
            if ((half == 0) == projectFirst)
                p = project.save();
            else
                f = copyWithCp(sources, cpFolder);
        }
        if (p < 0 || f < 0) {
            std::fprintf(stderr, "%s failed\n", p < 0 ? "the save" : "cp");
            return 1;
        }
        if (i < 0)
            continue;
        std::printf("run %d: save %.3f s, cp %.3f s\n", i + 1, p, f);
        std::fflush(stdout);
        tProject.push_back(p);
        tFloor.push_back(f);
    }
    clear();
    const double p = bench::median(tProject);
    const double f = bench::median(tFloor);
    bench::printResult("attachments: save with 3 x " + std::to_string(sizeMiB) + " MiB",
                       bench::formatSeconds(p), bench::formatSeconds(f), p / f);
    return 0;
}
