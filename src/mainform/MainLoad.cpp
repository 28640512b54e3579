// The load flow: a saved application chosen from the saved-file list back into the form.
#include "mainform/UnitMain.h"

#include "application/AttachValue.h"
#include "base/Cp936.h"
#include "base/Errors.h"
#include "base/MessageText.h"
#include "base/PlainFile.h"
#include "base/TextRules.h"
#include "document/UnitXML.h"
#include "listfile/SavedFileList.h"
#include "listfile/UnitListFile.h"
#include "platform/Dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

#include <memory>

#include "platform/Combos.h"
#include "platform/FlatEdit.h"
#include "platform/Memos.h"
#include "platform/Panels.h"

namespace {

const QString kCaption = QStringLiteral("提示");

// Bounds no real application reaches: beyond them a file would take gigabytes in the
// window's text layout. The document layer itself takes larger files.
constexpr qint64 kFileLimit = 64LL << 20;
constexpr qint64 kValueLimit = 1LL << 20; // in code page 936 bytes

void warn(const QString& text)
{
    Dialogs::message(text, kCaption, Dialogs::Icon::Warning);
}

QString quoted(const QString& path)
{
    return QuoteForMessage(QDir::toNativeSeparators(path));
}

// Why the application file must not go into the window even though it may load; or nothing.
QString BoundRefusal(const QString& path, const TOperateXML& document)
{
    const TXMLRecords& records = document.Records();
    for (qsizetype i = 0; i < records.Count(); ++i) {
        const TXMLRecord& record = records.Items(i);
        if (cp936::byteLength(record.Value) > kValueLimit)
            return QStringLiteral("文件 ：\n  %1\n中“%2”的内容超过 1 MB 的上限，"
                                  "课题申报信息不会有这么长。未加载该文件，表单未作改动。")
                .arg(quoted(path), QuoteForMessage(record.Key));
    }
    return QString();
}

} // namespace

