#pragma once

#include "application/FieldTable.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

class TOperateXML;

// A coded value read back the way the form shows it: the list position it selects and that
// item's title. A value that does not read at all keeps the conversion message instead.
struct TDecoded
{
    int Index = -1; // the position selected; may lie outside the list
    QString Title;  // the list's item at Index; empty when there is none
    QString Error;  // the conversion message when the value does not read
    bool inList() const { return Error.isEmpty() && !Title.isNull(); }
};

// The fill-in date read back the way the form shows it.
struct TDecodedDate
{
    QDate Date;    // invalid when the value does not read
    QString Error; // the conversion message then
};

// One application's values, apart from any widget: the stored text of every field of the
// field table, as a saved file holds it, and what the coded ones mean. Save writes one into
// the document, Load reads one from it; the print view and the office check read one too.
class TApplication
{
public:
    TApplication(); // every value empty

    // The values of every field key the document holds; keys it lacks stay empty and are
    // listed by MissingKeys().
    static TApplication FromDocument(const TOperateXML& document);
    // Sets every field key the document has. Keys the document lacks are left out; the
    // caller decides whether that is an error (MissingKeys of the document's own read).
    void ToDocument(TOperateXML& document) const;

    // The stored text of a field key. Throws EQueltError for a key the table lacks.
    const QString& Value(QStringView key) const;
    // The stored text of a field of the table, without looking its key up.
    const QString& Value(const TField& field) const;
    void SetValue(QStringView key, const QString& value);
    void SetValue(const TField& field, const QString& value);
    // Keys of the table that the document read by FromDocument did not hold.
    const QStringList& MissingKeys() const { return FMissingKeys; }

    // --- what the coded values mean ---
    TDecoded Category() const;     // "kySort1"
    TDecoded SubCategory() const;  // "kySort2", among the sub-categories of Category()
    TDecoded Region() const;       // "Place"
    TDecoded ItemLevel() const;    // "itemLevel"
    TDecoded Education() const;    // "schoolrecord"
    TDecodedDate FillDate() const; // "fillTime"; an empty value reads as no date here
    // What a list field (kind Coded) selects: one of the five above by the field's coding.
    // Throws EQueltError for a field that is no list.
    TDecoded Selection(const TField& field) const;
    // Whether the sub-category code names a sub-category of the stored category: its first
    // two characters are the category's prefix and it selects an item of that category.
    bool SubCategoryBelongs() const;
    // The attachment names of the attach value, in order, empty parts left out.
    QStringList AttachNames() const;

    // A field's value as a reader sees it: a coded field's title (empty when it selects
    // nothing), the date as stored, the attachment names joined by "；", texts as stored.
    QString DisplayText(const TField& field) const;

    // The required fields whose value is empty (after the form's trim, or no selection), in
    // validation's order: all of them, not only the first.
    std::vector<const TField*> MissingRequired() const;

    friend bool operator==(const TApplication&, const TApplication&) = default;

private:
    QStringList FValues; // one per field, in table order
    QStringList FMissingKeys;
};
