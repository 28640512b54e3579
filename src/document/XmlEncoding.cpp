#include "document/XmlEncoding.h"

#include <QHash>
#include <QStringDecoder>
#include <QStringEncoder>

#include <cstring>
#include <vector>

#include <iconv.h>

using namespace Qt::StringLiterals;

namespace xmlfile {

namespace {

const std::vector<unsigned char>& gb2312Table();

bool isUtf16Or32(const QByteArray& name)
{
    return name.startsWith("UTF-16") || name.startsWith("UTF-32");
}

// What the first bytes alone tell: a byte-order mark, or the "<?" of a declaration written
// in UTF-16 or UTF-32 without one.
struct Sniffed
{
    QByteArray name;
    qsizetype skip = 0;
    bool bom = false;
};

std::optional<Sniffed> sniff(const QByteArray& bytes)
{
    const auto startsWith = [&bytes](const char* prefix, qsizetype size) {
        return bytes.size() >= size && std::memcmp(bytes.constData(), prefix, size) == 0;
    };
    if (startsWith("\xEF\xBB\xBF", 3))
        return Sniffed{"UTF-8", 3, true};
    if (startsWith("\xFF\xFE\0\0", 4))
        return Sniffed{"UTF-32LE", 4, true};
    if (startsWith("\0\0\xFE\xFF", 4))
        return Sniffed{"UTF-32BE", 4, true};
    if (startsWith("\xFF\xFE", 2))
        return Sniffed{"UTF-16LE", 2, true};
    if (startsWith("\xFE\xFF", 2))
        return Sniffed{"UTF-16BE", 2, true};
    if (startsWith("<\0\0\0", 4))
        return Sniffed{"UTF-32LE", 0, false};
    if (startsWith("\0\0\0<", 4))
        return Sniffed{"UTF-32BE", 0, false};
    if (startsWith("<\0?\0", 4))
        return Sniffed{"UTF-16LE", 0, false};
    if (startsWith("\0<\0?", 4))
        return Sniffed{"UTF-16BE", 0, false};
    return std::nullopt;
}

bool hasLoneSurrogate(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return true;
    }
    return false;
}

QString decodeAll(QByteArrayView bytes, const QByteArray& name, bool* ok)
{
    // Qt drops a last, incomplete code unit without reporting it.
    const qsizetype unit = name.startsWith("UTF-32") ? 4 : name.startsWith("UTF-16") ? 2 : 1;
    if (bytes.size() % unit != 0) {
        *ok = false;
        return {};
    }
    // ConvertInitialBom: a mark has already been skipped; keep every character after it.
    QStringDecoder decoder(name.constData(), QStringConverter::Flag::Stateless |
                                                 QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    *ok = decoder.isValid() && !decoder.hasError();
    // Qt's UTF-16 decoder passes half a surrogate pair through without a word.
    if (*ok && unit > 1)
        *ok = !hasLoneSurrogate(text);
    return text;
}

// The system's converter (iconv) for an encoding, which strict readers such as xmllint and
// iconv itself use: bytes that it reads otherwise than ICU does must not be written.
class SystemReader
{
public:
    explicit SystemReader(const QString& label)
        : FCd(iconv_open("UTF-8", label.toLatin1().constData()))
    {
    }
    ~SystemReader()
    {
        if (available())
            iconv_close(FCd);
    }
    SystemReader(const SystemReader&) = delete;
    SystemReader& operator=(const SystemReader&) = delete;

    // Without one for this encoding, ICU's reading is all there is to go by.
    bool available() const { return FCd != reinterpret_cast<iconv_t>(-1); }

    // Whether the system reads bytes as text.
    bool readsAs(const QByteArray& bytes, QStringView text)
    {
        if (!available())
            return true;
        iconv(FCd, nullptr, nullptr, nullptr, nullptr);
        QByteArray in = bytes;
        QByteArray out(bytes.size() * 4 + 16, Qt::Uninitialized);
        char* inAt = in.data();
        size_t inLeft = size_t(in.size());
        char* outAt = out.data();
        size_t outLeft = size_t(out.size());
        if (iconv(FCd, &inAt, &inLeft, &outAt, &outLeft) == size_t(-1) || inLeft != 0)
            return false;
        return QString::fromUtf8(out.constData(), out.size() - qsizetype(outLeft)) == text;
    }

private:
    iconv_t FCd;
};

// Whether one character survives a trip through the encoding, asked once per character.
// A character that the converter maps to a look-alike counts as missing, and so does one
// whose bytes the system's converter reads as another. Fresh converters each time: an ICU
// converter keeps reporting an error once it has had one.
class Probe
{
public:
    Probe(const Encoding& encoding, bool everything)
        : FName(encoding.name), FEverything(everything), FGb2312(encoding.gb2312),
          FSystem(encoding.label)
    {
    }

    bool everything() const { return FEverything; }

    bool canWrite(char32_t c)
    {
        if (FEverything)
            return true;
        if (FGb2312)
            return inGb2312(c);
        const auto known = FKnown.constFind(c);
        if (known != FKnown.cend())
            return *known;
        const QString one = QString::fromUcs4(&c, 1);
        QStringEncoder encoder(FName.constData(), QStringConverter::Flag::Stateless);
        const QByteArray bytes = encoder.encode(one);
        bool ok = !encoder.hasError();
        if (ok) {
            QStringDecoder decoder(FName.constData(), QStringConverter::Flag::Stateless);
            const QString back = decoder.decode(bytes);
            ok = !decoder.hasError() && back == one && FSystem.readsAs(bytes, one);
        }
        FKnown.insert(c, ok);
        return ok;
    }

private:
    QByteArray FName;
    bool FEverything;
    bool FGb2312;
    SystemReader FSystem;
    QHash<char32_t, bool> FKnown;
};

// Each character of text above U+007F once, in the order they first appear. For a text
// that code page 936 has taken, which therefore holds no surrogates.
QString distinctNonAscii(QStringView text)
{
    std::vector<quint64> seen(0x10000 / 64, 0);
    QString distinct;
    for (QChar c : text) {
        const char16_t unit = c.unicode();
        if (unit < 0x80)
            continue;
        quint64& word = seen[unit / 64];
        const quint64 bit = quint64(1) << (unit % 64);
        if (!(word & bit)) {
            word |= bit;
            distinct += c;
        }
    }
    return distinct;
}

// Whether the text survives a trip through the converter, and the system reads its bytes
// as the same text.
bool comesBack(QStringView text, const Encoding& encoding)
{
    QStringEncoder encoder(encoding.name.constData(), QStringConverter::Flag::Stateless);
    const QByteArray bytes = encoder.encode(text);
    if (encoder.hasError())
        return false;
    QStringDecoder decoder(encoding.name.constData(), QStringConverter::Flag::Stateless);
    const QString back = decoder.decode(bytes);
    return !decoder.hasError() && back == text && SystemReader(encoding.label).readsAs(bytes, text);
}

// Whether the converter takes the whole text without a fault, so that no character needs
// looking at on its own. When it does, *bytes gets the encoded text (for an 8-bit
// encoding; a Unicode one is not tried and leaves it null).
bool encodesWhole(QStringView text, const Encoding& encoding, QByteArray* bytes)
{
    if (encoding.unicode)
        return true;
    QStringEncoder encoder(encoding.name.constData(), QStringConverter::Flag::Stateless);
    QByteArray encoded = encoder.encode(text);
    if (encoder.hasError())
        return false;
    if (encoding.gb2312) {
        const unsigned char* table = gb2312Table().data();
        for (QChar c : text) {
            if (c.unicode() >= 0x80 && !table[c.unicode()])
                return false;
        }
    } else if (encoding.name == "GBK") {
        // Code page 936 is stateless and gives each character a code of its own, so the
        // text comes back whole when each of its characters does: trying every distinct
        // one once is enough, and far cheaper than decoding the whole text again.
        if (!comesBack(distinctNonAscii(text), encoding))
            return false;
    } else {
        QStringDecoder decoder(encoding.name.constData(), QStringConverter::Flag::Stateless);
        const QString back = decoder.decode(encoded);
        if (decoder.hasError() || back != text ||
            !SystemReader(encoding.label).readsAs(encoded, text))
            return false;
    }
    *bytes = std::move(encoded);
    return true;
}

// Where in the serialised markup a character stands.
enum class Part { Text, Tag, Attribute, Comment, CData, Instruction, Doctype };

QString partName(Part part)
{
    switch (part) {
    case Part::Tag:
        return QStringLiteral("名称");
    case Part::Comment:
        return QStringLiteral("注释");
    case Part::CData:
        return QStringLiteral("CDATA 段");
    case Part::Instruction:
        return QStringLiteral("处理指令");
    case Part::Doctype:
        return QStringLiteral("文档类型声明");
    case Part::Text:
    case Part::Attribute:
        break;
    }
    return QStringLiteral("正文");
}

// Whether a converter can carry XML: every ASCII character XML uses is its own byte both
// ways, and a character beyond ASCII never writes a byte below 0x80 first (as the escapes
// and shifts of ISO-2022, HZ, UTF-7 or the IMAP form do). EBCDIC fails the first test.
bool carriesXml(const QByteArray& name)
{
    QByteArray ascii = "\t\n\r";
    for (char c = 0x20; c < 0x7F; ++c)
        ascii += c;
    const QString text = QString::fromLatin1(ascii);
    QStringEncoder encoder(name.constData(), QStringConverter::Flag::Stateless);
    const QByteArray encoded = encoder.encode(text);
    if (encoder.hasError() || encoded != ascii)
        return false;
    QStringDecoder decoder(name.constData(), QStringConverter::Flag::Stateless);
    const QString decoded = decoder.decode(ascii);
    if (decoder.hasError() || decoded != text)
        return false;
    for (const char16_t c : {u'é', u'Ж', u'Ω', u'中', u'日', u'한', u'€', u'ก', u'א'}) {
        const QString one = u'a' + QString(QChar(c)) + u'a';
        QStringEncoder e(name.constData(), QStringConverter::Flag::Stateless);
        const QByteArray bytes = e.encode(one);
        if (e.hasError())
            continue; // a character the page lacks tells nothing
        QStringDecoder d(name.constData(), QStringConverter::Flag::Stateless);
        if (d.decode(bytes) != one || d.hasError())
            continue; // nor one that comes back as another
        if (bytes.size() < 3 || bytes.front() != 'a' || bytes.back() != 'a' ||
            static_cast<unsigned char>(bytes[1]) < 0x80)
            return false;
    }
    return true;
}

} // namespace

QString codePointName(char32_t c)
{
    return QStringLiteral("U+%1").arg(QString::number(c, 16).toUpper().rightJustified(4, u'0'));
}

namespace {

// Per UTF-16 unit, 1 where code page 936 writes the character with a GB2312 cell that
// strict GB2312 readers read as that character again. One byte a character: a single load
// for each, as every character of a save asks.
const std::vector<unsigned char>& gb2312Table()
{
    // The cells GB 2312 assigns, by row (lead byte): trail-byte ranges.
    struct Cells
    {
        unsigned char lead, from, to;
    };
    static const std::vector<unsigned char> table = [] {
        std::vector<Cells> cells = {
            {0xA1, 0xA1, 0xFE}, {0xA2, 0xB1, 0xE2}, {0xA2, 0xE5, 0xEE}, {0xA2, 0xF1, 0xFC},
            {0xA3, 0xA1, 0xFE}, {0xA4, 0xA1, 0xF3}, {0xA5, 0xA1, 0xF6}, {0xA6, 0xA1, 0xB8},
            {0xA6, 0xC1, 0xD8}, {0xA7, 0xA1, 0xC1}, {0xA7, 0xD1, 0xF1}, {0xA8, 0xA1, 0xBA},
            {0xA8, 0xC5, 0xE9}, {0xA9, 0xA4, 0xEF}, {0xD7, 0xA1, 0xF9},
        };
        for (unsigned lead = 0xB0; lead <= 0xF7; ++lead) {
            if (lead != 0xD7)
                cells.push_back({static_cast<unsigned char>(lead), 0xA1, 0xFE});
        }
        QByteArray bytes;
        for (const Cells& row : cells) {
            for (unsigned trail = row.from; trail <= row.to; ++trail) {
                // Code page 936 reads these two as U+00B7 and U+2014, GB2312 as U+30FB and
                // U+2015: neither is written plainly.
                if (row.lead == 0xA1 && (trail == 0xA4 || trail == 0xAA))
                    continue;
                bytes += char(row.lead);
                bytes += char(trail);
            }
        }
        std::vector<unsigned char> in(0x10000, 0);
        QStringDecoder decoder("GBK", QStringConverter::Flag::Stateless);
        const QString text = decoder.decode(bytes);
        if (decoder.hasError() || text.size() * 2 != bytes.size())
            return in; // no code page 936 here: every character is written as a reference
        QStringEncoder encoder("GBK", QStringConverter::Flag::Stateless);
        const QByteArray back = encoder.encode(text);
        for (qsizetype i = 0; i < text.size(); ++i) {
            // Only where 936 writes the character with that very cell.
            if (back.size() == bytes.size() && back[2 * i] == bytes[2 * i] &&
                back[2 * i + 1] == bytes[2 * i + 1])
                in[text[i].unicode()] = 1;
        }
        return in;
    }();
    return table;
}

} // namespace

bool inGb2312(char32_t c)
{
    return c < 0x80 || (c < 0x10000 && gb2312Table()[c] != 0);
}

std::optional<Encoding> resolve(const QString& declared, QString* error)
{
    const QString lower = declared.toLower();
    Encoding encoding;
    encoding.label = declared;
    if (lower == u"gb2312" || lower == u"gbk" || lower == u"windows-936" || lower == u"cp936") {
        // ICU's own "GB2312" is the narrower EUC-CN; Windows reads all of these as 936.
        encoding.name = "GBK";
        encoding.gb2312 = lower == u"gb2312";
        return encoding;
    }
    if (lower == u"utf-8" || lower == u"utf8") {
        encoding.name = "UTF-8";
    } else if (lower == u"utf-16" || lower == u"utf-32") {
        encoding.name = lower == u"utf-16" ? "UTF-16" : "UTF-32";
        encoding.bom = true; // without a declared byte order, the mark tells it
    } else if (lower == u"utf-16le" || lower == u"utf-16be" || lower == u"utf-32le" ||
               lower == u"utf-32be") {
        encoding.name = declared.toUpper().toLatin1();
    } else {
        const QByteArray name = declared.toLatin1();
        // The machine's locale is no file encoding.
        if (name.isEmpty() || lower == u"locale" || lower == u"system" ||
            !QStringEncoder(name.constData()).isValid() ||
            !QStringDecoder(name.constData()).isValid()) {
            if (error)
                *error = QStringLiteral("不支持文件声明的编码“%1”").arg(declared);
            return std::nullopt;
        }
        if (!carriesXml(name)) {
            if (error)
                *error = QStringLiteral("文件声明的编码“%1”不能用于 XML 文件（它与 ASCII 不兼容，"
                                        "或靠转义序列切换字符集）")
                             .arg(declared);
            return std::nullopt;
        }
        encoding.name = name;
        return encoding;
    }
    encoding.unicode = true;
    return encoding;
}

QString declaredEncoding(QStringView text)
{
    // XML's own white space: QChar::isSpace() also takes U+0085 and U+00A0, after which
    // "<?xml" begins an instruction that a strict reader refuses, not the declaration.
    const auto isSpace = [](QChar c) {
        return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
    };
    if (!text.startsWith(u"<?xml") || text.size() < 6 || !(isSpace(text[5]) || text[5] == u'?'))
        return {};
    const qsizetype end = text.indexOf(u"?>");
    if (end < 0)
        return {};
    // White space, "encoding", "=" (with white space around it allowed) and a quoted name
    // that starts with a letter. Scanned by hand: a regular expression would load and
    // compile its engine at start-up for this one line.
    const QStringView declaration = text.first(end);
    const auto isLetter = [](QChar c) {
        return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
    };
    const auto isNameChar = [&](QChar c) {
        return isLetter(c) || (c >= u'0' && c <= u'9') || c == u'.' || c == u'_' || c == u'-';
    };
    const qsizetype size = declaration.size();
    for (qsizetype at = 0; at < size; ++at) {
        if (!isSpace(declaration[at]) || !declaration.sliced(at + 1).startsWith(u"encoding"))
            continue;
        qsizetype i = at + 1 + 8;
        while (i < size && isSpace(declaration[i]))
            ++i;
        if (i == size || declaration[i] != u'=')
            continue;
        ++i;
        while (i < size && isSpace(declaration[i]))
            ++i;
        if (i == size || (declaration[i] != u'"' && declaration[i] != u'\''))
            continue;
        const QChar quote = declaration[i];
        const qsizetype from = ++i;
        if (i == size || !isLetter(declaration[i]))
            continue;
        while (i < size && isNameChar(declaration[i]))
            ++i;
        if (i < size && declaration[i] == quote)
            return declaration.sliced(from, i - from).toString();
    }
    return {};
}

Decoded decode(const QByteArray& bytes)
{
    Decoded result;
    const std::optional<Sniffed> sniffed = sniff(bytes);
    QString declared;
    if (sniffed) {
        bool ok = false;
        result.text = decodeAll(QByteArrayView(bytes).sliced(sniffed->skip), sniffed->name, &ok);
        if (!ok) {
            result.error =
                QStringLiteral("内容不是有效的 %1 文本").arg(QString::fromLatin1(sniffed->name));
            result.text.clear();
            return result;
        }
        declared = declaredEncoding(result.text);
    } else {
        // An 8-bit encoding: the declaration itself is ASCII. All of it is read, however
        // long: a save writes it back as it was read, its references written out.
        const qsizetype end = bytes.startsWith("<?xml") ? bytes.indexOf("?>") : -1;
        declared = declaredEncoding(QString::fromLatin1(bytes.first(end < 0 ? 0 : end + 2)));
    }

    if (declared.isEmpty()) {
        if (sniffed)
            result.encoding = {QString::fromLatin1(sniffed->name), sniffed->name, sniffed->bom,
                               true};
        else
            result.encoding = {QStringLiteral("UTF-8"), "UTF-8", false, true};
    } else {
        QString unsupported;
        const std::optional<Encoding> named = resolve(declared, &unsupported);
        if (!named) {
            result.error = unsupported;
            result.text.clear();
            return result;
        }
        result.encoding = *named;
        if (sniffed) {
            if (named->name == "UTF-16" || named->name == "UTF-32") {
                // Write it back in the byte order it came in.
                const bool big = sniffed->name.endsWith("BE");
                result.encoding.name = named->name + (big ? "BE" : "LE");
            }
            if (named->unicode && sniffed->bom && result.encoding.name == sniffed->name)
                result.encoding.bom = true;
        } else if (isUtf16Or32(named->name)) {
            result.error = QStringLiteral("文件声明的编码是“%1”，但并非以该编码写成").arg(declared);
            return result;
        }
    }

    if (!sniffed) {
        bool ok = false;
        result.text = decodeAll(bytes, result.encoding.name, &ok);
        if (!ok) {
            result.error = QStringLiteral("内容不是有效的 %1 文本").arg(result.encoding.label);
            result.text.clear();
        }
    }
    return result;
}

Encoded encode(QStringView xml, const Encoding& encoding)
{
    Encoded result;
    QByteArray whole;
    const bool everything = encodesWhole(xml, encoding, &whole);
    // The usual case: every character can be written and no text holds a carriage return,
    // so the bytes of the check above are the file (an 8-bit encoding writes no mark).
    if (everything && !whole.isNull() && !encoding.bom && !xml.contains(u'\r')) {
        result.bytes = std::move(whole);
        return result;
    }
    whole.clear();
    Probe probe(encoding, everything);
    // Only replaced characters change the text: the rest is copied in runs between them.
    QString out;
    bool changed = false;
    qsizetype runStart = 0;
    const auto replace = [&](qsizetype at, qsizetype length, QStringView by) {
        if (!changed) {
            out.reserve(xml.size() + xml.size() / 8);
            changed = true;
        }
        out += xml.sliced(runStart, at - runStart);
        out += by;
        runStart = at + length;
    };

    Part part = Part::Text;
    char16_t quote = 0;  // open quote inside a tag or the document type declaration
    int subsetDepth = 0; // brackets of the internal subset
    bool inSubsetComment = false;
    const qsizetype size = xml.size();
    qsizetype i = 0;
    const auto at = [&](QLatin1StringView token) { return xml.sliced(i).startsWith(token); };
    const auto take = [&](QLatin1StringView token, Part next) {
        i += token.size();
        part = next;
    };

    while (i < size) {
        const char16_t unit = xml[i].unicode();
        // Markup is ASCII, which every encoding holds; only the parts between it need care.
        switch (part) {
        case Part::Text:
            if (probe.everything() && unit != u'<' && unit != u'\r') {
                // Nothing but markup and carriage returns needs a look here.
                while (i < size && xml[i] != u'<' && xml[i] != u'\r')
                    ++i;
                continue;
            }
            if (unit == u'<') {
                if (at("<!--"_L1))
                    take("<!--"_L1, Part::Comment);
                else if (at("<![CDATA["_L1))
                    take("<![CDATA["_L1, Part::CData);
                else if (at("<?"_L1))
                    take("<?"_L1, Part::Instruction);
                else if (at("<!"_L1)) {
                    take("<!"_L1, Part::Doctype);
                    quote = 0;
                    subsetDepth = 0;
                    inSubsetComment = false;
                } else
                    take("<"_L1, Part::Tag);
                continue;
            }
            break;
        case Part::Tag:
            if (unit == u'"' || unit == u'\'') {
                quote = unit;
                take(QLatin1StringView(unit == u'"' ? "\"" : "'"), Part::Attribute);
                continue;
            }
            if (unit == u'>') {
                take(">"_L1, Part::Text);
                continue;
            }
            break;
        case Part::Attribute:
            if (unit == quote) {
                take(QLatin1StringView(unit == u'"' ? "\"" : "'"), Part::Tag);
                continue;
            }
            break;
        case Part::Comment:
            if (at("-->"_L1)) {
                take("-->"_L1, Part::Text);
                continue;
            }
            break;
        case Part::CData:
            if (at("]]>"_L1)) {
                take("]]>"_L1, Part::Text);
                continue;
            }
            break;
        case Part::Instruction:
            if (at("?>"_L1)) {
                take("?>"_L1, Part::Text);
                continue;
            }
            break;
        case Part::Doctype:
            if (inSubsetComment) {
                if (at("-->"_L1)) {
                    take("-->"_L1, Part::Doctype);
                    inSubsetComment = false;
                    continue;
                }
            } else if (quote) {
                if (unit == quote)
                    quote = 0;
            } else if (at("<!--"_L1)) {
                take("<!--"_L1, Part::Doctype);
                inSubsetComment = true;
                continue;
            } else if (unit == u'"' || unit == u'\'') {
                quote = unit;
            } else if (unit == u'[') {
                ++subsetDepth;
            } else if (unit == u']') {
                --subsetDepth;
            } else if (unit == u'>' && subsetDepth <= 0) {
                take(">"_L1, Part::Text);
                continue;
            }
            break;
        }

        qsizetype length = 1;
        char32_t c = unit;
        if (QChar::isHighSurrogate(unit) && i + 1 < size && xml[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(unit, xml[i + 1].unicode());
            length = 2;
        }
        if (c == U'\r' && part == Part::Text) {
            replace(i, length, u"&#13;");
        } else if (probe.canWrite(c)) {
            // copied with its run
        } else if (part == Part::Text || part == Part::Attribute) {
            replace(i, length, QStringLiteral("&#x%1;").arg(QString::number(c, 16).toUpper()));
        } else {
            result.error = QStringLiteral("字符 %1 无法以 %2 编码写在%3中")
                               .arg(codePointName(c), encoding.label, partName(part));
            return result;
        }
        i += length;
    }

    QStringEncoder encoder(
        encoding.name.constData(),
        QStringConverter::Flag::Stateless |
            (encoding.bom ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default));
    if (!encoder.isValid()) {
        result.error = QStringLiteral("不支持编码“%1”").arg(encoding.label);
        return result;
    }
    if (changed) {
        out += xml.sliced(runStart);
        result.bytes = encoder.encode(out);
    } else {
        result.bytes = encoder.encode(xml);
    }
    if (encoder.hasError()) {
        result.error = QStringLiteral("文本无法以 %1 编码写出").arg(encoding.label);
        result.bytes.clear();
    }
    return result;
}

} // namespace xmlfile