void TfrmQuelt::LoadInfo()
{
    if (!FXML)
        return; // the window is closing
    try {
        const QString listFile = SavedListFile();
        try {
            ReadSavedFileList(listFile);
        } catch (const EQueltError& e) {
            warn(e.Message() + QStringLiteral("\n未加载任何文件。"));
            return;
        }

        QString chosen = listFile;
        QByteArray chosenLine;
        if (!SelectListFile(QStringLiteral("加载以前所保存的课题申报信息"), chosen, &chosenLine))
            return;
        // Blanks around a listed path are not part of it.
        const QString path = TrimText(chosen);

        // The file is looked at without blocking on a pipe, and inside its folder no link
        // is read through.
        QString failure;
        {
            plainfile::Reader file;
            if (!file.open(path, plainfile::Links::Refuse)) {
                failure = file.reason();
            } else if (file.size() > kFileLimit) {
                warn(QStringLiteral("文件 ：\n  %1\n超过 64 MB 的上限，课题申报文件不会这么大。"
                                    "未加载该文件，表单未作改动。")
                         .arg(quoted(path)));
                return;
            }
        }
        auto loaded = std::make_unique<TOperateXML>();
        if (failure.isEmpty() && !loaded->LoadFromFile(path))
            failure = loaded->ErrorText();
        if (!failure.isEmpty()) {
            // A file that no longer loads leaves the list: its own line, exactly.
            QString text = QStringLiteral("未能加载文件 ：\n  %1\n（%2）\n表单未作改动。")
                               .arg(quoted(path), QuoteForMessage(failure));
            try {
                bool removed = false;
                // A file chosen outside the list has no line to lose.
                if (!chosenLine.isEmpty())
                    UpdateSavedFileList(listFile, [&](TSavedLines& lines) {
                        removed = RemoveSavedFile(lines, chosenLine);
                        return removed;
                    });
                if (removed)
                    text += QStringLiteral("该文件已从保存列表中删除。");
            } catch (const EQueltError& e) {
                text += QStringLiteral("\n保存列表未能更新：\n  ") + e.Message();
            }
            warn(text);
            return;
        }
        const QString refusal = BoundRefusal(path, *loaded);
        if (!refusal.isEmpty()) {
            warn(refusal);
            return;
        }
        delete FXML;
        FXML = loaded.release();
        FLoadedFolder = QFileInfo(path).absolutePath();

        DecodeKey(QStringLiteral("kySort1"), FXML->GetValue(QStringLiteral("kySort1")));
        FocusByProgram(cbKtlb1);
        for (const char* key : {"kySort2", "Place", "itemLevel"}) {
            const QString k = QString::fromLatin1(key);
            DecodeKey(k, FXML->GetValue(k));
        }
        const std::pair<const char*, TFlatEdit*> firstTexts[] = {
            {"kyName", edtKtmc},       {"declareDept", edtSbdw}, {"lawMan", edtFdbr},
            {"lawManTel", edtFddbrdh}, {"unitAdd", edtDwdz},     {"unitPost", edtDwdzyb},
            {"kyPrincipal", edtKtfzr}, {"chargeDept", edtZgbm},  {"priMantitle", edtZC},
            {"priHeadship", edtZw},
        };
        for (const auto& [key, edit] : firstTexts)
            edit->setText(FXML->GetValue(QString::fromLatin1(key)));
        meXmyjnr->SetText(FXML->GetValue(QStringLiteral("itemInvContent")));
        meTjcg->SetText(FXML->GetValue(QStringLiteral("referFruit")));
        const std::pair<const char*, TFlatEdit*> laterTexts[] = {
            {"devotion", edtZtr},   {"applyOutlay", edtSqjf}, {"priPhone", edtDh},
            {"priEmail", edtEmail}, {"selffina", selfFina},   {"cellphone", cellphone},
        };
        for (const auto& [key, edit] : laterTexts)
            edit->setText(FXML->GetValue(QString::fromLatin1(key)));
        DecodeKey(QStringLiteral("schoolrecord"), FXML->GetValue(QStringLiteral("schoolrecord")));
        DecodeKey(QStringLiteral("fillTime"), FXML->GetValue(QStringLiteral("fillTime")));

        QStringList parts;
        SplitText(QStringLiteral(";"), FXML->GetValue(QStringLiteral("attach")), parts);
        edtAttach->setText(parts.first());
        // Each restored name gets its file in the loaded application's folder, at the
        // position of its row; rows from before the load keep their texts but no file.
        // A name that is not a bare file name is shown but never becomes a path. The first
        // row may hold typed text alone: it gets a file only when one of that name is there.
        FAttachList->clear();
        for (int i = 0; i < FAttachRow; ++i)
            FAttachList->append(QString());
        const QString first = AttachSourcePath(path, parts.first());
        if (!first.isEmpty() && plainfile::inspect(first).kind != plainfile::Kind::Missing)
            (*FAttachList)[0] = first;
        // Rows shown one by one while the pointer rests over the window each walk all rows
        // before them; created under the hidden sheet, they are shown together with it.
        const bool hideSheet = parts.size() > 1 && FlatPanel1->isVisible();
        if (hideSheet)
            FlatPanel1->hide();
        for (qsizetype i = 1; i < parts.size(); ++i) {
            if (!AddAttachRow(parts[i]))
                continue;
            const int row = FAttachRow - 1;
            while (FAttachList->size() <= row)
                FAttachList->append(QString());
            (*FAttachList)[row] = AttachSourcePath(path, parts[i]);
        }
        if (hideSheet) {
            FlatPanel1->show();
            FocusByProgram(cbKtlb1);
        }

        // A file opened from outside the list joins it.
        if (chosenLine.isEmpty()) {
            try {
                UpdateSavedFileList(
                    listFile, [&path](TSavedLines& lines) { return AddSavedFile(lines, path); });
            } catch (const EQueltError& e) {
                warn(QStringLiteral("文件已加载，但保存列表未能更新：\n  ") + e.Message());
            }
        }
        RememberStoredForm(path);
        Dialogs::message(QStringLiteral("加载文件数据完成"), kCaption, Dialogs::Icon::Information);
    } catch (const EQueltError& e) {
        // A conversion error quotes the value it could not read, whatever its length.
        warn(QuoteForMessage(e.Message()));
    } catch (const std::exception& e) {
        warn(QStringLiteral("加载未能完成（%1）。").arg(QuoteForMessage(ErrorMessage(e))));
    }
}
