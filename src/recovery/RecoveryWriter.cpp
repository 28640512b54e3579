#include "recovery/RecoveryWriter.h"

TRecoveryWriter::TRecoveryWriter(const QString& folder, Report report)
    : FStore(folder), FReport(std::move(report)), FThread([this] { run(); })
{
}

TRecoveryWriter::~TRecoveryWriter()
{
    {
        std::lock_guard lock(FMutex);
        FStopping = true;
        FPending.reset();
    }
    FWake.notify_all();
    FThread.join();
}

void TRecoveryWriter::Keep(const TRecoveryForm& form)
{
    {
        std::lock_guard lock(FMutex);
        FPending.emplace(form);
    }
    FWake.notify_all();
}

void TRecoveryWriter::Drop()
{
    {
        std::lock_guard lock(FMutex);
        FPending.emplace(std::nullopt);
    }
    FWake.notify_all();
}

bool TRecoveryWriter::Flush()
{
    std::unique_lock lock(FMutex);
    FDone.wait(lock, [this] { return !FPending && !FBusy; });
    return FLastOk;
}

QString TRecoveryWriter::CopyFile() const
{
    std::lock_guard lock(FMutex);
    return FCopyFile;
}

void TRecoveryWriter::run()
{
    std::unique_lock lock(FMutex);
    for (;;) {
        FWake.wait(lock, [this] { return FStopping || FPending; });
        if (FStopping)
            return;
        std::optional<TRecoveryForm> request = std::move(*FPending);
        FPending.reset();
        FBusy = true;
        lock.unlock();

        Outcome outcome;
        if (request) {
            // The document is built here, not on the window's thread.
            const QByteArray bytes = ComposeRecoveryCopy(*request, &outcome.Error);
            outcome.Ok = !bytes.isEmpty() && FStore.Write(bytes, &outcome.Error);
            outcome.Written = outcome.Ok;
        } else {
            outcome.Removal = true;
            outcome.Ok = FStore.Remove(&outcome.Error);
        }
        const QString copyFile = FStore.CopyFile();
        if (FReport)
            FReport(outcome);

        lock.lock();
        FCopyFile = copyFile;
        FLastOk = outcome.Ok;
        FBusy = false;
        FDone.notify_all();
    }
}
