// The save flow: the form into the field-record document, the document and its
// attachments into a folder of their own, the file into the saved-file list.
#include "mainform/UnitMain.h"

#include "application/AttachValue.h"
#include "application/SavePaths.h"
#include "base/Errors.h"
#include "base/MessageText.h"
#include "base/PlainFile.h"
#include "base/TextRules.h"
#include "document/UnitXML.h"
#include "listfile/SavedFileList.h"
#include "mainform/SaveCheck.h"
#include "platform/Dialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QUrl>

#include <cerrno>

#include <sys/stat.h>

#include "platform/Combos.h"
#include "platform/FlatEdit.h"

namespace {

const QString kCaption = QStringLiteral("提示");

constexpr qsizetype kListedAtMost = 20; // lines of one message that name files

void warn(const QString& text)
{
    Dialogs::message(text, kCaption, Dialogs::Icon::Warning);
}

QString quoted(const QString& path)
{
    return QuoteForMessage(QDir::toNativeSeparators(path));
}

// "第 n 行“name”：", rows counted from 1 as the user sees them.
QString rowLabel(qsizetype row, const QString& text)
{
    return QStringLiteral("第 %1 行“%2”：").arg(row + 1).arg(QuoteForMessage(TrimText(text)));
}

// Lines of a message, indented; a long list is cut short with the number left out.
QString listed(const QStringList& lines)
{
    QStringList shown = lines.mid(0, kListedAtMost);
    if (lines.size() > kListedAtMost)
        shown << QStringLiteral("……另有 %1 项").arg(lines.size() - kListedAtMost);
    return QStringLiteral("  ") + shown.join(QStringLiteral("\n  "));
}

// Why a save into target with plan must not begin, or nothing: no two files of the save
// may share a name where letter case is ignored, and nothing inside the save folder is
// written through a symbolic link or over what is not a regular file. *replaced gets the
// files the save would write over that are not copies the application file already there
// names (the user is asked about those).
QString SaveRefusal(const TSaveTarget& target, const TAttachPlan& plan, QStringList* replaced)
{
    const QString fileName = FileNamePart(QDir::fromNativeSeparators(target.FileName));
    const QList<QList<qsizetype>> clashes = FindNameClashes(fileName, plan.Copies);
    if (!clashes.isEmpty()) {
        QStringList lines;
        for (const QList<qsizetype>& group : clashes) {
            QStringList names;
            for (const qsizetype i : group)
                names << (i < 0 ? QStringLiteral("课题申报文件“%1”").arg(QuoteForMessage(fileName))
                                : QStringLiteral("附件“%1”（%2）")
                                      .arg(QuoteForMessage(plan.Copies[i].Name),
                                           quoted(plan.Copies[i].Source)));
            lines << names.join(QStringLiteral("、"));
        }
        return QStringLiteral("以下文件在保存文件夹中同名（不区分大小写），不能一同保存，"
                              "请先改名：\n") +
               listed(lines);
    }

    const QFileInfo folder(target.Folder);
    if (folder.exists() && !folder.isDir())
        return QStringLiteral("保存文件夹“%1”的位置已有同名文件，不能建立文件夹。")
            .arg(quoted(target.Folder));
    if (!folder.exists())
        return QString(); // a new folder holds nothing to protect

    QStringList links;
    QStringList others;
    QStringList foreign;
    const auto refuseKind = [&](const QString& path, const plainfile::Entry& entry) {
        if (entry.kind == plainfile::Kind::Link)
            links << quoted(path);
        else if (entry.kind == plainfile::Kind::Unknown)
            others << quoted(path) +
                          QStringLiteral("（%1）").arg(plainfile::systemReason(entry.error));
        else
            others << quoted(path) + QStringLiteral("（%1）").arg(plainfile::notRegularReason());
    };

    QSet<QString> own;
    const plainfile::Entry application = plainfile::inspect(target.FileName);
    if (application.kind == plainfile::Kind::Regular) {
        TOperateXML existing;
        if (existing.LoadFromFile(target.FileName)) {
            for (const QString& name : TApplication::FromDocument(existing).AttachNames())
                if (IsSafeAttachName(name))
                    own.insert(name);
        }
    } else if (application.kind != plainfile::Kind::Missing) {
        refuseKind(target.FileName, application);
    }
    for (const TAttachCopy& copy : plan.Copies) {
        const QString path = target.Folder + copy.Name;
        const plainfile::Entry entry = plainfile::inspect(path);
        // The source itself (saved in place) is not written over; its copy judges it.
        if (entry.kind == plainfile::Kind::Missing || plainfile::sameFile(copy.Source, path))
            continue;
        if (entry.kind != plainfile::Kind::Regular)
            refuseKind(path, entry);
        else if (!own.contains(copy.Name))
            foreign << quoted(path);
    }

    QStringList reasons;
    if (!links.isEmpty())
        reasons << QStringLiteral("保存文件夹中的以下项目是符号链接，不能经由它写入：\n") +
                       listed(links);
    if (!others.isEmpty())
        reasons << QStringLiteral("保存文件夹中的以下项目不是普通文件，不能写入：\n") +
                       listed(others);
    *replaced = foreign;
    return reasons.join(u'\n');
}

// The question before a save replaces an application file the form did not come from.
QString ReplaceApplicationQuestion(const QString& fileName)
{
    const QString savedAt =
        QFileInfo(fileName).lastModified().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    TOperateXML existing;
    if (!existing.LoadFromFile(fileName))
        return QStringLiteral("文件“%1”已存在，但无法读取（%2），不知其中保存的是哪份课题申报"
                              "（保存于 %3）。是否替换？")
            .arg(quoted(fileName), QuoteForMessage(existing.ErrorText()), savedAt);
    const QString title =
        TrimText(TApplication::FromDocument(existing).Value(FieldHeldBy(u"edtKtmc")));
    if (title.isEmpty())
        return QStringLiteral(
                   "文件“%1”中已保存有一份未填课题名称的课题申报（保存于 %2）。是否替换？")
            .arg(quoted(fileName), savedAt);
    return QStringLiteral("文件“%1”中已保存有课题申报“%2”（保存于 %3）。是否替换？")
        .arg(quoted(fileName), QuoteForMessage(title), savedAt);
}

// Asked as Clear asks, under "提问".
bool AnsweredReplace(const QString& question)
{
    return Dialogs::message(question, QStringLiteral("提问"), Dialogs::Icon::Question,
                            Dialogs::Buttons::ReplaceCancel,
                            Dialogs::Answer::Cancel) == Dialogs::Answer::Replace;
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
        if (!PrepareSave())
            return;
        if (!CheckInput())
            return;

        Dialogs::FileRequest request;
        request.directory = SaveFolderProposal();
        request.fileName =
            TrimText(edtKtfzr->text()) + u'(' + TrimText(edtSbdw->text()) + QStringLiteral(").xml");
        request.filter = QStringLiteral("XML文件 (*.xml)");
        ProposeRecoveredOwner(request);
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
        // Without a stem the chosen folder itself would become the save folder, and the
        // attachments would land among whatever lies there.
        if (target.Stem.isEmpty()) {
            warn(QStringLiteral("文件名“%1”在第一个“.”之前没有内容，不能用作保存文件夹的名称，"
                                "请另取文件名。未保存任何文件。")
                     .arg(QuoteForMessage(FileNamePart(QDir::fromNativeSeparators(chosen)))));
            return;
        }

        // The form as one application; the attach value names only the files that travel.
        const QStringList rowTexts = FAttachRows.Texts();
        const TAttachPlan plan = PlanAttachments(rowTexts, FAttachRows.Paths());
        TApplication values = FormValues();
        for (const TField& field : Fields())
            if (field.Kind == TFieldKind::Attach)
                values.SetValue(field, plan.Value);

        // Everything that could stop the save is looked at, and asked, before anything is
        // written.
        QStringList replaced;
        const QString refusal = SaveRefusal(target, plan, &replaced);
        if (!refusal.isEmpty()) {
            warn(refusal + QStringLiteral("\n未保存任何文件。"));
            return;
        }
        // Another application's file, or one this form no longer stands for (after Clear, or
        // in another run), is replaced only when the user says so.
        const bool ownFile = !FOwnFile.isEmpty() && plainfile::sameFile(FOwnFile, target.FileName);
        if (!ownFile && plainfile::inspect(target.FileName).kind == plainfile::Kind::Regular &&
            !AnsweredReplace(ReplaceApplicationQuestion(target.FileName)))
            return;
        if (!replaced.isEmpty() &&
            !AnsweredReplace(
                QStringLiteral("保存文件夹中已有以下文件，保存会用本课题申报的附件将其替换：\n") +
                listed(replaced) + QStringLiteral("\n是否替换？")))
            return;

        // A loaded file that lacks a record gets it, named and limited as the template has
        // it, so that what was typed into its field is saved.
        const QStringList missing = TApplication::FromDocument(*FXML).MissingKeys();
        if (!missing.isEmpty()) {
            TOperateXML templ;
            templ.LoadFromFile(TemplateFile()); // a template that does not load: the table
            for (const QString& key : missing) {
                const TXMLRecord* model = templ.FindRecord(key);
                FXML->AddRecord(key, model ? model->Extra : FieldOf(key).title(),
                                model ? model->MaxLength : 0);
            }
        }
        values.ToDocument(*FXML);
        if (!QFileInfo(target.Folder).isDir() &&
            ::mkdir(QFile::encodeName(target.Folder).constData(), 0777) != 0) {
            warn(QStringLiteral("无法建立保存文件夹“%1”（%2）。未保存任何文件。")
                     .arg(quoted(target.Folder), plainfile::systemReason(errno)));
            return;
        }

        // The application file first: a save that cannot write it leaves no attachment
        // copies behind that a later save would have to take for someone else's files.
        QStringList added;
        for (const QString& key : FXML->AddedKeys())
            added << FieldOf(key).title();
        if (!FXML->SaveToFile(target.FileName)) {
            warn(QStringLiteral("课题申报信息未能保存到文件 ：\n  %1\n（%2）\n未保存任何文件。")
                     .arg(quoted(target.FileName), QuoteForMessage(FXML->ErrorText())));
            return;
        }

        FOwnFile = target.FileName;
        FSaveFolder = target.Folder;
        FFailedCopies.clear();
        for (const TAttachCopy& copy : plan.Copies) {
            const qsizetype failed = FFailedCopies.size();
            CopyAttachFile(copy.Source);
            if (FFailedCopies.size() > failed)
                FFailedCopies.last() =
                    rowLabel(copy.Row, rowTexts.value(copy.Row)) + FFailedCopies.last();
        }
        QStringList notSaved = FFailedCopies;
        for (const qsizetype row : plan.Unsaved)
            notSaved << rowLabel(row, rowTexts.value(row)) +
                            QStringLiteral("没有可保存的文件（名称是输入的，没有选择文件；或所载名"
                                           "称不是文件名）。");

        QString listError;
        try {
            UpdateSavedFileList(SavedListFile(), [&target](TSavedLines& lines) {
                AddSavedFile(lines, target.FileName);
                return true;
            });
        } catch (const EQueltError& e) {
            listError = e.Message();
        }

        // Stored once all of it went: a row whose file did not travel is still to be saved.
        if (notSaved.isEmpty())
            RememberStoredForm(target.FileName);
        else
            ForgetShownFile();
        const QString addedNote = added.isEmpty()
                                      ? QString()
                                      : QStringLiteral("\n已按模板添加原文件中缺少的字段：") +
                                            added.join(QStringLiteral("、"));
        if (notSaved.isEmpty() && listError.isEmpty()) {
            // The applicant learns now what the office will find on receiving it.
            QStringList findings;
            if (const TSaveCheck& check = SaveCheck())
                findings = check(target.FileName);
            Dialogs::Message done;
            done.text = QStringLiteral("保存成功，请检查文件 ：\n\r  ") + quoted(target.FileName) +
                        addedNote + SaveCheckText(findings);
            done.caption = kCaption;
            done.icon = Dialogs::Icon::Information;
            done.actionButton = QStringLiteral("打开所在文件夹");
            if (Dialogs::message(done) == Dialogs::Answer::Action &&
                !Dialogs::openUrl(QUrl::fromLocalFile(target.Folder)))
                warn(QStringLiteral("课题申报信息已保存，但未能打开文件夹 ：\n  %1\n"
                                    "（桌面没有可打开文件夹的程序）")
                         .arg(quoted(target.Folder)));
            return;
        }
        QString text =
            QStringLiteral("课题申报信息已保存到文件 ：\n  ") + quoted(target.FileName) + addedNote;
        if (!notSaved.isEmpty())
            text += QStringLiteral("\n但以下附件未能保存：\n") + listed(notSaved);
        if (!listError.isEmpty())
            text += QStringLiteral("\n保存列表未能更新，“加载”时将找不到该文件：\n  ") + listError;
        warn(text);
    } catch (const EQueltError& e) {
        // A conversion error quotes the value it could not read, whatever its length.
        warn(QuoteForMessage(e.Message()));
    } catch (const std::exception& e) {
        warn(QStringLiteral("保存未能完成（%1）。").arg(QuoteForMessage(ErrorMessage(e))));
    }
}
