#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <vector>

class TApplication;

// One row of the paper form's table: a caption and its value as paragraphs (the value's
// own line breaks; each paragraph wraps on its own).
struct TPaperRow
{
    QString Caption;
    QStringList Paragraphs;  // never empty: an empty value is one empty paragraph
    int Group = 0;           // rows of one group stand between heavier rules
    bool Splittable = false; // may continue on the next page, its caption marked "（续）"
};

// The rows of the paper form, in the sheet's order: the fields of the sheet's two columns
// row by row (left, then right), the two memos, the numbered attachments. Coded fields
// show their titles, amounts carry "（万元）" in their caption, the date is as stored.
std::vector<TPaperRow> PaperRows(const TApplication& application);

// A continued row's caption.
QString ContinuedCaption(const QString& caption);

// What the footer says besides the page number: the application file and when it was
// saved, or that the pages show a draft.
struct TPaperStamp
{
    QString FileName; // the application file (a path or a bare name); empty: a draft
    QDateTime SavedAt;
    bool IsDraft() const { return FileName.isEmpty(); }
};

// "草稿（未保存）", or "文件：NAME　保存于 yyyy-MM-dd HH:mm" with the file's name part.
QString StampText(const TPaperStamp& stamp);
// "第 N 页　共 M 页".
QString PageNumberText(int page, int pages);

// The signature block's entries, each signed (or sealed) and dated on paper.
const QStringList& SignatureLabels();
// The entry that takes the unit's seal rather than a signature.
bool IsSealLabel(const QString& label);
QString SignatureDateText(); // "____年____月____日"
