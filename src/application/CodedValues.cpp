#include "application/CodedValues.h"

#include <algorithm>

#include "base/Errors.h"

#include <QTime>

#include <limits>

namespace {

// ASCII digits alone count. QChar::isDigit also accepts digits of other scripts, and subtracting
// '0' from those would give a wrong value.
bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Passes U+0020 only, so a tab stops it. pos may equal text.size() afterwards, so a caller checks
// the bound before it reads a character.
void skipBlanks(QStringView text, qsizetype& pos)
{
    while (pos < text.size() && text[pos] == u' ')
        ++pos;
}

// Being noreturn, this and invalidDateTime may end a function that returns a value, as
// DecodeFillTime does.
[[noreturn]] void invalidInteger(QStringView text)
{
    throw EConvertError(InvalidIntegerMessage(text));
}

[[noreturn]] void invalidDateTime(QStringView text)
{
    throw EConvertError(InvalidDateTimeMessage(text));
}

// How a short date is written: the order of its parts ('D', 'M', 'Y') and the separator.
struct DateShape
{
    QString Order;
    QChar Separator;
};

// Walks the locale's short format and notes each part the first time its letter appears.
// "dd.MM.yyyy" gives the order DMY and the separator '.', and "M/d/yy" gives MDY and '/'.
DateShape shortDateShape(const QLocale& locale)
{
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    DateShape shape;
    bool quoted = false;
    bool afterField = false;
    for (const QChar c : format) {
        if (c == u'\'') {
            // Text between quotes is literal, so a letter in it must not count as a date part. A
            // doubled quote switches twice and leaves the state as it was.
            quoted = !quoted;
            continue;
        }
        if (quoted)
            continue;
        QChar part;
        if (c == u'd')
            part = u'D';
        else if (c == u'M')
            part = u'M';
        else if (c == u'y')
            part = u'Y';
        if (!part.isNull()) {
            if (!shape.Order.contains(part))
                shape.Order += part;
            // A separator counts only once a part has been seen, so punctuation in front of the
            // first part is not taken for it.
            afterField = true;
        } else if (afterField && shape.Separator.isNull() && !c.isLetter() && c != u' ') {
            shape.Separator = c;
        }
    }
    // A format that names fewer than three parts keeps the usual order for the rest.
    for (const QChar part : {u'D', u'M', u'Y'})
        if (!shape.Order.contains(part))
            shape.Order += part;
    // Reached when the parts are divided by nothing but blanks, letters or quoted text.
    if (shape.Separator.isNull())
        shape.Separator = u'/';
    return shape;
}

// Takes the first sign after an hour or minute letter that is no letter, blank or quote: "HH.mm"
// gives '.'.
QChar timeSeparator(const QLocale& locale)
{
    const QString format = locale.timeFormat(QLocale::ShortFormat);
    bool afterField = false;
    for (const QChar c : format) {
        if (c == u'h' || c == u'H' || c == u'm')
            afterField = true;
        else if (afterField && !c.isLetter() && c != u' ' && c != u'\'')
            return c;
    }
    return u':';
}

// Up to four digits, as the platform's date scanner reads them.
bool scanNumber(QStringView text, qsizetype& pos, int& value, int& length)
{
    skipBlanks(text, pos);
    value = 0;
    length = 0;
    // A fifth digit stays unread and makes the next scan fail, so "20245-01-02" is refused at the
    // separator. The limit also keeps value at 9999 or below.
    while (pos < text.size() && length < 4 && isDigit(text[pos])) {
        value = value * 10 + (text[pos].unicode() - u'0');
        ++length;
        ++pos;
    }
    return length > 0;
}

// Blanks are passed even when c does not follow. That does no harm, as the scans that come next
// skip blanks themselves.
bool scanChar(QStringView text, qsizetype& pos, QChar c)
{
    skipBlanks(text, pos);
    if (pos < text.size() && text[pos] == c) {
        ++pos;
        return true;
    }
    return false;
}

bool scanMarker(QStringView text, qsizetype& pos, const QString& marker)
{
    // Any text starts with an empty marker, so a locale without an AM text would otherwise turn
    // every time into a morning one.
    if (marker.isEmpty())
        return false;
    if (text.sliced(pos).startsWith(marker, Qt::CaseInsensitive)) {
        pos += marker.size();
        return true;
    }
    return false;
}

// With 2024 as the current year the window starts at 1974: 75 becomes 1975, while 30 first becomes
// 1930, lies before the window and moves on to 2030. Three or four typed digits are taken as they
// stand.
int expandYear(int year, int length, int currentYear)
{
    // Two-digit years fall in the fifty years either side of the current one.
    if (length > 2)
        return year;
    constexpr int window = 50;
    const int century = currentYear - window;
    year += century / 100 * 100;
    if (year < century)
        year += 100;
    return year;
}

// On failure pos stays wherever the scan stopped, so another attempt has to start again from its
// own cursor, as readDateTime does.
bool scanDate(QStringView text, qsizetype& pos, const DateShape& shape, bool storedForm,
              int currentYear, QDate& date)
{
    int n[3] = {0, 0, 0};
    int len[3] = {0, 0, 0};
    if (!scanNumber(text, pos, n[0], len[0]) || !scanChar(text, pos, shape.Separator) ||
        !scanNumber(text, pos, n[1], len[1]))
        return false;
    int year = 0;
    int month = 0;
    int day = 0;
    // A second separator commits the text to three parts: "3/4/" is refused and not read as day
    // and month.
    if (scanChar(text, pos, shape.Separator)) {
        if (!scanNumber(text, pos, n[2], len[2]))
            return false;
        // The i-th number belongs to the i-th letter of Order, which therefore must hold all three
        // parts. Under MDY "3/4/2024" is 4 March.
        for (int i = 0; i < 3; ++i) {
            const QChar part = shape.Order[i];
            if (part == u'Y') {
                // The stored form insists on a four-digit year, so "05-03-2024" fails here and is
                // left to the locale's order, which may read it as 5 March.
                if (storedForm && len[i] != 4)
                    return false;
                year = expandYear(n[i], len[i], currentYear);
            } else if (part == u'M') {
                month = n[i];
            } else {
                day = n[i];
            }
        }
    } else {
        if (storedForm)
            return false;
        // Day and month alone: the current year.
        year = currentYear;
        // Only the relative order of day and month matters here, wherever the year stands: "3/4"
        // is 4 March under MDY and 3 April under DMY.
        const bool dayFirst = shape.Order.indexOf(u'D') < shape.Order.indexOf(u'M');
        day = dayFirst ? n[0] : n[1];
        month = dayFirst ? n[1] : n[0];
    }
    if (year < 1)
        return false;
    // QDate refuses days the month does not have, such as 31 April, so no range check is needed
    // before this.
    date = QDate(year, month, day);
    return date.isValid();
}

// An hour alone is enough, "9" being 09:00. Minutes and seconds may follow, but a separator
// without a number after it fails the whole time.
bool scanTime(QStringView text, qsizetype& pos, const QLocale& locale, QTime& time)
{
    const QChar separator = timeSeparator(locale);
    auto scanSeparator = [&] {
        // The colon is accepted under every locale, and the locale's own separator is tried second
        // when it differs.
        return scanChar(text, pos, u':') || (separator != u':' && scanChar(text, pos, separator));
    };
    int hour = 0;
    int minute = 0;
    int second = 0;
    int msec = 0;
    int length = 0;
    if (!scanNumber(text, pos, hour, length))
        return false;
    if (scanSeparator()) {
        if (!scanNumber(text, pos, minute, length))
            return false;
        if (scanSeparator()) {
            if (!scanNumber(text, pos, second, length))
                return false;
            if (scanChar(text, pos, u'.') && !scanNumber(text, pos, msec, length))
                return false;
        }
    }
    // scanMarker does not skip blanks itself, so "9:30 PM" needs this step.
    skipBlanks(text, pos);
    const bool am =
        scanMarker(text, pos, locale.amText()) || scanMarker(text, pos, QStringLiteral("AM"));
    // PM is looked for only when no AM was found, since a successful scan has already moved pos
    // past its marker.
    const bool pm = !am && (scanMarker(text, pos, locale.pmText()) ||
                            scanMarker(text, pos, QStringLiteral("PM")));
    if (am || pm) {
        // A marker implies the twelve-hour clock, so "13:00 PM" is refused. 12 AM becomes 0, 12 PM
        // stays 12 and 3 PM becomes 15.
        if (hour > 12)
            return false;
        if (am && hour == 12)
            hour = 0;
        else if (pm && hour < 12)
            hour += 12;
    }
    time = QTime(hour, minute, second, msec);
    return time.isValid();
}

// The whole text must be used up. A date followed by anything that is not a time fails, and result
// is not touched until everything has been read.
bool readDateTime(QStringView text, const DateShape& shape, bool storedForm, const QLocale& locale,
                  int currentYear, QDateTime& result)
{
    qsizetype pos = 0;
    QDate date;
    if (!scanDate(text, pos, shape, storedForm, currentYear, date))
        return false;
    // A date alone means midnight. A default-constructed QTime would be invalid.
    QTime time(0, 0);
    skipBlanks(text, pos);
    if (pos < text.size() && !scanTime(text, pos, locale, time))
        return false;
    skipBlanks(text, pos);
    if (pos != text.size())
        return false;
    result = QDateTime(date, time);
    return result.isValid();
}

} // namespace

