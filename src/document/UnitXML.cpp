#include "document/UnitXML.h"

#include "base/WholeWrite.h"
#include "document/DomNodes.h"
#include "document/XmlEncoding.h"

#include <QFile>
#include <QHash>
#include <QSaveFile>

#include <pugixml.hpp>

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
    return QStringLiteral("line %1, column %2").arg(QString::number(line), QString::number(column));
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
            return QStringLiteral("more than one root element");
        if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata)
            return QStringLiteral("text outside the root element");
        if (n.type() == pugi::node_declaration && !first)
            return QStringLiteral("the XML declaration is not at the start");
        first = false;
    }
    if (elements == 0)
        return QStringLiteral("there is no root element");
    return {};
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
    bool ok = false;
    QString error;
    try {
        ok = load(fileName, &error);
    } catch (const std::exception& e) {
        error =
            QStringLiteral("Cannot load '%1': %2").arg(fileName, QString::fromLocal8Bit(e.what()));
        // The load indexes each record as it reads it; start again from what it left.
        FDocument->firstByKey.clear();
        for (qsizetype i = FRecords.Count() - 1; i >= 0; --i)
            FDocument->firstByKey.insert(foldKey(FRecords.Items(i).Key), i); // the first wins
    }
    FDocument->written.resize(size_t(FRecords.Count()), false);
    if (!ok)
        FErrorText = error;
    return ok;
}

bool TOperateXML::load(const QString& fileName, QString* error)
{
    Document& d = *FDocument;
    d.dom.reset();
    d.encoding = {};
    d.firstByKey.clear();
    d.written.clear();
    d.elements.clear();
    d.deep.reset();
    d.spaceText = false;
    FRecords.Clear();

    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Cannot read '%1': %2").arg(fileName, file.errorString());
        return false;
    }
    if (file.isSequential()) {
        // A pipe or device may never end; documents are files read whole.
        *error = QStringLiteral("Cannot read '%1': it is not a regular file").arg(fileName);
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        *error = QStringLiteral("Cannot read '%1': %2").arg(fileName, file.errorString());
        return false;
    }
    file.close();

    const xmlfile::Decoded decoded = xmlfile::decode(bytes);
    if (!decoded.error.isEmpty()) {
        *error = QStringLiteral("Cannot read '%1': %2").arg(fileName, decoded.error);
        return false;
    }
    const QByteArray utf8 = decoded.text.toUtf8();
    d.spaceText = std::string_view(utf8.constData(), size_t(utf8.size())).find("&#") !=
                  std::string_view::npos;
    const pugi::xml_parse_result parsed = d.dom.load_buffer(
        utf8.constData(), static_cast<size_t>(utf8.size()), ParseFlags, pugi::encoding_utf8);
    QString fault;
    if (!parsed)
        fault = QStringLiteral("%1 at %2")
                    .arg(QString::fromUtf8(parsed.description()), placeOf(utf8, parsed.offset));
    else
        fault = topLevelFault(d.dom);
    // White space before the declaration hides it from the decoder, which then reads the
    // file in another encoding than a save would write it in.
    if (fault.isEmpty() && d.dom.first_child().type() == pugi::node_declaration &&
        !decoded.text.startsWith(u"<?xml"))
        fault = QStringLiteral("the XML declaration is not at the start");
    if (fault.isEmpty() && utf8.contains("<!--")) {
        // pugixml takes these; a save could not write them back as they were.
        if (const pugi::xml_node comment = dom::firstBadComment(d.dom))
            fault = QStringLiteral("a comment holds \"--\" or ends with \"-\" at %1")
                        .arg(placeOf(utf8, qsizetype(comment.offset_debug())));
    }
    if (!fault.isEmpty()) {
        d.dom.reset(); // a reader that fails keeps nothing
        *error = QStringLiteral("'%1' is not well-formed XML: %2").arg(fileName, fault);
        return false;
    }
    d.encoding = decoded.encoding;

    const pugi::xml_node root = d.dom.first_child().next_sibling();
    if (!root) {
        *error = QStringLiteral("'%1' has no root element: the document holds a single node")
                     .arg(fileName);
        return false;
    }
    // Whether every node lies within two levels of a record element, read on the way.
    bool shallow = true;
    // Lookups reach the records that were built, the faulty one of a failed load included.
    // Each is indexed as soon as its key is read, while it is still in the cache.
    const auto index = [&d](const TXMLRecord& record, qsizetype at) {
        const QString key = foldKey(record.Key);
        if (!d.firstByKey.contains(key))
            d.firstByKey.insert(key, at); // the first of equal keys wins
    };
    qsizetype number = 0;
    for (pugi::xml_node element = root.first_child(); element; element = element.next_sibling()) {
        ++number;
        TXMLRecord& record = FRecords.Add(); // added first: a fault leaves it half read
        d.elements.push_back(element);
        const pugi::xml_attribute keyAttribute = element.first_attribute();
        if (!keyAttribute) {
            index(record, number - 1);
            *error = QStringLiteral("'%1': record element %2 has no attribute")
                         .arg(fileName, QString::number(number));
            return false;
        }
        record.Key = QString::fromUtf8(keyAttribute.value());
        index(record, number - 1);
        const auto missingChild = [&](int child) {
            *error =
                QStringLiteral("'%1': record element %2 (\"%3\") has %4 child nodes; three "
                               "are needed")
                    .arg(fileName, QString::number(number), record.Key, QString::number(child));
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
            *error = QStringLiteral("'%1' is not a valid integer value").arg(dom::text(limit));
            return false;
        }
        d.written.resize(size_t(FRecords.Count()), false);
        d.written.back() = holdsAsPlainText(value, record.Value);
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
        error =
            QStringLiteral("Cannot save '%1': %2").arg(fileName, QString::fromLocal8Bit(e.what()));
    }
    if (!ok)
        FErrorText = error;
    return ok;
}

