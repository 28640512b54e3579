#pragma once

#include "application/FieldTable.h"

#include <QString>
#include <QStringList>

#include <span>
#include <vector>

class QLabel;
class QObject;
class QWidget;
class TComboBox;
class TCustomFlatEdit;
class TCustomMemo;
class TFlatDateTimePicker;

// The control of each field of a field table, looked up once by its name among a form's
// children. A row that names a control the form lacks, or one of another kind than the
// field's kind needs, fails wherever its control is asked for: nothing goes nowhere.
class TFieldControls
{
public:
    // Looks the control of every field up among form's descendants.
    void Resolve(const QObject* form, std::span<const TField> fields = Fields());

    // Each throws EQueltError naming the field and its control when the form has no such
    // control or it is not of the kind asked for.
    QWidget* Control(const TField& field) const;
    TCustomFlatEdit* Edit(const TField& field) const; // kinds Text, Digits, Amount, Attach
    TCustomMemo* Memo(const TField& field) const;     // kind Memo
    TComboBox* List(const TField& field) const;       // kind Coded
    TFlatDateTimePicker* DatePicker(const TField& field) const; // kind Date

    // The field's caption label on the sheet; nullptr when the table gives it none. Throws
    // EQueltError when the table names a label the form lacks.
    QLabel* Label(const TField& field) const;

    // The whole text of a field of the kinds Text, Digits, Amount and Memo, as stored.
    QString Text(const TField& field) const;
    void SetText(const TField& field, const QString& text) const;

    // One line for each field whose control is missing or of another kind than the field
    // needs, or whose caption label is missing; empty when the table and the form agree.
    QStringList Problems() const;

private:
    qsizetype indexOf(const TField& field) const;
    template <typename T> T* as(const TField& field) const;

    std::span<const TField> FFields;
    std::vector<QWidget*> FControls; // per field; nullptr when missing
    std::vector<QLabel*> FLabels;    // per field; nullptr when missing or none
};