int StrToInt(QStringView Text)
{
    qsizetype pos = 0;
    skipBlanks(Text, pos);
    bool negative = false;
    if (pos < Text.size() && (Text[pos] == u'+' || Text[pos] == u'-')) {
        negative = Text[pos] == u'-';
        ++pos;
    }
    // Remembers where the digits begin, so that "", "+" and blanks alone are recognised below as
    // having none.
    const qsizetype first = pos;
    // Accumulate as a negative number so that the lowest value fits.
    constexpr qint64 lowest = std::numeric_limits<int>::min();
    qint64 value = 0;
    while (pos < Text.size() && isDigit(Text[pos])) {
        value = value * 10 - (Text[pos].unicode() - u'0');
        // Checked after each digit, so value never goes far below the int range and the 64-bit
        // product cannot overflow, however long the text is.
        if (value < lowest)
            invalidInteger(Text);
        ++pos;
    }
    if (pos == first)
        invalidInteger(Text);
    skipBlanks(Text, pos);
    if (pos != Text.size())
        invalidInteger(Text);
    if (!negative) {
        // "2147483648" passes the check in the loop, because its negative is the lowest int, and
        // is refused here for lack of a minus sign.
        if (-value > std::numeric_limits<int>::max())
            invalidInteger(Text);
        value = -value;
    }
    return static_cast<int>(value);
}

