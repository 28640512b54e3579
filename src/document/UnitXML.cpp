#include "document/UnitXML.h"

#include "base/MessageText.h"
#include "base/PlainFile.h"
#include "base/SystemReason.h"
#include "base/WholeWrite.h"
#include "document/DomNodes.h"
#include "document/Entities.h"
#include "document/WellFormed.h"
#include "document/XmlEncoding.h"

#include <QHash>
#include <QSaveFile>

#include <pugixml.hpp>

#include <cerrno>
#include <exception>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Comments, processing instructions and the doctype count as nodes; white-space-only text
// does not (pugixml drops it unless parse_ws_pcdata is given).
// parse_fragment keeps text outside the root element as nodes, which pugixml would drop
// without a word: topLevelFault() refuses it, as it refuses the rest that XML does not allow.
constexpr unsigned ParseFlags = pugi::parse_default | pugi::parse_declaration |
                                pugi::parse_comments | pugi::parse_pi | pugi::parse_doctype |
                                pugi::parse_fragment;

const xmlfile::Encoding Utf8{QStringLiteral("UTF-8"), "UTF-8", false, true};

// Indentation grows with the depth; past this the file is written without it.
constexpr int MaxIndentedDepth = 100;

// Keys match after lower-casing A to Z only; every other character stays as it is.
QString foldKey(const QString& key)
{
    QString folded = key;
    // Written only from the first capital on, so a key without one is not copied.
    for (qsizetype i = 0; i < key.size(); ++i) {
        const char16_t c = key[i].unicode();
        if (c >= u'A' && c <= u'Z')
            folded[i] = QChar(c + (u'a' - u'A'));
    }
    return folded;
}

char16_t unitOf(QChar c)
{
    return c.unicode();
}

char16_t unitOf(char c)
{
    return static_cast<unsigned char>(c);
}

// A whole number with an optional sign, as the limit child holds it. Surrounding XML white
// space is allowed (an indented file may put the number on a line of its own); nothing else.
// Reads a QString, or the UTF-8 bytes of one (where nothing but ASCII can match).
template <typename Text> bool toLimit(const Text& text, qint32* limit)
{
    const auto isXmlSpace = [](char16_t c) {
        return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
    };
    qsizetype from = 0;
    qsizetype to = qsizetype(text.size());
    while (from < to && isXmlSpace(unitOf(text[from])))
        ++from;
    while (to > from && isXmlSpace(unitOf(text[to - 1])))
        --to;
    qsizetype i = from;
    bool negative = false;
    if (i < to && (unitOf(text[i]) == u'+' || unitOf(text[i]) == u'-')) {
        negative = unitOf(text[i]) == u'-';
        ++i;
    }
    if (i == to)
        return false;
    qint64 magnitude = 0;
    for (; i < to; ++i) {
        const char16_t c = unitOf(text[i]);
        if (c < u'0' || c > u'9')
            return false;
        magnitude = magnitude * 10 + (c - u'0');
        if (magnitude > qint64(std::numeric_limits<qint32>::max()) + 1)
            return false;
    }
    const qint64 value = negative ? -magnitude : magnitude;
    if (value > std::numeric_limits<qint32>::max())
        return false;
    *limit = static_cast<qint32>(value);
    return true;
}

// The line and column of a byte offset into the UTF-8 text, both from 1.
QString placeOf(const QByteArray& utf8, qsizetype offset)
{
    offset = qBound(qsizetype(0), offset, utf8.size());
    const QByteArrayView before = QByteArrayView(utf8).first(offset);
    const qsizetype lineStart = before.lastIndexOf('\n') + 1;
    const qsizetype line = before.count('\n') + 1;
    const qsizetype column = QString::fromUtf8(before.sliced(lineStart)).size() + 1;
    return QStringLiteral("第 %1 行第 %2 列").arg(QString::number(line), QString::number(column));
}

