// The process the fault tests kill or starve: saves a generated application or a
// saved-file list, telling its parent on stdout the moment the write begins.
//
//   fault-child save-document FILE VERSION     loads FILE, gives every record VERSION's
//                                              value and saves it over FILE
//   fault-child write-list FILE COUNT VERSION  writes COUNT paths of VERSION as the list
//   fault-child hold-list-lock FILE            takes the list's lock and keeps it, saying
//                                              "locked" once it has it
//   fault-child copy SOURCE DESTINATION        copies an attachment as a save does
//
// Exit status: 0 done, 1 FILE did not load, 2 the write failed (message on stderr),
// 64 wrong arguments.

#include "FaultData.h"
#include "base/Errors.h"
#include "base/FileCopy.h"
#include "document/UnitXML.h"
#include "listfile/SavedFileList.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdio>

#include <unistd.h>

namespace {

void writingNow()
{
    std::fputs("saving\n", stdout);
    std::fflush(stdout);
}

int fail(int code, const QString& message)
{
    std::fprintf(stderr, "%s\n", message.toUtf8().constData());
    return code;
}

int saveDocument(const QString& file, QChar version)
{
    TOperateXML document;
    if (!document.LoadFromFile(file))
        return fail(1, document.ErrorText());
    for (qsizetype i = 0; i < document.Records().Count(); ++i)
        document.SetValue(faultdata::recordKey(i), faultdata::recordValue(i, version));
    writingNow();
    if (!document.SaveToFile(file))
        return fail(2, document.ErrorText());
    return 0;
}

int writeList(const QString& file, qsizetype count, QChar version)
{
    const TSavedLines lines = faultdata::listLines(count, version);
    writingNow();
    try {
        WriteSavedFileList(file, lines);
    } catch (const EQueltError& e) {
        return fail(2, e.Message());
    }
    return 0;
}

int holdListLock(const QString& file)
{
    try {
        UpdateSavedFileList(file, [](TSavedLines&) {
            std::fputs("locked\n", stdout);
            std::fflush(stdout);
            for (;;)
                ::pause();
            return false;
        });
    } catch (const EQueltError& e) {
        return fail(2, e.Message());
    }
    return 0;
}

int copy(const QString& source, const QString& destination)
{
    QString error;
    if (!CopyFileReplacing(source, destination, &error))
        return fail(2, error);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const QByteArray mode = argc > 1 ? argv[1] : "";
    if (mode == "save-document" && argc == 4)
        return saveDocument(QFile::decodeName(argv[2]), QChar::fromLatin1(argv[3][0]));
    if (mode == "hold-list-lock" && argc == 3)
        return holdListLock(QFile::decodeName(argv[2]));
    if (mode == "copy" && argc == 4)
        return copy(QFile::decodeName(argv[2]), QFile::decodeName(argv[3]));
    bool isNumber = false;
    if (mode == "write-list" && argc == 5) {
        const qsizetype count = QByteArray(argv[3]).toLongLong(&isNumber);
        if (isNumber)
            return writeList(QFile::decodeName(argv[2]), count, QChar::fromLatin1(argv[4][0]));
    }
    std::fputs("usage: fault-child save-document FILE VERSION\n"
               "       fault-child write-list FILE COUNT VERSION\n"
               "       fault-child hold-list-lock FILE\n"
               "       fault-child copy SOURCE DESTINATION\n",
               stderr);
    return 64;
}