bool TOperateXML::save(const QString& fileName, QString* error)
{
    Document& d = *FDocument;
    if (!d.dom.first_child()) {
        *error =
            QStringLiteral("Cannot save '%1': there is no document; none was loaded").arg(fileName);
        return false;
    }

    // Record i goes into root child i by position, the element the load read it from.
    for (qsizetype i = 0; i < FRecords.Count(); ++i) {
        if (size_t(i) < d.written.size() && d.written[size_t(i)])
            continue; // unchanged since the load
        const pugi::xml_node element =
            size_t(i) < d.elements.size() ? d.elements[size_t(i)] : pugi::xml_node();
        if (!element) {
            *error = QStringLiteral("Cannot save '%1': the document has no record element %2")
                         .arg(fileName, QString::number(i + 1));
            return false;
        }
        const pugi::xml_node value = element.first_child().next_sibling();
        if (!value) {
            *error = QStringLiteral("Cannot save '%1': record element %2 has no value node")
                         .arg(fileName, QString::number(i + 1));
            return false;
        }
        QString why;
        if (!dom::setText(value, FRecords.Items(i).Value, &why)) {
            *error = QStringLiteral("Cannot save '%1': the value of record %2 (\"%3\") cannot be "
                                    "written: %4")
                         .arg(fileName, QString::number(i + 1), FRecords.Items(i).Key, why);
            return false;
        }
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
    if (!encoded.error.isEmpty()) {
        *error = QStringLiteral("Cannot save '%1': %2").arg(fileName, encoded.error);
        return false;
    }

    // Written aside and renamed over the target, so a failed write leaves any old file whole.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        *error = QStringLiteral("Cannot write '%1': %2").arg(fileName, file.errorString());
        return false;
    }
    if (!WriteWhole(file, encoded.bytes) || !file.commit()) {
        *error = QStringLiteral("Cannot write '%1': %2").arg(fileName, file.errorString());
        file.cancelWriting();
        return false;
    }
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

bool TOperateXML::HasKey(const QString& key) const
{
    return FDocument->firstByKey.contains(foldKey(key));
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
