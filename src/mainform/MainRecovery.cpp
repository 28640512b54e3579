// The recovery copy: the copies left by instances that died offered at start-up, and this
// window's own copy kept while the form differs from the one last stored.
#include "mainform/FormRecovery.h"

#include "base/MessageText.h"
#include "document/UnitXML.h"
#include "platform/Combos.h"
#include "platform/Dialogs.h"
#include "platform/FlatEdit.h"
#include "recovery/RecoveryCopy.h"
#include "recovery/RecoveryStore.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>

#include <utility>
#include <vector>

namespace {

QString quoted(const QString& path)
{
    return QuoteForMessage(QDir::toNativeSeparators(path));
}

// A copy that does not read is never offered as a form: it is moved aside for the user.
void tellUnreadable(TLeftCopy& copy, const QString& error)
{
    const QString original = copy.CopyFile();
    QString why;
    const QString aside = copy.MoveAside(&why);
    QString text = QStringLiteral("发现一份未保存的课题申报信息的恢复副本，但它已损坏，无法读取"
                                  "（%1），未恢复任何内容。\n")
                       .arg(QuoteForMessage(error));
    if (!aside.isEmpty())
        text += QStringLiteral("该副本已移至：\n  %1\n保留备查，未删除。").arg(quoted(aside));
    else
        text += QStringLiteral("该副本未能移走（%1），仍在：\n  %2").arg(why, quoted(original));
    Dialogs::message(text, QStringLiteral("提示"), Dialogs::Icon::Warning);
}

// Fills the window from the copy and keeps it as the window's own, then lets the old one go:
// written as the window's own copy first, so that a copy is on the disk all the while; one
// that cannot be written keeps the old (the window's note says so).
void recoverInto(TfrmQuelt& window, TFormRecovery& recovery, TLeftCopy& copy,
                 const TRecoveryForm& form)
{
    window.RestoreRecoveryForm(form);
    if (!recovery.WriteNow())
        return;
    QString why;
    if (!copy.Discard(&why))
        Dialogs::message(QStringLiteral("恢复副本“%1”未能删除（%2），下次启动时会再次询问。")
                             .arg(quoted(copy.CopyFile()), why),
                         QStringLiteral("提示"), Dialogs::Icon::Warning);
}

// A window holds one form: a further copy recovered opens in a new window, a process of
// its own that takes the copy's lock over as it starts. One that cannot start keeps it.
void recoverInNewWindow(TLeftCopy& copy, const TRecoveryForm& form, const QString& program)
{
    QString why;
    if (copy.HandOver(program, {QStringLiteral("--recover"), copy.CopyFile()}, &why))
        return;
    Dialogs::message(QStringLiteral("未能打开新窗口恢复课题申报信息“%1”（%2）。\n"
                                    "恢复副本已保留，下次启动时会再次询问。")
                         .arg(QuoteForMessage(RecoveryTitle(form)), why),
                     QStringLiteral("提示"), Dialogs::Icon::Warning);
}

} // namespace

TFormRecovery::TFormRecovery(TfrmQuelt& form, const QString& folder, const TRecoveryTimes& times)
    : FForm(form), FTimes(times), FWriter(folder, [this](const TRecoveryWriter::Outcome& outcome) {
          QMetaObject::invokeMethod(
              this, [this, outcome] { reported(outcome); }, Qt::QueuedConnection);
      })
{
    FPoll.setInterval(FTimes.PollMs);
    connect(&FPoll, &QTimer::timeout, this, [this] {
        // A form that cannot be read right now (a value no code stands for) is looked at
        // again at the next tick; nothing may escape a timer.
        try {
            Poll();
        } catch (const std::exception&) {
        }
    });
    FPoll.start();
}

TFormRecovery::~TFormRecovery() = default;

void TFormRecovery::Poll()
{
    // After a failure the disk is tried again, changed or not, but not at every look.
    const bool resting = FSinceFailure.isValid() && FSinceFailure.elapsed() < FTimes.QuietMs;
    if (!FForm.FormChanged()) {
        FSeen.reset();
        if (FCopyAsked && !resting)
            drop();
        return;
    }
    TRecoveryForm now = FForm.RecoveryForm();
    if (!FSeen || !(*FSeen == now)) {
        FSeen = std::move(now);
        FSinceChange.start();
        FChangedAt = QDateTime::currentDateTime();
        if (!FSinceUnwritten.isValid())
            FSinceUnwritten.start();
    }
    if ((FHanded && *FHanded == *FSeen) || resting)
        return;
    if (FSinceChange.elapsed() >= FTimes.QuietMs ||
        (FSinceUnwritten.isValid() && FSinceUnwritten.elapsed() >= FTimes.LongestMs))
        keep(*FSeen);
}