class StringWriter : public pugi::xml_writer
{
public:
    void write(const void* data, size_t size) override
    {
        FOut.append(static_cast<const char*>(data), size);
    }
    std::string FOut;
};

// What pugixml accepts beyond well-formed XML: more than one root element, text or CDATA at
// the top level, a declaration after other nodes.
QString topLevelFault(const pugi::xml_document& document)
{
    int elements = 0;
    bool first = true;
    for (pugi::xml_node n : document.children()) {
        if (n.type() == pugi::node_element && ++elements > 1)
            return QStringLiteral("有不止一个根元素");
        if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata)
            return QStringLiteral("根元素之外有文本");
        if (n.type() == pugi::node_declaration && !first)
            return QStringLiteral("XML 声明不在文件开头");
        first = false;
    }
    if (elements == 0)
        return QStringLiteral("没有根元素");
    return {};
}

// Where the first character that XML 1.0 cannot hold stands in text (a control character
// other than tab and line breaks, U+FFFE, U+FFFF, half a surrogate pair), counted in
// characters from 1, and *c what it is; 0 when there is none.
qsizetype firstNonXmlCharacter(const QString& text, char32_t* c)
{
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        ++n;
        const char16_t u = text[i].unicode();
        if (u >= 0x20 && u < 0xD800)
            continue;
        if (u == u'\t' || u == u'\n' || u == u'\r')
            continue;
        if (QChar::isHighSurrogate(u) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        if (u >= 0xE000 && u <= 0xFFFD)
            continue;
        *c = u;
        return n;
    }
    return 0;
}

// pugixml's status, for the rare text that libxml2 takes and pugixml does not.
QString parseStatus(const pugi::xml_parse_result& parsed)
{
    return QStringLiteral("无法解析（%1）").arg(QString::fromUtf8(parsed.description()));
}

} // namespace

struct TOperateXML::Document
{
    pugi::xml_document dom;
    xmlfile::Encoding encoding;           // from the last load; the one the declaration names
    QHash<QString, qsizetype> firstByKey; // folded key -> index of its first record
    // Per record: its value node is an element holding exactly that value as one plain text
    // node (or nothing, for an empty value), so writing the value back would change nothing.
    std::vector<bool> written;
    // Per record: its element, so a save goes straight to the records it has to write.
    // Elements stay where the load put them; only value children are ever replaced.
    std::vector<pugi::xml_node> elements;
    // Whether the document nests deeper than the indented layout allows; not known until a
    // load proves it shallow or a save walks it. Values are written three levels down, so a
    // save can only make a document shallower.
    std::optional<bool> deep;
    // Whether a text node may hold white space alone. Only character references can give
    // one (a reader drops such text written plainly), and a value written never is one.
    bool spaceText = false;
};

namespace {

// Whether setting this node's text to value would leave it as it is.
bool holdsAsPlainText(pugi::xml_node node, const QString& value)
{
    if (node.type() != pugi::node_element)
        return false;
    const pugi::xml_node first = node.first_child();
    if (!first)
        return value.isEmpty();
    if (first.type() != pugi::node_pcdata || first.next_sibling() || value.isEmpty())
        return false;
    // A value of white space alone is written as CDATA, since a reader would drop it.
    for (QChar c : value) {
        if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n')
            return true;
    }
    return false;
}

} // namespace

TXMLRecord& TXMLRecords::Add()
{
    return FItems.emplace_back();
}

TOperateXML::TOperateXML() : FDocument(std::make_unique<Document>()) {}

TOperateXML::~TOperateXML() = default;

bool TOperateXML::LoadFromFile(const QString& fileName)
{
    return loadWith([&fileName](Document& d, TXMLRecords& records,
                                QString* error) { return load(fileName, d, records, error); },
                    fileName);
}

bool TOperateXML::LoadFromBytes(const QByteArray& bytes, const QString& name)
{
    return loadWith([&](Document& d, TXMLRecords& records,
                        QString* error) { return parse(bytes, name, d, records, error); },
                    name);
}

