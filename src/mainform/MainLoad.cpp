// The load flow: a saved application chosen from the saved-file list back into the form.
#include "UnitMain.h"

#include "AttachValue.h"
#include "Dialogs.h"
#include "Errors.h"
#include "SavedFileList.h"
#include "UnitListFile.h"
#include "UnitXML.h"

#include "Combos.h"
#include "FlatEdit.h"
#include "Memos.h"

namespace {

const QString kCaption = QStringLiteral("提示");

} // namespace

void TfrmQuelt::LoadInfo()
{
    if (!FXML)
        return; // the window is closing
    try {
        const QString listFile = SavedListFile();
        QStringList lines = ReadSavedFileList(listFile);

        QString chosen = listFile;
        if (!SelectListFile(QStringLiteral("加载以前所保存的课题申报信息"), chosen))
            return;

        if (!FXML->LoadFromFile(chosen)) {
            // A file that no longer loads leaves the list.
            if (!lines.isEmpty()) {
                RemoveSavedFile(lines, chosen);
                WriteSavedFileList(listFile, lines);
            }
            Dialogs::message(FXML->ErrorText(), kCaption, Dialogs::Icon::Warning);
            return;
        }

        DecodeKey(QStringLiteral("kySort1"), FXML->GetValue(QStringLiteral("kySort1")));
        cbKtlb1->setFocus();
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
        // A name that is not a bare file name is shown but never becomes a path.
        FAttachList->clear();
        for (int i = 0; i < FAttachRow; ++i)
            FAttachList->append(QString());
        (*FAttachList)[0] = AttachSourcePath(chosen, parts.first());
        for (qsizetype i = 1; i < parts.size(); ++i) {
            if (!AddAttachRow(parts[i]))
                continue;
            const int row = FAttachRow - 1;
            while (FAttachList->size() <= row)
                FAttachList->append(QString());
            (*FAttachList)[row] = AttachSourcePath(chosen, parts[i]);
        }

        // A file opened from outside the list joins it.
        if (AddSavedFile(lines, chosen))
            WriteSavedFileList(listFile, lines);
        RememberStoredForm();
        Dialogs::message(QStringLiteral("加载文件数据完成"), kCaption, Dialogs::Icon::Information);
    } catch (const std::exception& e) {
        Dialogs::message(ErrorMessage(e), kCaption, Dialogs::Icon::Warning);
    }
}