namespace CodedValues {

const QStringList& CategoryItems()
{
    static const QStringList items = {
        QStringLiteral("污染防治新技术，新工艺研发类"),
        QStringLiteral("污染防治新技术、新工艺推广应用类"),
        QStringLiteral("管理科学研究类"),
    };
    return items;
}

// Each item is a four-character code, a blank and the title. Within a category the last two digits
// run from 00 without a gap, so they equal the item's position among that category's titles. An
// item added in the middle would shift the codes made for those after it.
const QStringList& MasterSubCategories()
{
    // The title of 0311 ends in a blank that belongs to the item.
    static const QStringList items = {
        QStringLiteral("0100 工业污水有机毒物深度处理技术与装备研发"),
        QStringLiteral("0101 工业污水重金属减排与利用技术与装备研发"),
        QStringLiteral("0102 重点断面、城市河流水质改善技术与装备研发"),
        QStringLiteral("0103 受污染地下水环境风险评估和控制技术与装备研发"),
        QStringLiteral("0104 非电行业烟气的高效脱硫技术与装备研发"),
        QStringLiteral("0105 典型雾霾的特征分析及环境防御技术研究"),
        QStringLiteral("0106 固体废弃物安全处置和利用技术与装备研发"),
        QStringLiteral("0107 受污染土壤修复技术与装备研发"),
        QStringLiteral("0108 规模化畜禽养殖废弃物安全处理处置技术与装备研发"),
        QStringLiteral("0109 农村集中式饮用水源地安全保障技术与装备研发"),
        QStringLiteral("0110 应对突发事故环境应急监测技术与响应控制装备研发"),
        QStringLiteral("0111 特征污染因子超标预警预测技术与装备研发"),
        QStringLiteral("0200 污泥资源化利用新技术与装备科技示范工程（招标项目）"),
        QStringLiteral("0201 化工废水处理新技术与装备推广应用示范（招标项目）"),
        QStringLiteral("0202 重金属废弃物安全处理及综合利用新技术与装备推广应用示范"),
        QStringLiteral("0203 农村生活污水处理技术与装备推广应用示范"),
        QStringLiteral("0300 江苏省农村环境综合整治规划研究"),
        QStringLiteral("0301 全省流域交界断面污染生态补偿机制研究"),
        QStringLiteral("0302 太湖流域环境绩效评估体系研究"),
        QStringLiteral("0303 工业污水处理厂毒性削减评估及管理机制研究"),
        QStringLiteral("0304 江苏省主要污染减排潜力和对策研究"),
        QStringLiteral("0305 环境风险源管理体系研究"),
        QStringLiteral("0306 危险远程实时监控及信息管理体系研究"),
        QStringLiteral("0307 生态工业园建设决策支持系统研究"),
        QStringLiteral("0308 强制性清洁生产审核促进机制研究"),
        QStringLiteral("0309 典型建设项目竣工环境保护验收技术规范研究"),
        QStringLiteral("0310 城市河流水质黑臭地方标准研究"),
        QStringLiteral("0311 江苏省环保产业竞争力分析及对策研究 "),
        QStringLiteral("0312 江苏省低碳经济发展战略研究"),
    };
    return items;
}

const QStringList& RegionNames()
{
    static const QStringList items = {
        QStringLiteral("南京"),   QStringLiteral("无锡"), QStringLiteral("徐州"),
        QStringLiteral("常州"),   QStringLiteral("苏州"), QStringLiteral("南通"),
        QStringLiteral("扬州"),   QStringLiteral("镇江"), QStringLiteral("泰州"),
        QStringLiteral("连云港"), QStringLiteral("淮安"), QStringLiteral("盐城"),
        QStringLiteral("宿迁"),
    };
    return items;
}

// Item i is the code of item i in RegionNames, so an insertion or a move has to be made in both
// lists.
const QStringList& RegionCodes()
{
    static const QStringList items = {
        QStringLiteral("1371"), QStringLiteral("1372"), QStringLiteral("1373"),
        QStringLiteral("1374"), QStringLiteral("1375"), QStringLiteral("1376"),
        QStringLiteral("1377"), QStringLiteral("1378"), QStringLiteral("1379"),
        QStringLiteral("1380"), QStringLiteral("1381"), QStringLiteral("1382"),
        QStringLiteral("1383"),
    };
    return items;
}

// The prompt takes position 0, so the real levels are stored as 1 and 2.
const QStringList& ItemLevelItems()
{
    static const QStringList items = {QStringLiteral("--请选择--"), QStringLiteral("重点"),
                                      QStringLiteral("一般")};
    return items;
}

const QStringList& EducationItems()
{
    static const QStringList items = {QStringLiteral("--请选择--"), QStringLiteral("博士"),
                                      QStringLiteral("硕士"),       QStringLiteral("本科"),
                                      QStringLiteral("大专"),       QStringLiteral("其他")};
    return items;
}

const QStringList& IndustryItems()
{
    static const QStringList items = {
        QStringLiteral("化工"), QStringLiteral("染料"),     QStringLiteral("农药"),
        QStringLiteral("印染"), QStringLiteral("酿造"),     QStringLiteral("制浆造纸"),
        QStringLiteral("电石"), QStringLiteral("铁合金"),   QStringLiteral("焦炭"),
        QStringLiteral("电镀"), QStringLiteral("垃圾焚烧"),
    };
    return items;
}

QString EncodeCategory(int ItemIndex)
{
    return QStringLiteral("0") + QString::number(ItemIndex + 1);
}

// "01" gives 0 and "00" gives -1. Empty text throws, unlike in DecodeItemLevel.
int DecodeCategory(QStringView Value)
{
    // The lowest whole number has no predecessor in an int; any index below -1 selects
    // nothing, so it stays at the lowest.
    const int value = StrToInt(Value);
    return value == std::numeric_limits<int>::min() ? value : value - 1;
}

// The prefix is the category's own stored text, so a kySort2 code begins with the matching kySort1
// value.
QString CategoryPrefix(int CategoryIndex)
{
    return EncodeCategory(CategoryIndex);
}

// A title's position in the result is the sub-index that MakeSubCategoryCode expects. No master
// code starts with "00", so an index of -1 gives an empty list.
QStringList SubCategoryTitles(const QStringList& Master, int CategoryIndex)
{
    const QString prefix = CategoryPrefix(CategoryIndex);
    QStringList titles;
    for (const QString& item : Master)
        if (QStringView(item).left(2) == prefix)
            titles << item.mid(5);
    return titles;
}

// (0, 3) gives "0103", (2, 12) gives "0312" and (0, -1) gives "01-1", whose last two characters
// DecodeSubCategory reads as -1.
QString MakeSubCategoryCode(int CategoryIndex, int SubIndex)
{
    const QString category = QStringLiteral("0") + QString::number(CategoryIndex + 1);
    if (SubIndex > 9)
        return category + QString::number(SubIndex);
    // "0" in front of -1 would give five characters that no longer read back.
    if (SubIndex < 0)
        return category + QStringLiteral("-1");
    return category + QStringLiteral("0") + QString::number(SubIndex);
}

// "0312" gives 12. A value of two characters or fewer leaves nothing to read, and StrToInt throws.
int DecodeSubCategory(QStringView Value)
{
    return StrToInt(Value.mid(2, 2));
}

TSubCategoryFit FitSubCategory(int CategoryIndex, QStringView Code, const QString* Shown)
{
    if (Code.size() != 4 ||
        !std::all_of(Code.begin(), Code.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return TSubCategoryFit::NotFourDigits;
    if (CategoryIndex < 0 || CategoryIndex >= CategoryItems().size() ||
        !Code.startsWith(CategoryPrefix(CategoryIndex)))
        return TSubCategoryFit::OtherCategory;
    // Read back as Load reads it: the position among the category's titles.
    const QStringList titles = SubCategoryTitles(MasterSubCategories(), CategoryIndex);
    const int position = DecodeSubCategory(Code);
    if (position >= titles.size() || (Shown && titles[position] != *Shown))
        return TSubCategoryFit::NotInList;
    return TSubCategoryFit::Belongs;
}

QString EncodeRegion(int CityIndex, const QStringList& Codes)
{
    if (CityIndex < 0 || CityIndex >= Codes.size())
        return QString();
    return Codes.at(CityIndex);
}

// An unknown or empty value is no error here: it selects nothing. Should a code occur twice, the
// first position wins.
int DecodeRegion(QStringView Value, const QStringList& Codes)
{
    for (qsizetype i = 0; i < Codes.size(); ++i)
        if (QStringView(Codes.at(i)).compare(Value, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

QString EncodeItemLevel(int ItemIndex)
{
    return QString::number(ItemIndex);
}

int DecodeItemLevel(QStringView Value)
{
    // StrToInt would throw on empty text, so this comes first and selects the prompt at position
    // 0.
    if (Value.isEmpty())
        return 0;
    return StrToInt(Value);
}

QString EncodeSchoolRecord(int ItemIndex)
{
    QString code = QString::number(ItemIndex);
    // Position 3 becomes "03". "-1" already has two characters and stays as it is, so it still
    // reads back as no selection.
    if (code.size() == 1)
        code.prepend(u'0');
    return code;
}

int DecodeSchoolRecord(QStringView Value)
{
    return StrToInt(Value);
}

// An invalid date gives empty text, which DecodeFillTime then reads as Now.
QString EncodeFillTime(const QDate& Date)
{
    return Date.toString(QStringLiteral("yyyy-MM-dd"));
}

// Now serves twice: as the answer for empty text, and as the source of the current year for dates
// written with a short year or none.
QDateTime DecodeFillTime(QStringView Value, const QLocale& Locale, const QDateTime& Now)
{
    if (Value.isEmpty())
        return Now;
    const int currentYear = Now.date().year();
    QDateTime result;
    // The stored form goes first, so that a saved date means the same under every regional
    // setting. Each attempt scans from the start of the text.
    if (readDateTime(Value, DateShape{QStringLiteral("YMD"), u'-'}, true, Locale, currentYear,
                     result))
        return result;
    if (readDateTime(Value, shortDateShape(Locale), false, Locale, currentYear, result))
        return result;
    invalidDateTime(Value);
}

} // namespace CodedValues