bool TOperateXML::loadWith(const std::function<bool(Document&, TXMLRecords&, QString*)>& read,
                           const QString& name)
{
    // Read into a scratch document and records: a load that fails leaves the last one whole.
    auto scratch = std::make_unique<Document>();
    TXMLRecords records;
    bool ok = false;
    QString error;
    try {
        ok = read(*scratch, records, &error);
    } catch (const std::exception& e) {
        error = QStringLiteral("无法加载文件 %1（%2）")
                    .arg(QuoteForMessage(name), QString::fromLocal8Bit(e.what()));
    }
    if (!ok) {
        FErrorText = error;
        return false;
    }
    FDocument = std::move(scratch);
    FRecords = std::move(records);
    FAddedKeys.clear();
    return true;
}

bool TOperateXML::HasKey(const QString& key) const
{
    return FDocument->firstByKey.contains(foldKey(key));
}

bool TOperateXML::AddRecord(const QString& key, const QString& extra, qint32 maxLength)
{
    Document& d = *FDocument;
    if (HasKey(key))
        return false;
    pugi::xml_node root;
    if (!d.elements.empty())
        root = d.elements.back().parent();
    else if (d.dom.first_child())
        root = d.dom.first_child().next_sibling();
    if (!root || root.type() != pugi::node_element)
        return false;

    // Named as the last record and its children are, so the file reads as one list.
    std::string elementName = "Field";
    std::string attributeName = "key";
    std::string childNames[3] = {"Caption", "Value", "MaxLength"};
    if (!d.elements.empty()) {
        const pugi::xml_node last = d.elements.back();
        elementName = last.name();
        attributeName = last.first_attribute().name();
        pugi::xml_node child = last.first_child();
        for (std::string& name : childNames) {
            if (child && child.type() == pugi::node_element)
                name = child.name();
            child = child ? child.next_sibling() : pugi::xml_node();
        }
    }
    const std::string extraText = extra.toStdString();
    const std::string limitText = maxLength > 0 ? std::to_string(maxLength) : std::string();
    pugi::xml_node element = root.append_child(elementName.c_str());
    element.append_attribute(attributeName.c_str()).set_value(key.toStdString().c_str());
    pugi::xml_node caption = element.append_child(childNames[0].c_str());
    if (!extraText.empty())
        caption.append_child(pugi::node_pcdata).set_value(extraText.c_str());
    element.append_child(childNames[1].c_str());
    pugi::xml_node limit = element.append_child(childNames[2].c_str());
    if (!limitText.empty())
        limit.append_child(pugi::node_pcdata).set_value(limitText.c_str());

    const qsizetype at = FRecords.Count();
    TXMLRecord& record = FRecords.Add();
    record.Key = key;
    record.Extra = extra;
    record.MaxLength = maxLength;
    d.elements.resize(size_t(at), pugi::xml_node());
    d.elements.push_back(element);
    d.written.resize(size_t(at), false);
    d.written.push_back(false);
    d.firstByKey.insert(foldKey(key), at);
    FAddedKeys << key;
    return true;
}

const TXMLRecord* TOperateXML::FindRecord(const QString& key) const
{
    const auto found = FDocument->firstByKey.constFind(foldKey(key));
    return found == FDocument->firstByKey.cend() ? nullptr : &FRecords.Items(*found);
}

bool TOperateXML::load(const QString& fileName, Document& d, TXMLRecords& records, QString* error)
{
    // A message quotes a long name in part only.
    const QString shown = QuoteForMessage(fileName);
    QByteArray bytes;
    QString reason;
    if (!plainfile::readWhole(fileName, &bytes, &reason)) {
        *error = QStringLiteral("无法读取文件 %1：%2").arg(shown, reason);
        return false;
    }
    return parse(std::move(bytes), fileName, d, records, error);
}

