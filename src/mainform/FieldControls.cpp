/*
 * Ties a table of field descriptions to the widgets of a form and gives typed access to them.
 * Resolve does the lookup once and stores the results in arrays parallel to the table, without
 * complaint about what it did not find. The accessors turn a field into its position, check the
 * stored widget against the field's kind and throw when it is missing or unsuitable. Problems runs
 * the same checks over the whole table and collects the messages instead of throwing.
 */
#include "mainform/FieldControls.h"

#include "base/Errors.h"

#include <QLabel>
#include <QWidget>

#include <functional>

#include "platform/Combos.h"
#include "platform/DateTimePicker.h"
#include "platform/FlatEdit.h"
#include "platform/Memos.h"

namespace {

// Whether control is of the class the field's kind is held in.
bool fitsKind(TFieldKind kind, const QWidget* control)
{
    // The casts accept derived classes as well, so a form may use any descendant of the class
    // named here.
    switch (kind) {
    case TFieldKind::Text:
    case TFieldKind::Digits:
    case TFieldKind::Amount:
    case TFieldKind::Attach:
        return qobject_cast<const TCustomFlatEdit*>(control) != nullptr;
    case TFieldKind::Memo:
        return qobject_cast<const TCustomMemo*>(control) != nullptr;
    case TFieldKind::Coded:
        return qobject_cast<const TComboBox*>(control) != nullptr;
    case TFieldKind::Date:
        return qobject_cast<const TFlatDateTimePicker*>(control) != nullptr;
    }
    // Reached only by a value that is none of the listed kinds; no control fits it.
    return false;
}

QString missingControl(const TField& field)
{
    return QStringLiteral("窗口中没有字段“%1”（%2）的控件 %3")
        .arg(field.title(), field.key(), field.control());
}

QString wrongControl(const TField& field, const QWidget* control)
{
    return QStringLiteral("字段“%1”（%2）的控件 %3 是 %4，与字段的类型不符")
        .arg(field.title(), field.key(), field.control(),
             QString::fromLatin1(control->metaObject()->className()));
}

QString missingLabel(const TField& field)
{
    return QStringLiteral("窗口中没有字段“%1”（%2）的标题 %3")
        .arg(field.title(), field.key(), field.label());
}

} // namespace

void TFieldControls::Resolve(const QObject* form, std::span<const TField> fields)
{
    // Only a view of the table is kept, so the table must outlive this object. The widgets are
    // held as plain pointers and must not be deleted while in use here.
    FFields = fields;
    FControls.assign(fields.size(), nullptr);
    FLabels.assign(fields.size(), nullptr);
    for (size_t i = 0; i < fields.size(); ++i) {
        // findChild searches all levels below the form and gives nullptr when nothing matches;
        // that is stored and reported later.
        FControls[i] = form->findChild<QWidget*>(fields[i].control());
        if (fields[i].Label)
            FLabels[i] = form->findChild<QLabel*>(fields[i].label());
    }
}

qsizetype TFieldControls::indexOf(const TField& field) const
{
    // Fields are identified by address, not by key, so a copy of a table entry is refused.
    // std::less orders even unrelated pointers, which plain < does not guarantee. Before Resolve
    // the view is empty and every field is refused.
    const std::less<const TField*> before;
    if (before(&field, FFields.data()) || !before(&field, FFields.data() + FFields.size()))
        throw EQueltError(
            QStringLiteral("字段“%1”（%2）不在窗口的字段表中").arg(field.title(), field.key()));
    return &field - FFields.data();
}

QWidget* TFieldControls::Control(const TField& field) const
{
    QWidget* control = FControls[size_t(indexOf(field))];
    // Absence is tested before kind, so the message tells a missing control from one of the wrong
    // class.
    if (!control)
        throw EQueltError(missingControl(field));
    if (!fitsKind(field.Kind, control))
        throw EQueltError(wrongControl(field, control));
    return control;
}

template <typename T> T* TFieldControls::as(const TField& field) const
{
    QWidget* control = Control(field);
    // Control has matched the widget to the field's kind, but not to the type the caller wants.
    // Edit() on a Memo field passes that check and fails here.
    if (auto* typed = qobject_cast<T*>(control))
        return typed;
    throw EQueltError(wrongControl(field, control));
}

TCustomFlatEdit* TFieldControls::Edit(const TField& field) const
{
    return as<TCustomFlatEdit>(field);
}

TCustomMemo* TFieldControls::Memo(const TField& field) const
{
    return as<TCustomMemo>(field);
}

TComboBox* TFieldControls::List(const TField& field) const
{
    return as<TComboBox>(field);
}

TFlatDateTimePicker* TFieldControls::DatePicker(const TField& field) const
{
    return as<TFlatDateTimePicker>(field);
}

QLabel* TFieldControls::Label(const TField& field) const
{
    QLabel* label = FLabels[size_t(indexOf(field))];
    // A null label has two meanings: the table names none, which is returned as nullptr, or the
    // form lacks it, which throws.
    if (!label && field.Label)
        throw EQueltError(missingLabel(field));
    return label;
}

QString TFieldControls::Text(const TField& field) const
{
    if (field.Kind == TFieldKind::Memo)
        return Memo(field)->Text();
    // Coded and Date fields are refused before their control is looked at; the kinds left over,
    // Attach included, are read through the flat edit.
    if (field.Kind == TFieldKind::Coded || field.Kind == TFieldKind::Date)
        throw EQueltError(
            QStringLiteral("字段“%1”（%2）存储的是代码，不是文字").arg(field.title(), field.key()));
    return Edit(field)->Text();
}

void TFieldControls::SetText(const TField& field, const QString& text) const
{
    // Takes the same branches as Text, so a kind that can be read as text can also be written.
    if (field.Kind == TFieldKind::Memo)
        Memo(field)->SetText(text);
    else if (field.Kind == TFieldKind::Coded || field.Kind == TFieldKind::Date)
        throw EQueltError(
            QStringLiteral("字段“%1”（%2）存储的是代码，不是文字").arg(field.title(), field.key()));
    else
        Edit(field)->SetText(text);
}

QStringList TFieldControls::Problems() const
{
    QStringList problems;
    for (size_t i = 0; i < FFields.size(); ++i) {
        if (!FControls[i])
            problems << missingControl(FFields[i]);
        else if (!fitsKind(FFields[i].Kind, FControls[i]))
            problems << wrongControl(FFields[i], FControls[i]);
        // Checked apart from the control, so a field lacking both its control and its label adds
        // two lines.
        if (FFields[i].Label && !FLabels[i])
            problems << missingLabel(FFields[i]);
    }
    return problems;
}
