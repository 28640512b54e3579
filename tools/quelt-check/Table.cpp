/*
 * Turns one checked entry into a row of typed cells and supplies the head that goes with it. The
 * head, the rows and the column lookup all take the field columns from one ordered list, so a
 * title, its cells and its index stay aligned. Each cell keeps its display text beside the number
 * or date read from it, so the same row serves plain text and a typed sheet.
 */
#include "Table.h"

#include "application/Amounts.h"
#include "application/FieldTable.h"
#include "base/Errors.h"

namespace {

TCell text(const QString& value)
{
    TCell cell;
    cell.Value = value;
    return cell;
}

TCell number(qsizetype value)
{
    TCell cell;
    cell.Type = TCell::Number;
    cell.Amount = double(value);
    cell.Value = QString::number(value);
    return cell;
}

// The display text stays in the cell whatever happens: an amount that ReadAmount refuses with
// EConvertError, or a date that does not read, is left a Text cell showing what was entered.
TCell fieldCell(const TChecked& checked, const TField& field)
{
    const TApplication& values = checked.Values;
    const QString key = field.key();
    if (key == u"kySort2")
        // A code of another category names no sub-category of this one.
        return text(values.SubCategoryBelongs() ? values.DisplayText(field) : QString());
    TCell cell = text(values.DisplayText(field));
    // A blank amount stays Text, so it cannot appear as a zero.
    if (field.Kind == TFieldKind::Amount && !cell.Value.trimmed().isEmpty()) {
        try {
            cell.Amount = ReadAmount(cell.Value);
            cell.Type = TCell::Number;
            cell.Money = true;
        } catch (const EConvertError&) {
        }
    } else if (field.Kind == TFieldKind::Date) {
        if (const std::optional<QDate> day = ReadStoredDate(cell.Value)) {
            cell.Type = TCell::Date;
            cell.Day = *day;
        }
    }
    return cell;
}

// The fields in the table's order, the amounts moved up beside the first of them.
const std::vector<const TField*>& tableFields()
{
    // Built on the first call and kept for the whole run. The list holds pointers into Fields(),
    // so that container must outlive it and must not reallocate.
    static const std::vector<const TField*> fields = [] {
        std::vector<const TField*> ordered;
        bool amountsPlaced = false;
        for (const TField& field : Fields()) {
            if (field.Kind != TFieldKind::Amount) {
                ordered.push_back(&field);
            } else if (!amountsPlaced) {
                // For fields a, amount1, b, amount2 the order becomes a, amount1, amount2, b; the
                // flag keeps the second amount from adding them again.
                for (const TField& amount : Fields())
                    if (amount.Kind == TFieldKind::Amount)
                        ordered.push_back(&amount);
                amountsPlaced = true;
            }
        }
        return ordered;
    }();
    return fields;
}

} // namespace

int TableColumn(QStringView key)
{
    const std::vector<const TField*>& fields = tableFields();
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i]->key() == key)
            return kFirstFieldColumn + int(i);
    return -1;
}

QStringList TableHead()
{
    QStringList head = {QStringLiteral("文件夹"), QStringLiteral("文件"), QStringLiteral("结果"),
                        QStringLiteral("问题数"), QStringLiteral("问题")};
    for (const TField* field : tableFields())
        head << field->title();
    head << QStringLiteral("附件数");
    return head;
}

QString ResultText(const TChecked& checked)
{
    if (!checked.IsApplication)
        return QStringLiteral("跳过");
    if (checked.problems() > 0)
        return QStringLiteral("有问题");
    return checked.warnings() > 0 ? QStringLiteral("警告") : QStringLiteral("通过");
}

std::vector<TCell> TableRow(const TReceived& received, const TChecked& checked)
{
    std::vector<TCell> row;
    row.push_back(text(FolderPath(received, checked.Folder)));
    row.push_back(text(checked.File));
    row.push_back(text(ResultText(checked)));
    if (!checked.IsApplication) {
        // An entry that yields no application: why, and nothing else.
        row.push_back(number(0));
        row.push_back(text(checked.Skipped));
        // Pads with empty Text cells to the head's width, so skipped entries line up with full
        // rows.
        row.resize(size_t(TableHead().size()));
        return row;
    }
    // Counts the same list whose texts are joined in the next cell.
    row.push_back(number(qsizetype(checked.Findings.size())));
    QStringList findings;
    for (const TFinding& finding : checked.Findings)
        findings << finding.Text;
    row.push_back(text(findings.join(u'；')));
    for (const TField* field : tableFields())
        row.push_back(fieldCell(checked, *field));
    row.push_back(number(checked.Values.AttachNames().size()));
    return row;
}