bool TOperateXML::parse(QByteArray bytes, const QString& name, Document& d, TXMLRecords& records,
                        QString* error)
{
    const QString shown = QuoteForMessage(name);
    const xmlfile::Decoded decoded = xmlfile::decode(bytes);
    bytes = QByteArray();
    if (!decoded.error.isEmpty()) {
        *error = QStringLiteral("无法读取文件 %1：%2").arg(shown, decoded.error);
        return false;
    }
    QByteArray utf8 = decoded.text.toUtf8();
    const auto notWellFormed = [&](const QString& fault) {
        *error = QStringLiteral("文件 %1 不是格式正确的 XML：%2").arg(shown, fault);
        return false;
    };
    // pugixml takes much that XML forbids (undefined entities, repeated attributes, "<" in
    // a value, control characters, "&#0;"); a conforming parser decides first.
    const wellformed::Result checked = wellformed::check(utf8);
    if (!checked.error.isEmpty())
        return notWellFormed(checked.error);
    if (!checked.entities.empty()) {
        std::string expanded;
        QString fault;
        if (!entities::expand(std::string_view(utf8.constData(), size_t(utf8.size())),
                              checked.entities, &expanded, &fault))
            return notWellFormed(fault);
        utf8 = QByteArray(expanded.data(), qsizetype(expanded.size()));
    }
    d.spaceText = wellformed::holds(utf8, "&#");
    const pugi::xml_parse_result parsed = d.dom.load_buffer(
        utf8.constData(), static_cast<size_t>(utf8.size()), ParseFlags, pugi::encoding_utf8);
    QString fault;
    if (!parsed)
        fault = QStringLiteral("%1：%2").arg(placeOf(utf8, parsed.offset), parseStatus(parsed));
    else
        fault = topLevelFault(d.dom);
    // White space before the declaration hides it from the decoder, which then reads the
    // file in another encoding than a save would write it in.
    if (fault.isEmpty() && d.dom.first_child().type() == pugi::node_declaration &&
        !decoded.text.startsWith(u"<?xml"))
        fault = QStringLiteral("XML 声明不在文件开头");
    if (fault.isEmpty() && wellformed::holds(utf8, "<!--")) {
        // pugixml takes these; a save could not write them back as they were.
        if (const pugi::xml_node comment = dom::firstBadComment(d.dom))
            fault = QStringLiteral("%1：注释中含有“--”或以“-”结尾")
                        .arg(placeOf(utf8, qsizetype(comment.offset_debug())));
    }
    if (!fault.isEmpty())
        return notWellFormed(fault);
    d.encoding = decoded.encoding;

    const pugi::xml_node root = d.dom.first_child().next_sibling();
    if (!root) {
        *error = QStringLiteral("文件 %1 没有根元素：文档只有一个节点").arg(shown);
        return false;
    }
    // Whether every node lies within two levels of a record element, read on the way.
    bool shallow = true;
    // Each record is indexed as soon as its key is read, while it is still in the cache.
    const auto index = [&d](const TXMLRecord& record, qsizetype at) {
        // One lookup: the slot is new exactly when the index grew. The first of equal
        // keys wins.
        const qsizetype before = d.firstByKey.size();
        qsizetype& slot = d.firstByKey[foldKey(record.Key)];
        if (d.firstByKey.size() != before)
            slot = at;
    };
    qsizetype number = 0;
    for (pugi::xml_node element = root.first_child(); element; element = element.next_sibling()) {
        ++number;
        TXMLRecord& record = records.Add();
        d.elements.push_back(element);
        const pugi::xml_attribute keyAttribute = element.first_attribute();
        if (!keyAttribute) {
            *error = QStringLiteral("文件 %1 的第 %2 个记录元素没有属性")
                         .arg(shown, QString::number(number));
            return false;
        }
        record.Key = QString::fromUtf8(keyAttribute.value());
        index(record, number - 1);
        const auto missingChild = [&](int child) {
            *error = QStringLiteral("文件 %1 的第 %2 个记录元素（“%3”）只有 %4 个子节点，"
                                    "需要三个")
                         .arg(shown, QString::number(number), QuoteForMessage(record.Key),
                              QString::number(child));
            return false;
        };
        const pugi::xml_node extra = element.first_child();
        if (!extra)
            return missingChild(0);
        // A child's text straight from pugixml when it is one string; such a child has
        // nothing under it but that text.
        const char* extraText = dom::singleText(extra);
        record.Extra = extraText ? QString::fromUtf8(extraText) : dom::text(extra);
        const pugi::xml_node value = extra.next_sibling();
        if (!value)
            return missingChild(1);
        const char* valueText = dom::singleText(value);
        record.Value = valueText ? QString::fromUtf8(valueText) : dom::text(value);
        const pugi::xml_node limit = value.next_sibling();
        if (!limit)
            return missingChild(2);
        // Read from the bytes when they are at hand; the text is needed only for a message.
        bool valid = true;
        const char* limitBytes = dom::singleText(limit);
        if (limitBytes) {
            if (*limitBytes != '\0')
                valid = toLimit(std::string_view(limitBytes), &record.MaxLength);
        } else if (const QString limitText = dom::text(limit); !limitText.isEmpty()) {
            valid = toLimit(limitText, &record.MaxLength);
        }
        if (!valid) {
            *error = QStringLiteral("文件 %1 的第 %2 个记录元素（“%3”）的长度限制无效："
                                    "'%4' 不是有效的整数值")
                         .arg(shown, QString::number(number), QuoteForMessage(record.Key),
                              QuoteForMessage(dom::text(limit)));
            return false;
        }
        d.written.push_back(holdsAsPlainText(value, record.Value));
        const bool flat = extraText && valueText && limitBytes && !limit.next_sibling();
        shallow = shallow && (flat || dom::withinLevels(element, 2));
    }
    // Nothing but the root has children at the top, so no node is more than four levels down.
    for (pugi::xml_node n = d.dom.first_child(); shallow && n; n = n.next_sibling())
        shallow = n == root || !n.first_child();
    if (shallow)
        d.deep = false;
    return true;
}

