#pragma once

#include "recovery/RecoveryCopy.h"
#include "recovery/RecoveryStore.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

// Keeps this instance's copy on a thread of its own, so that no keystroke ever waits on the
// disk: the window hands it the form (a few shared strings) and goes on. Only the latest
// request counts; one that arrives while a write runs waits for it and then replaces the
// copy in turn.
class TRecoveryWriter
{
public:
    // What the last request came to: called on the writer's thread.
    struct Outcome
    {
        bool Ok = true;
        QString Error;        // why the copy could not be written or removed
        bool Written = false; // a copy is on the disk now
        bool Removal = false; // the request was to remove the copy
    };
    using Report = std::function<void(const Outcome&)>;

    TRecoveryWriter(const QString& folder, Report report);
    ~TRecoveryWriter(); // finishes the request in hand, drops one waiting

    // Writes form as the copy.
    void Keep(const TRecoveryForm& form);
    // Removes the copy.
    void Drop();
    // Waits until the last request has been done; whether it worked.
    bool Flush();
    // The copy's path once the store is open, else empty (on any thread).
    QString CopyFile() const;

private:
    void run();

    TRecoveryStore FStore;
    Report FReport;
    mutable std::mutex FMutex;
    std::condition_variable FWake;
    std::condition_variable FDone;
    // The request waiting: a form to keep, or none for a removal.
    std::optional<std::optional<TRecoveryForm>> FPending;
    bool FBusy = false;
    bool FLastOk = true;
    bool FStopping = false;
    QString FCopyFile;
    std::thread FThread;
};