void TFormRecovery::keep(const TRecoveryForm& form)
{
    TRecoveryForm copy = form;
    copy.ChangedAt = FChangedAt.isValid() ? FChangedAt : QDateTime::currentDateTime();
    FHanded = form;
    FCopyAsked = true;
    FSinceUnwritten.invalidate();
    FWriter.Keep(copy);
}

void TFormRecovery::drop()
{
    FHanded.reset();
    FCopyAsked = false;
    FSinceUnwritten.invalidate();
    FWriter.Drop();
}

bool TFormRecovery::WriteNow()
{
    if (FForm.FormChanged()) {
        FSeen = FForm.RecoveryForm();
        if (!FChangedAt.isValid())
            FChangedAt = QDateTime::currentDateTime();
        keep(*FSeen);
    } else {
        drop();
    }
    return FWriter.Flush();
}

void TFormRecovery::DropCopy()
{
    drop();
    FWriter.Flush();
}

void TFormRecovery::BaselineMoved()
{
    // Saved or loaded: the disk agrees before the command reports it done.
    FSeen.reset();
    Poll();
    FWriter.Flush();
}

void TFormRecovery::reported(const TRecoveryWriter::Outcome& outcome)
{
    QLabel* note = FForm.lbRecoveryNote;
    if (outcome.Ok) {
        FSinceFailure.invalidate();
        if (note)
            note->hide();
        return;
    }
    // Tried again in a while, changed or not: a disk may have room again.
    FSinceFailure.start();
    if (outcome.Removal) {
        FCopyAsked = true;
    } else {
        FHanded.reset();
    }
    if (!note)
        return;
    // One quiet line, replaced by each failure and gone with the next write that works.
    note->setText(QStringLiteral("无法保存恢复副本，程序意外退出时未保存的内容将丢失；"
                                 "已输入的内容仍在窗口中，请及时保存。"));
    note->setToolTip(outcome.Error);
    note->show();
}

void TfrmQuelt::StartRecovery(const QString& folder, const TRecoveryTimes& times,
                              const QString& handedCopy)
{
    if (!lbRecoveryNote) {
        lbRecoveryNote = new QLabel(ToolBar1);
        lbRecoveryNote->setObjectName(QStringLiteral("lbRecoveryNote"));
        // Beside the commands, in the strip's free room; it never takes the focus.
        lbRecoveryNote->setGeometry(300, 12, 690, 20);
        QPalette palette = lbRecoveryNote->palette();
        palette.setColor(QPalette::WindowText, QColor(160, 0, 0));
        lbRecoveryNote->setPalette(palette);
        lbRecoveryNote->hide();
    }
    FRecovery = std::make_unique<TFormRecovery>(*this, folder, times);
    if (handedCopy.isEmpty())
        OfferLeftCopies(folder);
    else
        RecoverHandedCopy(folder, handedCopy);
}

