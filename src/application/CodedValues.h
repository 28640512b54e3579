#pragma once

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QStringView>

// Reads a whole number as the conversion routines of the form do: optional blanks at
// either end, an optional "+" or "-", then decimal digits, within the 32-bit range.
// Throws EConvertError "'<text>' 不是有效的整数值" otherwise (empty text too).
int StrToInt(QStringView Text);

// The lists behind the coded controls, and the rules that turn a selection into its
// stored text and back. An index is 0-based; -1 means nothing is selected. Decoding gives
// the index to select, which may lie outside the list (the list then shows nothing).
namespace CodedValues {

// --- list contents ---
const QStringList& CategoryItems();       // cbKtlb1: 3 topic categories
const QStringList& MasterSubCategories(); // cbKtlbAll: 29 items "CCSS title"
const QStringList& RegionNames();         // CityName: 13 names
const QStringList& RegionCodes();         // CountryName: 13 codes, paired with the names
const QStringList& ItemLevelItems();      // cbItemLevel
const QStringList& EducationItems();      // schoolrecordcomb
const QStringList& IndustryItems();       // cbktlb3 and cbktlb4

// --- "kySort1": the category ---
// "0" followed by (index + 1): "01".."03"; nothing selected gives "00".
QString EncodeCategory(int ItemIndex);
// The value as a whole number, minus 1 (the lowest whole number stays itself: it selects
// nothing either way).
int DecodeCategory(QStringView Value);

// --- the cascade ---
// The two-character prefix that selects a category's sub-categories: "00" for none.
QString CategoryPrefix(int CategoryIndex);
// Titles (from the 6th character on) of the master items that start with the category's
// prefix, in master-list order.
QStringList SubCategoryTitles(const QStringList& Master, int CategoryIndex);

// --- "kySort2": the sub-category ---
// "0", category + 1, then the sub-index on two digits ("0100".."0312"). With no
// sub-category selected the code ends in "-1", so that it reads back as no selection.
QString MakeSubCategoryCode(int CategoryIndex, int SubIndex);
// Characters 3 and 4 of the value as a whole number; the first two are not looked at.
int DecodeSubCategory(QStringView Value);

// Whether a sub-category code belongs to the category at CategoryIndex: four digits, the
// category's prefix, and a position among that category's sub-categories; with a Shown
// title (what a list shows for the code), that position's title is it. The one rule that
// the window's save, the value type and the office check apply.
enum class TSubCategoryFit { Belongs, NotFourDigits, OtherCategory, NotInList };
TSubCategoryFit FitSubCategory(int CategoryIndex, QStringView Code, const QString* Shown = nullptr);

// --- "Place": the region ---
// The code paired with the selected name; empty with no region selected.
QString EncodeRegion(int CityIndex, const QStringList& Codes);
// Position of the value among the codes (whole item, letter case ignored), or -1.
int DecodeRegion(QStringView Value, const QStringList& Codes);

// --- "itemLevel" ---
QString EncodeItemLevel(int ItemIndex); // decimal of the index; "-1" with none
int DecodeItemLevel(QStringView Value); // empty gives 0, else the whole number

// --- "schoolrecord": education ---
QString EncodeSchoolRecord(int ItemIndex); // two digits: "00".."05"
int DecodeSchoolRecord(QStringView Value); // the whole number

// --- "fillTime": the fill-in date ---
// "YYYY-MM-DD"; the time of day is not stored.
QString EncodeFillTime(const QDate& Date);
// Empty text gives Now. Otherwise the stored form YYYY-MM-DD is read whatever the regional
// setting, then the locale's short date (its order of day, month and year and its date
// separator), each optionally followed by a time. Throws EConvertError
// "'<text>' 不是有效的日期和时间" when the text reads as neither.
QDateTime DecodeFillTime(QStringView Value, const QLocale& Locale = QLocale::system(),
                         const QDateTime& Now = QDateTime::currentDateTime());

} // namespace CodedValues
