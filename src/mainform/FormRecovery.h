#pragma once

#include "mainform/UnitMain.h"
#include "recovery/RecoveryWriter.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <memory>
#include <optional>

// Keeps the window's recovery copy: looks at the form a few times a second (never on a
// keystroke), hands a changed form to the writer once it has been quiet for a while or has
// gone unwritten too long, and has the copy removed once the form equals the stored one.
// Shows and clears the window's quiet note from what the writer reports.
class TFormRecovery : public QObject
{
public:
    TFormRecovery(TfrmQuelt& form, const QString& folder, const TRecoveryTimes& times);
    ~TFormRecovery() override; // keeps the copy as it is on the disk

    // Looks at the form now: writes it when due, removes the copy when not changed.
    void Poll();
    // The form as it is into the copy (or the copy removed), on the disk on return; false
    // when that could not be done.
    bool WriteNow();
    // Removes the copy, on the disk on return.
    void DropCopy();
    // The stored form moved: the copy goes, unless the form still differs from the new one.
    void BaselineMoved();
    QString CopyFile() const { return FWriter.CopyFile(); }

private:
    void keep(const TRecoveryForm& form);
    void drop();
    void reported(const TRecoveryWriter::Outcome& outcome);

    TfrmQuelt& FForm;
    TRecoveryTimes FTimes;
    TRecoveryWriter FWriter;
    QTimer FPoll;
    // The form as last looked at, and as last handed to the writer (none: no copy asked).
    std::optional<TRecoveryForm> FSeen;
    std::optional<TRecoveryForm> FHanded;
    bool FCopyAsked = false;       // a copy may be on the disk
    QElapsedTimer FSinceChange;    // since the form was last seen to change
    QElapsedTimer FSinceUnwritten; // since the first change not yet handed over
    QElapsedTimer FSinceFailure;   // since the last write or removal that failed
    QDateTime FChangedAt;
};
