/*
 * Converts a recovery form to the bytes of an XML field-record document and back. Composing first
 * builds a skeleton of empty records, loads it into a TOperateXML and then sets the values by key;
 * reading loads the bytes, checks that each expected record is there and only then hands over the
 * form. Both directions share the key constants and the row key functions, so a change to one of
 * these changes what is written and what is accepted together.
 */
#include "recovery/RecoveryCopy.h"

#include "application/FieldTable.h"
#include "base/PlainFile.h"
#include "base/TextRules.h"
#include "document/UnitXML.h"

namespace {

// Records of the copy's own, after the fields. Their keys cannot be field keys: every field
// key is a plain word.
const QString kFormatKey = QStringLiteral("recovery.format");
// Reading accepts exactly this text, so a new value makes copies written before unreadable.
const QString kFormat = QStringLiteral("1");
const QString kOwnerKey = QStringLiteral("recovery.owner");
const QString kChangedKey = QStringLiteral("recovery.changed");
const QString kRowsKey = QStringLiteral("recovery.rows");
QString rowTextKey(qsizetype row)
{
    return QStringLiteral("recovery.row.%1.text").arg(row);
}
QString rowFileKey(qsizetype row)
{
    return QStringLiteral("recovery.row.%1.file").arg(row);
}

// Appends a record with an empty value. Key and caption are escaped because they go into the XML
// as raw text.
void addRecord(QByteArray& xml, const QString& key, const QString& caption)
{
    xml += "  <Field key=\"" + key.toHtmlEscaped().toUtf8() + "\">\n    <Caption>" +
           caption.toHtmlEscaped().toUtf8() +
           "</Caption>\n    <Value></Value>\n    <MaxLength/>\n  </Field>\n";
}

} // namespace

QByteArray ComposeRecoveryCopy(const TRecoveryForm& given, QString* error)
{
    // The form always has its first row.
    TRecoveryForm form = given;
    // Reading refuses a row count below 1, so a form without rows is written with one empty row.
    if (form.RowTexts.isEmpty())
        form.RowTexts << QString();
    // The skeleton holds keys and captions only; every value goes in through the document,
    // which writes any text as XML can hold it.
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<QueltRecovery>\n";
    // Every key that gets a value further down needs its record here first, the rows included.
    addRecord(xml, kFormatKey, QStringLiteral("恢复副本格式"));
    for (const TField& field : Fields())
        addRecord(xml, field.key(), field.title());
    addRecord(xml, kOwnerKey, QStringLiteral("所属课题申报文件"));
    addRecord(xml, kChangedKey, QStringLiteral("最后修改时间"));
    addRecord(xml, kRowsKey, QStringLiteral("附件行数"));
    for (qsizetype row = 0; row < form.RowTexts.size(); ++row) {
        addRecord(xml, rowTextKey(row), QStringLiteral("附件行 %1").arg(row + 1));
        addRecord(xml, rowFileKey(row), QStringLiteral("附件行 %1 的文件").arg(row + 1));
    }
    xml += "</QueltRecovery>\n";

    const QString name = QStringLiteral("恢复副本");
    TOperateXML document;
    if (!document.LoadFromBytes(xml, name)) {
        *error = document.ErrorText();
        return QByteArray();
    }
    document.SetValue(kFormatKey, kFormat);
    form.Values.ToDocument(document);
    document.SetValue(kOwnerKey, form.OwnerFile);
    // Kept in UTC, so the moment stays right if the time zone changes: 14:30 at UTC+8 is stored as
    // 06:30 with a Z, and reading turns it back into local time.
    document.SetValue(kChangedKey, form.ChangedAt.toUTC().toString(Qt::ISODateWithMs));
    document.SetValue(kRowsKey, QString::number(form.RowTexts.size()));
    for (qsizetype row = 0; row < form.RowTexts.size(); ++row) {
        document.SetValue(rowTextKey(row), form.RowTexts[row]);
        // value() gives an empty string past the end, so a RowFiles shorter than RowTexts is
        // written as rows without a file.
        document.SetValue(rowFileKey(row), form.RowFiles.value(row));
    }
    QByteArray bytes;
    if (!document.SaveToBytes(&bytes, name)) {
        *error = document.ErrorText();
        return QByteArray();
    }
    return bytes;
}

