/*
 * Turns an application's stored field values into the captioned rows a paper form prints, and
 * supplies the stamp, page number and signature texts that go with them. PaperRows walks the
 * fields in sheet order, joins the sub-category into the category's row, and passes the other
 * fields to rowOf, which picks caption and paragraphs by the field's kind. Nothing here measures
 * or draws: Group and Splittable only tell the code that lays out the pages what it may do with a
 * row.
 */
#include "print/PaperRows.h"

#include "application/Application.h"
#include "application/FieldTable.h"

#include <QFileInfo>

namespace {

// SheetGrid has to stay first, with value 0: the category row never sets its Group and relies on
// the default of TPaperRow.
enum Group { SheetGrid, Memos, Attachments };

QStringList paragraphsOf(QString text)
{
    // The pair goes first. Were lone returns replaced before it, "a\r\nb" would become "a\n\nb"
    // and print an empty paragraph between the two.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    // Splitting an empty text gives one empty string, so the result always has at least one
    // paragraph.
    return text.split(u'\n');
}

// A coded value that names no item still shows what is stored, so a wrong code is seen
// on paper instead of an empty cell.
QString codedText(const TApplication& application, const TField& field)
{
    const QString title = application.DisplayText(field);
    // The lists' first entry asks for a choice: the sheet shows it, the paper leaves the
    // cell empty for the choice that was not made.
    if (title == u"--请选择--")
        return QString();
    const QString& stored = application.Value(field.key());
    // A stored "99" without a title prints as （代码“99”无对应项）; a stored value of blanks only counts
    // as empty.
    if (title.isEmpty() && !stored.trimmed().isEmpty())
        return QStringLiteral("（代码“%1”无对应项）").arg(stored);
    return title;
}

TPaperRow rowOf(const TApplication& application, const TField& field, int group)
{
    TPaperRow row;
    row.Caption = field.title();
    row.Group = group;
    switch (field.Kind) {
    case TFieldKind::Amount:
        row.Caption += QStringLiteral("（万元）");
        row.Paragraphs = paragraphsOf(application.Value(field.key()));
        break;
    case TFieldKind::Coded:
        row.Paragraphs = {codedText(application, field)};
        break;
    case TFieldKind::Memo:
        row.Paragraphs = paragraphsOf(application.Value(field.key()));
        row.Splittable = true;
        break;
    case TFieldKind::Attach: {
        const QStringList names = application.AttachNames();
        // The number is filled in before the name, so a "%1" inside a file name is printed as it
        // stands.
        for (qsizetype i = 0; i < names.size(); ++i)
            row.Paragraphs << QStringLiteral("%1. %2").arg(i + 1).arg(names[i]);
        row.Splittable = true;
        break;
    }
    default:
        row.Paragraphs = paragraphsOf(application.Value(field.key()));
        break;
    }
    // Reached only by an application without attachments; the other kinds have given a paragraph
    // already.
    if (row.Paragraphs.isEmpty())
        row.Paragraphs << QString();
    return row;
}

} // namespace

std::vector<TPaperRow> PaperRows(const TApplication& application)
{
    std::vector<TPaperRow> rows;
    for (const TField* field : FieldsInSheetOrder()) {
        if (field->Coding == TFieldCoding::SubCategory)
            continue; // in the category's row
        if (field->Coding == TFieldCoding::Category) {
            // The category and its sub-category stand in one row, as on the sheet.
            TPaperRow category;
            category.Caption = field->title();
            // Always two paragraphs, the second one empty when no sub-category is chosen.
            category.Paragraphs = {codedText(application, *field),
                                   codedText(application, FieldOf(u"kySort2"))};
            rows.push_back(category);
            continue;
        }
        const int group = field->Kind == TFieldKind::Memo     ? Memos
                          : field->Kind == TFieldKind::Attach ? Attachments
                                                              : SheetGrid;
        rows.push_back(rowOf(application, *field, group));
    }
    return rows;
}

QString ContinuedCaption(const QString& caption)
{
    return caption + QStringLiteral("（续）");
}

QString StampText(const TPaperStamp& stamp)
{
    if (stamp.IsDraft())
        return QStringLiteral("草稿（未保存）");
    // Both values go in with one arg call, so a "%2" within the file name is not taken for the
    // place of the time.
    return QStringLiteral("文件：%1　保存于 %2")
        .arg(QFileInfo(stamp.FileName).fileName(),
             stamp.SavedAt.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
}

QString PageNumberText(int page, int pages)
{
    return QStringLiteral("第 %1 页　共 %2 页").arg(page).arg(pages);
}

const QStringList& SignatureLabels()
{
    static const QStringList labels = {QStringLiteral("课题负责人（签字）："),
                                       QStringLiteral("申报单位（盖章）："),
                                       QStringLiteral("法定代表人（签字）：")};
    return labels;
}

bool IsSealLabel(const QString& label)
{
    // Goes by the label's wording, full-width brackets included, so rewording the seal entry in
    // SignatureLabels must keep "（盖章）".
    return label.contains(u"（盖章）");
}

QString SignatureDateText()
{
    return QStringLiteral("____年____月____日");
}
