#pragma once

#include <QString>
#include <QStringView>

#include <span>
#include <vector>

// What kind of value a field holds, and so how it is stored and read back.
enum class TFieldKind {
    Text,   // a single-line text, stored as typed
    Digits, // a single-line text of digits (the postcode)
    Amount, // an amount in ten thousand yuan, stored as typed
    Memo,   // a multi-line text, lines joined by CR LF
    Coded,  // a list selection, stored as its code
    Date,   // the fill-in date, stored as YYYY-MM-DD
    Attach, // the attachment names joined by ";"
};

// Which coding rule turns a coded field's selection into its stored text and back.
enum class TFieldCoding {
    None,        // not coded: stored as the control holds it
    Category,    // the topic category: "01".."03"
    SubCategory, // the sub-category within the category: "0100".."0312"
    Region,      // the region: its code "1371".."1383"
    ItemLevel,   // the item level: its index
    Education,   // the education level: its index on two digits
    FillDate,    // the fill-in date: "YYYY-MM-DD"
};

// One field of the application: its record key in the document and everything the form,
// the saved file and the office's tools say about it. The one table of these is the only
// place that binds keys to controls.
struct TField
{
    const char* Key;         // record key, exactly as the template writes it
    const char* Control;     // object name of the control that holds it
    const char16_t* Caption; // the caption on the sheet, blanks and colon included
    const char16_t* Title;   // the caption without blanks and colon: table heads, messages
    TFieldKind Kind;
    bool Limited;             // start-up gives the control the template's limit for the key
    const char16_t* Required; // validation's message when it is empty; nullptr: optional
    int CheckOrder;           // place among the required fields in validation; -1: none
    int LoadOrder;            // place in which Load puts it into its control
    TFieldCoding Coding;      // for the kinds Coded and Date
    int SheetOrder;           // place on the sheet as it is read (and printed); -1: hidden
    const char* Label;        // object name of its caption label on the sheet; nullptr: none

    QString key() const { return QString::fromLatin1(Key); }
    QString control() const { return QString::fromLatin1(Control); }
    QString label() const { return Label ? QString::fromLatin1(Label) : QString(); }
    QString caption() const { return QString::fromUtf16(Caption); }
    QString title() const { return QString::fromUtf16(Title); }
    QString requiredMessage() const { return Required ? QString::fromUtf16(Required) : QString(); }
    // Stored as a code that its controls' selection is read from and put back into.
    bool coded() const { return Kind == TFieldKind::Coded || Kind == TFieldKind::Date; }
};

// Every field, in the order of the field map.
std::span<const TField> Fields();
// The field whose sheet caption is the label of that object name, or nullptr.
const TField* FieldLabelled(QStringView label);
// The required fields in validation's order (neither the tab order nor the screen's).
std::span<const TField* const> RequiredFields();
// Every field in the order in which Load puts it into the form.
std::span<const TField* const> FieldsInLoadOrder();
// The fields the sheet shows, as it is read: left to right, top to bottom.
std::span<const TField* const> FieldsInSheetOrder();
// The field of a key (exact match), or nullptr.
const TField* FindField(QStringView key);
// The field of a key; throws EQueltError naming the key when the table has none, so a
// misspelt key fails loudly instead of going nowhere.
const TField& FieldOf(QStringView key);
// The field its control holds, for code that names a field apart from its record key (which
// the template decides); throws EQueltError like FieldOf.
const TField& FieldHeldBy(QStringView control);

// Puts another table in place of the program's for as long as it lives, and the program's
// back after: tests change a row and see every flow follow. Windows and values made while
// it lives belong to it. Not while another thread reads the table.
class TFieldTableSwap
{
public:
    explicit TFieldTableSwap(std::vector<TField> fields);
    ~TFieldTableSwap();
    TFieldTableSwap(const TFieldTableSwap&) = delete;
    TFieldTableSwap& operator=(const TFieldTableSwap&) = delete;

private:
    std::vector<TField> FFields;
    std::span<const TField> FPrevious;
};

// The program's own table, as it is built in, whatever table is in place.
std::span<const TField> BuiltInFields();
