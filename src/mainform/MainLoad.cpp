// The load flow: a saved application chosen from the saved-file list back into the form.
#include "mainform/UnitMain.h"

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
        // A list that cannot be read is said before the chooser; no list yet is an empty one.
        if (plainfile::inspect(listFile).kind != plainfile::Kind::Missing) {
            try {
                ReadSavedFileList(listFile);
            } catch (const EQueltError& e) {
                warn(e.Message() + QStringLiteral("\n未加载任何文件。"));
                return;
            }
        }

        QString chosen = listFile;
        QByteArray chosenLine;
        if (!SelectListFile(QStringLiteral("加载以前所保存的课题申报信息"), chosen, &chosenLine))
            return;
        // Blanks around a listed path are not part of it.
        if (LoadFile(TrimText(chosen), chosenLine))
            Dialogs::message(QStringLiteral("加载文件数据完成"), kCaption,
                             Dialogs::Icon::Information);
    } catch (const EQueltError& e) {
        warn(QuoteForMessage(e.Message()));
    } catch (const std::exception& e) {
        warn(QStringLiteral("加载未能完成（%1）。").arg(QuoteForMessage(ErrorMessage(e))));
    }
}

void TfrmQuelt::OpenFile(const QString& fileName)
{
    if (!FXML)
        return;
    // A form that holds unsaved work (a recovered copy, say) is not replaced without asking.
    if (!CloseAllowed())
        return;
    // The list holds full paths; a name given relative to the working folder becomes one.
    LoadFile(QFileInfo(fileName).absoluteFilePath(), QByteArray());
}

bool TfrmQuelt::LoadFile(const QString& path, const QByteArray& chosenLine)
{
    try {
        const QString listFile = SavedListFile();

        // The file is looked at without blocking on a pipe, and inside its folder no link
        // is read through.
        QString failure;
        {
            plainfile::Reader file;
            if (!file.open(path, plainfile::Links::Refuse)) {
                failure = file.errorText();
            } else if (file.size() > kFileLimit) {
                warn(QStringLiteral("文件 ：\n  %1\n超过 64 MB 的上限，课题申报文件不会这么大。"
                                    "未加载该文件，表单未作改动。")
                         .arg(quoted(path)));
                return false;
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
            return false;
        }
        const QString refusal = BoundRefusal(path, *loaded);
        if (!refusal.isEmpty()) {
            warn(refusal);
            return false;
        }
        FXML = std::move(loaded);
        FLoadedFolder = QFileInfo(path).absolutePath();

        // Every field into its control in the table's load order: the category first, as
        // choosing it refills the sub-categories, and the focus goes to it.
        const TApplication values = TApplication::FromDocument(*FXML);
        for (const TField* field : FieldsInLoadOrder()) {
            const QString& value = values.Value(*field);
            switch (field->Kind) {
            case TFieldKind::Coded:
            case TFieldKind::Date:
                DecodeKey(field->key(), value);
                if (field->Coding == TFieldCoding::Category)
                    FocusByProgram(FFieldControls.Control(*field));
                break;
            case TFieldKind::Attach:
                RestoreAttachRows(path, value);
                break;
            case TFieldKind::Text:
            case TFieldKind::Digits:
            case TFieldKind::Amount:
            case TFieldKind::Memo:
                FFieldControls.SetText(*field, value);
                break;
            }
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
        return true;
    } catch (const EQueltError& e) {
        // A conversion error quotes the value it could not read, whatever its length.
        warn(QuoteForMessage(e.Message()));
    } catch (const std::exception& e) {
        warn(QStringLiteral("加载未能完成（%1）。").arg(QuoteForMessage(ErrorMessage(e))));
    }
    return false;
}