void TfrmQuelt::OfferLeftCopies(const QString& folder)
{
    std::vector<TLeftCopy> left = TakeLeftCopies(folder);
    bool filled = false;
    // Opened once every copy has been asked about, so that no new window stands over a
    // question; held here until then.
    std::vector<std::pair<TLeftCopy*, TRecoveryForm>> further;
    for (TLeftCopy& copy : left) {
        TRecoveryForm form;
        QString error;
        if (!ReadRecoveryCopy(copy.CopyFile(), &form, &error)) {
            tellUnreadable(copy, error);
            continue;
        }
        const QString text =
            QStringLiteral("发现未保存的课题申报信息“%1”（最后修改于 %2）。是否恢复？")
                .arg(QuoteForMessage(RecoveryTitle(form)),
                     form.ChangedAt.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
        switch (Dialogs::message(text, QStringLiteral("提问"), Dialogs::Icon::Question,
                                 Dialogs::Buttons::RecoverDiscardLater, Dialogs::Answer::Recover)) {
        case Dialogs::Answer::Recover:
            if (filled) {
                further.emplace_back(&copy, std::move(form));
            } else {
                filled = true;
                recoverInto(*this, *FRecovery, copy, form);
            }
            break;
        case Dialogs::Answer::Discard: {
            QString why;
            if (!copy.Discard(&why))
                Dialogs::message(QStringLiteral("恢复副本“%1”未能删除（%2）。")
                                     .arg(quoted(copy.CopyFile()), why),
                                 QStringLiteral("提示"), Dialogs::Icon::Warning);
            break;
        }
        default:
            break; // kept for the next start
        }
    }
    for (auto& [copy, form] : further)
        recoverInNewWindow(*copy, form, FNewWindowProgram);
}

void TfrmQuelt::RecoverHandedCopy(const QString& folder, const QString& file)
{
    QString error;
    std::optional<TLeftCopy> copy = AdoptLeftCopy(folder, file, &error);
    if (!copy) {
        Dialogs::message(
            QStringLiteral("未能在此窗口中恢复课题申报信息：%1。未恢复任何内容。").arg(error),
            QStringLiteral("提示"), Dialogs::Icon::Warning);
        return;
    }
    TRecoveryForm form;
    if (!ReadRecoveryCopy(copy->CopyFile(), &form, &error)) {
        tellUnreadable(*copy, error);
        return;
    }
    recoverInto(*this, *FRecovery, *copy, form);
}

void TfrmQuelt::WriteRecoveryCopyNow()
{
    if (FRecovery)
        FRecovery->WriteNow();
}

QString TfrmQuelt::RecoveryCopyFile() const
{
    return FRecovery ? FRecovery->CopyFile() : QString();
}

void TfrmQuelt::RecoveryBaselineMoved()
{
    FRecoveredOwner.clear();
    if (FRecovery)
        FRecovery->BaselineMoved();
}

TRecoveryForm TfrmQuelt::RecoveryForm() const
{
    TRecoveryForm form;
    form.Values = FormValues();
    form.RowTexts = FAttachRows.Texts();
    for (qsizetype row = 0; row < form.RowTexts.size(); ++row)
        form.RowFiles << FAttachRows.Path(int(row));
    form.OwnerFile = FOwnFile;
    return form;
}

void TfrmQuelt::RestoreRecoveryForm(const TRecoveryForm& form)
{
    // The application it belongs to, when it still loads, is the document Save writes, as
    // after a Load; its folder's files are read without following links.
    if (!form.OwnerFile.isEmpty()) {
        auto owner = std::make_unique<TOperateXML>();
        if (owner->LoadFromFile(form.OwnerFile)) {
            FXML = std::move(owner);
            FLoadedFolder = QFileInfo(form.OwnerFile).absolutePath();
        }
    }
    for (const TField* field : FieldsInLoadOrder()) {
        const QString& value = form.Values.Value(*field);
        switch (field->Kind) {
        case TFieldKind::Coded:
        case TFieldKind::Date:
            try {
                DecodeKey(field->key(), value);
            } catch (const std::exception&) {
                // The copy holds what the form held; a code it cannot show stays unselected.
            }
            break;
        case TFieldKind::Attach: {
            edtAttach->SetText(form.RowTexts.value(0));
            FAttachRows.ForgetPaths();
            if (!form.RowFiles.value(0).isEmpty())
                FAttachRows.SetPath(0, form.RowFiles.value(0));
            for (qsizetype row = 1; row < form.RowTexts.size(); ++row)
                if (AddAttachRow(form.RowTexts[row]) && !form.RowFiles.value(row).isEmpty())
                    FAttachRows.SetPath(FAttachRows.NextRow() - 1, form.RowFiles[row]);
            break;
        }
        case TFieldKind::Text:
        case TFieldKind::Digits:
        case TFieldKind::Amount:
        case TFieldKind::Memo:
            FFieldControls.SetText(*field, value);
            break;
        }
    }
    // Saving to it again replaces it without a question, as after a Load.
    FRecoveredOwner = form.OwnerFile;
    FOwnFile = form.OwnerFile;
}

void TfrmQuelt::ProposeRecoveredOwner(Dialogs::FileRequest& request) const
{
    // Not once Clear made the form a new application.
    if (FRecoveredOwner.isEmpty() || FRecoveredOwner != FOwnFile)
        return;
    // A save of "D/X.xml" goes into "D/X/X.xml": the owner is proposed so that the save
    // writes it again.
    const QFileInfo owner(FRecoveredOwner);
    const QFileInfo folder(owner.absolutePath());
    const QString stem = owner.fileName().section(u'.', 0, 0);
    request.directory = (folder.fileName() == stem ? folder.absolutePath() : owner.absolutePath());
    request.fileName = owner.fileName();
}
