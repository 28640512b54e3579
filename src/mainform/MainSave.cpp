// The save flow: the form into the field-record document, the document and its
// attachments into a folder of their own, the file into the saved-file list.
#include "UnitMain.h"

#include "AttachValue.h"
#include "Dialogs.h"
#include "Errors.h"
#include "MessageText.h"
#include "SavePaths.h"
#include "SavedFileList.h"
#include "TextRules.h"
#include "UnitXML.h"

#include <QDir>
#include <QFileInfo>

#include "Combos.h"
#include "FlatEdit.h"
#include "Memos.h"

namespace {

const QString kCaption = QStringLiteral("提示");

void warn(const QString& text)
{
    Dialogs::message(text, kCaption, Dialogs::Icon::Warning);
}

} // namespace

void TfrmQuelt::SaveInfo()
{
    if (!FXML)
        return; // the window is closing
    try {
        // Without records every value would be dropped, and the file written would hold
        // none of the form, possibly over an existing application. A failed load never
        // empties the document, so this is a template that did not load (said at start-up)
        // or one without records.
        if (FXML->Records().Count() == 0) {
            warn(QStringLiteral("课题申报信息无法保存，未写入任何文件：模板文件 %1 未能读入或"
                                "不含任何字段记录。请检查模板文件后重新启动程序。")
                     .arg(QuoteForMessage(TemplateFile())));
            return;
        }
        if (!CheckInput())
            return;
        // A missing selection would be stored as a code that never loads back.
        for (TdxDNComboBox* list : {cbKtlb1, cbktlb2}) {
            if (list->ItemIndex() < 0) {
                Dialogs::message(QStringLiteral("课题类别不能为空！"), kCaption,
                                 Dialogs::Icon::Information);
                list->setFocus();
                return;
            }
        }

        Dialogs::FileRequest request;
        request.directory = SaveFolderProposal();
        request.fileName =
            TrimText(edtKtfzr->text()) + u'(' + TrimText(edtSbdw->text()) + QStringLiteral(").xml");
        request.filter = QStringLiteral("XML文件 (*.xml)");
        const QString chosen = Dialogs::saveFile(request);
        if (chosen.isEmpty())
            return;
        // The saved-file list holds one path a line: a line break in the name would make
        // the application impossible to load from it.
        if (chosen.contains(u'\r') || chosen.contains(u'\n')) {
            warn(QStringLiteral("文件名不能包含换行符！"));
            return;
        }

        const TSaveTarget target = SaveTargetFor(chosen);
        // One level; a failure shows up when the document is written.
        if (!QFileInfo(target.Folder).isDir())
            QDir().mkdir(target.Folder);

        for (const char* key : {"kySort1", "kySort2", "Place", "itemLevel"}) {
            const QString k = QString::fromLatin1(key);
            FXML->SetValue(k, EncodeKey(k));
        }
        const std::pair<const char*, QString> texts[] = {
            {"kyName", edtKtmc->text()},       {"declareDept", edtSbdw->text()},
            {"lawMan", edtFdbr->text()},       {"lawManTel", edtFddbrdh->text()},
            {"unitAdd", edtDwdz->text()},      {"unitPost", edtDwdzyb->text()},
            {"kyPrincipal", edtKtfzr->text()}, {"chargeDept", edtZgbm->text()},
            {"priMantitle", edtZC->text()},    {"priHeadship", edtZw->text()},
            {"devotion", edtZtr->text()},      {"applyOutlay", edtSqjf->text()},
            {"priPhone", edtDh->text()},       {"priEmail", edtEmail->text()},
        };
        for (const auto& [key, value] : texts)
            FXML->SetValue(QString::fromLatin1(key), value);
        FXML->SetValue(QStringLiteral("fillTime"), EncodeKey(QStringLiteral("fillTime")));
        FXML->SetValue(QStringLiteral("itemInvContent"), meXmyjnr->Text());
        FXML->SetValue(QStringLiteral("referFruit"), meTjcg->Text());
        FXML->SetValue(QStringLiteral("selffina"), selfFina->text());
        FXML->SetValue(QStringLiteral("cellphone"), cellphone->text());
        FXML->SetValue(QStringLiteral("schoolrecord"), EncodeKey(QStringLiteral("schoolrecord")));

        FSaveFolder = target.Folder;
        FFailedCopies.clear();
        const TAttachPlan plan = PlanAttachments(edtAttach->text(), *FAttachList);
        for (const QString& source : plan.Copies)
            CopyAttachFile(source);
        FXML->SetValue(QStringLiteral("attach"), plan.Value);

        if (!FXML->SaveToFile(target.FileName)) {
            warn(FXML->ErrorText());
            return;
        }

        const QString listFile = SavedListFile();
        QStringList lines;
        if (QFileInfo::exists(listFile))
            lines = ReadSavedFileList(listFile);
        AddSavedFile(lines, target.FileName);
        WriteSavedFileList(listFile, lines);

        if (!FFailedCopies.isEmpty()) {
            warn(QStringLiteral("文件已保存，但以下附件未能复制：\n  ") +
                 FFailedCopies.join(QStringLiteral("\n  ")) +
                 QStringLiteral("\n请检查文件 ：\n  ") + target.FileName);
            return;
        }
        Dialogs::message(QStringLiteral("保存成功，请检查文件 ：\n\r  ") + target.FileName,
                         kCaption, Dialogs::Icon::Information);
    } catch (const std::exception& e) {
        warn(ErrorMessage(e));
    }
}