bool TOperateXML::SaveToFile(const QString& fileName)
{
    QString error;
    bool ok = false;
    try {
        ok = save(fileName, &error);
    } catch (const std::exception& e) {
        error = QStringLiteral("无法保存文件 %1（%2）")
                    .arg(QuoteForMessage(fileName), QString::fromLocal8Bit(e.what()));
    }
    if (ok)
        FAddedKeys.clear();
    else
        FErrorText = error;
    return ok;
}

bool TOperateXML::SaveToBytes(QByteArray* bytes, const QString& name)
{
    QString error;
    bool ok = false;
    try {
        ok = compose(name, bytes, &error);
    } catch (const std::exception& e) {
        error = QStringLiteral("无法保存文件 %1（%2）")
                    .arg(QuoteForMessage(name), QString::fromLocal8Bit(e.what()));
    }
    if (!ok)
        FErrorText = error;
    return ok;
}

bool TOperateXML::save(const QString& fileName, QString* error)
{
    QByteArray bytes;
    if (!compose(fileName, &bytes, error))
        return false;
    // Written aside and renamed over the target, so a failed write leaves any old file whole.
    QSaveFile file(fileName);
    const auto refuse = [&](const QString& why) {
        *error = QStringLiteral("文件 %1 未写入：%2").arg(QuoteForMessage(fileName), why);
        return false;
    };
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return refuse(QStringLiteral("无法创建（%1）").arg(FileErrorReason(file, errno)));
    if (!WriteWhole(file, bytes) || !file.commit()) {
        const QString why = FileErrorReason(file, errno);
        file.cancelWriting();
        return refuse(QStringLiteral("写入失败，原有文件保持不变（%1）").arg(why));
    }
    return true;
}