bool ReadRecoveryCopyBytes(const QByteArray& bytes, const QString& name, TRecoveryForm* form,
                           QString* error)
{
    TOperateXML document;
    if (!document.LoadFromBytes(bytes, name)) {
        *error = document.ErrorText();
        return false;
    }
    // Checked before the fields, so that some other XML document is reported as not being a copy
    // rather than as a copy lacking fields.
    if (!document.HasKey(kFormatKey) || document.GetValue(kFormatKey) != kFormat) {
        *error = QStringLiteral("文件不是本程序的恢复副本，或其格式不明");
        return false;
    }
    // Filled apart from *form, which is assigned only after the last check: on failure the
    // caller's form stays as it was.
    TRecoveryForm read;
    read.Values = TApplication::FromDocument(document);
    if (!read.Values.MissingKeys().isEmpty()) {
        *error = QStringLiteral("恢复副本缺少字段：%1").arg(read.Values.MissingKeys().join(u'、'));
        return false;
    }
    // Tells a missing record from an empty one. An empty owner is valid and means a new
    // application, so its value alone could not show the damage.
    for (const QString& key : {kOwnerKey, kChangedKey, kRowsKey}) {
        if (!document.HasKey(key)) {
            *error = QStringLiteral("恢复副本缺少记录“%1”").arg(key);
            return false;
        }
    }
    read.OwnerFile = document.GetValue(kOwnerKey);
    read.ChangedAt = QDateTime::fromString(document.GetValue(kChangedKey), Qt::ISODateWithMs);
    if (!read.ChangedAt.isValid()) {
        *error = QStringLiteral("恢复副本的修改时间无法读取");
        return false;
    }
    read.ChangedAt = read.ChangedAt.toLocalTime();
    bool counted = false;
    // Text that is no whole number leaves counted false; zero and negative counts are refused as
    // well.
    const int rows = document.GetValue(kRowsKey).toInt(&counted);
    // A row count the copy does not hold rows for is a damaged copy, not fewer rows.
    if (!counted || rows < 1) {
        *error = QStringLiteral("恢复副本的附件行数无法读取");
        return false;
    }
    // Keys count from 0 and the message from 1: with a count of 2, rows 0 and 1 must each have
    // both records, and a missing row 1 is reported as the 2nd.
    for (int row = 0; row < rows; ++row) {
        if (!document.HasKey(rowTextKey(row)) || !document.HasKey(rowFileKey(row))) {
            *error = QStringLiteral("恢复副本缺少第 %1 个附件行").arg(row + 1);
            return false;
        }
        read.RowTexts << document.GetValue(rowTextKey(row));
        read.RowFiles << document.GetValue(rowFileKey(row));
    }
    *form = read;
    return true;
}

bool ReadRecoveryCopy(const QString& file, TRecoveryForm* form, QString* error)
{
    QByteArray bytes;
    QString reason;
    // Covers reading the file only; what the bytes hold is judged by ReadRecoveryCopyBytes, which
    // sets its own error.
    if (!plainfile::readWhole(file, &bytes, &reason)) {
        *error = reason;
        return false;
    }
    return ReadRecoveryCopyBytes(bytes, file, form, error);
}

QString RecoveryTitle(const TRecoveryForm& form)
{
    // Trimmed first, so a title of blanks gets the placeholder too and the question never shows an
    // empty name.
    const QString title = TrimText(form.Values.Value(FieldHeldBy(u"edtKtmc")));
    return title.isEmpty() ? QStringLiteral("（未填课题名称）") : title;
}