bool TOperateXML::compose(const QString& fileName, QByteArray* bytes, QString* error)
{
    const QString shown = QuoteForMessage(fileName);
    Document& d = *FDocument;
    const auto refuse = [&](const QString& why) {
        *error = QStringLiteral("文件 %1 未写入：%2").arg(shown, why);
        return false;
    };
    if (!d.dom.first_child())
        return refuse(QStringLiteral("没有已加载的文档"));

    // Every value first: a value that XML cannot hold stops the save before anything changes.
    for (qsizetype i = 0; i < FRecords.Count(); ++i) {
        if (size_t(i) < d.written.size() && d.written[size_t(i)])
            continue; // unchanged since the load, which read it from well-formed XML
        const TXMLRecord& record = FRecords.Items(i);
        char32_t c = 0;
        if (const qsizetype at = firstNonXmlCharacter(record.Value, &c))
            return refuse(QStringLiteral("第 %1 个记录（“%2”）的值的第 %3 个字符 %4 是 XML "
                                         "文件不能保存的控制字符或非字符")
                              .arg(QString::number(i + 1), QuoteForMessage(record.Key),
                                   QString::number(at), xmlfile::codePointName(c)));
    }

    // Record i goes into root child i by position, the element the load read it from.
    for (qsizetype i = 0; i < FRecords.Count(); ++i) {
        if (size_t(i) < d.written.size() && d.written[size_t(i)])
            continue; // unchanged since the load
        const pugi::xml_node element =
            size_t(i) < d.elements.size() ? d.elements[size_t(i)] : pugi::xml_node();
        if (!element)
            return refuse(QStringLiteral("文档中没有第 %1 个记录元素").arg(i + 1));
        const pugi::xml_node value = element.first_child().next_sibling();
        if (!value)
            return refuse(QStringLiteral("第 %1 个记录元素没有值节点").arg(i + 1));
        QString why;
        if (!dom::setText(value, FRecords.Items(i).Value, &why))
            return refuse(
                QStringLiteral("第 %1 个记录（“%2”）的值无法写入：%3")
                    .arg(QString::number(i + 1), QuoteForMessage(FRecords.Items(i).Key), why));
    }

    // The document is written as it stands; pugixml must not add a declaration of its own.
    if (d.spaceText) {
        dom::keepSpaceText(d.dom);
        d.spaceText = false;
    }
    unsigned format = pugi::format_no_declaration;
    if (d.deep.value_or(true))
        d.deep = dom::deeperThan(d.dom, MaxIndentedDepth);
    format |= *d.deep ? pugi::format_raw : pugi::format_indent;
    StringWriter writer;
    d.dom.save(writer, "  ", format, pugi::encoding_utf8);
    const xmlfile::Encoded encoded = xmlfile::encode(QString::fromStdString(writer.FOut),
                                                     d.encoding.name.isEmpty() ? Utf8 : d.encoding);
    if (!encoded.error.isEmpty())
        return refuse(encoded.error);
    *bytes = encoded.bytes;
    return true;
}

qint32 TOperateXML::GetMaxLength(const QString& key) const
{
    const auto found = FDocument->firstByKey.constFind(foldKey(key));
    return found == FDocument->firstByKey.cend() ? 0 : FRecords.Items(*found).MaxLength;
}

QString TOperateXML::GetValue(const QString& key) const
{
    const auto found = FDocument->firstByKey.constFind(foldKey(key));
    return found == FDocument->firstByKey.cend() ? QString() : FRecords.Items(*found).Value;
}

void TOperateXML::SetValue(const QString& key, const QString& value)
{
    const auto found = FDocument->firstByKey.constFind(foldKey(key));
    if (found != FDocument->firstByKey.cend()) {
        FRecords.Items(*found).Value = value;
        if (size_t(*found) < FDocument->written.size())
            FDocument->written[size_t(*found)] = false;
    }
}
