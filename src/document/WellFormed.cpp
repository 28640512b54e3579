#include "document/WellFormed.h"

#include "base/MessageText.h"

#include <libxml/SAX2.h>
#include <libxml/entities.h>
#include <libxml/hash.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>

#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <string_view>

namespace wellformed {

namespace {

// Nothing is ever fetched, whatever a document names.
xmlParserInputPtr refuseExternal(const char*, const char*, xmlParserCtxtPtr)
{
    return nullptr;
}

void initialise()
{
    static std::once_flag once;
    std::call_once(once, [] {
        xmlInitParser();
        xmlSetExternalEntityLoader(refuseExternal);
    });
}

struct State
{
    bool haveFatal = false;
    int code = 0;
    int line = 0;
    int column = 0;
    QString str1;
    QString message;
    // A reference to an entity that is declared nowhere this parser reads. libxml2 takes it
    // for a warning where an external subset might declare it; it cannot be read either way.
    bool undeclared = false;
    QString undeclaredName;
    int undeclaredLine = 0;
    int undeclaredColumn = 0;
};

void onError(void* userData, xmlErrorPtr error)
{
    auto* ctxt = static_cast<xmlParserCtxtPtr>(userData);
    auto* state = static_cast<State*>(ctxt->_private);
    if (!error || !state)
        return;
    if (error->code == XML_WAR_UNDECLARED_ENTITY && !state->undeclared) {
        state->undeclared = true;
        state->undeclaredName = QString::fromUtf8(error->str1 ? error->str1 : "");
        state->undeclaredLine = error->line;
        state->undeclaredColumn = error->int2;
        return;
    }
    if (error->level != XML_ERR_FATAL || state->haveFatal)
        return;
    state->haveFatal = true;
    state->code = error->code;
    state->line = error->line;
    state->column = error->int2;
    state->str1 = QString::fromUtf8(error->str1 ? error->str1 : "");
    state->message = QString::fromUtf8(error->message ? error->message : "").trimmed();
}

QString quoted(const QString& name)
{
    return u'“' + QuoteForMessage(name) + u'”';
}

// What the usual faults mean, in words a user can act on.
QString describe(const State& s)
{
    switch (s.code) {
    case XML_ERR_UNDECLARED_ENTITY:
        return QStringLiteral("引用了未定义的实体%1").arg(quoted(s.str1));
    case XML_ERR_ATTRIBUTE_REDEFINED:
        return QStringLiteral("属性%1重复出现").arg(quoted(s.str1));
    case XML_ERR_LT_IN_ATTRIBUTE:
        return QStringLiteral("属性值中含有“<”");
    case XML_ERR_NAME_REQUIRED:
    case XML_ERR_ENTITYREF_SEMICOL_MISSING:
        return QStringLiteral("“&”之后不是实体引用（单独的“&”须写作“&amp;”）");
    case XML_ERR_MISPLACED_CDATA_END:
        return QStringLiteral("正文中含有“]]>”");
    case XML_ERR_INVALID_CHAR:
    case XML_ERR_INVALID_CHARREF:
    case XML_ERR_INVALID_DEC_CHARREF:
    case XML_ERR_INVALID_HEX_CHARREF:
        return QStringLiteral("含有 XML 不允许的字符或字符引用");
    case XML_ERR_ENTITY_LOOP:
        return QStringLiteral("实体循环引用，或展开后过大");
    case XML_ERR_DOCUMENT_END:
        return QStringLiteral("根元素之后还有内容");
    case XML_ERR_DOCUMENT_EMPTY:
        return QStringLiteral("没有根元素");
    case XML_ERR_RESERVED_XML_NAME:
        return QStringLiteral("XML 声明不在文件开头");
    case XML_ERR_HYPHEN_IN_COMMENT:
        return QStringLiteral("注释中含有“--”");
    case XML_ERR_COMMENT_NOT_FINISHED:
        return QStringLiteral("注释没有结束");
    case XML_ERR_TAG_NAME_MISMATCH:
        return QStringLiteral("结束标记与开始标记%1不配对").arg(quoted(s.str1));
    case XML_ERR_TAG_NOT_FINISHED:
    case XML_ERR_GT_REQUIRED:
    case XML_ERR_LTSLASH_REQUIRED:
        return QStringLiteral("元素没有结束（文件不完整？）");
    case XML_ERR_UNPARSED_ENTITY:
        return QStringLiteral("在正文中引用了未解析实体%1").arg(quoted(s.str1));
    case XML_ERR_ENTITY_IS_EXTERNAL:
        return QStringLiteral("属性值引用了外部实体%1").arg(quoted(s.str1));
    case XML_ERR_INTERNAL_ERROR:
        if (s.message.contains(QLatin1String("depth")))
            return QStringLiteral("元素嵌套层数过多");
        break;
    default:
        break;
    }
    return QStringLiteral("不符合 XML 的规则（%1）").arg(QuoteForMessage(s.message));
}

QString place(int line, int column)
{
    if (line <= 0)
        return {};
    if (column <= 0)
        return QStringLiteral("第 %1 行：").arg(line);
    return QStringLiteral("第 %1 行第 %2 列：").arg(line).arg(column);
}

void collect(void* payload, void* data, const xmlChar* name)
{
    const auto* entity = static_cast<const xmlEntity*>(payload);
    auto* entities = static_cast<Entities*>(data);
    if (!entity || !name)
        return;
    Entity e;
    switch (entity->etype) {
    case XML_INTERNAL_GENERAL_ENTITY:
        e.replacement = entity->content ? reinterpret_cast<const char*>(entity->content) : "";
        break;
    case XML_EXTERNAL_GENERAL_PARSED_ENTITY:
    case XML_EXTERNAL_GENERAL_UNPARSED_ENTITY:
        e.internal = false;
        break;
    default:
        return; // parameter entities live in the subset only
    }
    entities->emplace(reinterpret_cast<const char*>(name), std::move(e));
}

} // namespace

Result check(QByteArrayView utf8)
{
    Result result;
    if (utf8.size() > std::numeric_limits<int>::max()) {
        result.error = QStringLiteral("文件过大，无法检查");
        return result;
    }
    initialise();

    const bool declaresEntities = holds(utf8, "<!ENTITY");
    xmlSAXHandler sax;
    std::memset(&sax, 0, sizeof sax);
    if (declaresEntities) {
        // The whole tree: without one, libxml2 parses an entity's text again at every
        // reference, and one large entity used many times takes hours.
        xmlSAXVersion(&sax, 2);
    } else {
        // No element is built, only the document that references are checked against.
        sax.initialized = XML_SAX2_MAGIC;
        sax.startDocument = xmlSAX2StartDocument;
        sax.internalSubset = xmlSAX2InternalSubset;
        sax.entityDecl = xmlSAX2EntityDecl;
        sax.getEntity = xmlSAX2GetEntity;
        sax.getParameterEntity = xmlSAX2GetParameterEntity;
    }
    sax.serror = onError;

    // A file without entities, as every application is, is read with one parser context a
    // thread, reused: creating and freeing one (and its name dictionary) takes a lock of
    // libxml2's that all threads share, which made checks on many threads no faster than on
    // one; without a dictionary of names (NODICT) the document takes none either. A file
    // that declares entities gets a context of its own, whose expansion counts start at 0.
    using Context = std::unique_ptr<xmlParserCtxt, void (*)(xmlParserCtxtPtr)>;
    thread_local const Context reused(xmlNewParserCtxt(), xmlFreeParserCtxt);
    const Context fresh(declaresEntities ? xmlNewParserCtxt() : nullptr, xmlFreeParserCtxt);
    xmlParserCtxtPtr ctxt = declaresEntities ? fresh.get() : reused.get();
    if (!ctxt) {
        result.error = QStringLiteral("内存不足，无法检查");
        return result;
    }
    *ctxt->sax = sax;
    State state;
    // The text is UTF-8 whatever its declaration says: it was decoded before.
    int options = XML_PARSE_NONET | XML_PARSE_IGNORE_ENC | XML_PARSE_NOERROR | XML_PARSE_NOWARNING |
                  XML_PARSE_NODICT;
    // libxml2's own limits (nesting, text size) guard its entity expansion; without any
    // entity declared the file may be as large and deep as memory allows.
    if (!declaresEntities)
        options |= XML_PARSE_HUGE | XML_PARSE_NODICT;
    xmlCtxtReset(ctxt);
    ctxt->userData = ctxt;
    ctxt->_private = &state;
    xmlDocPtr doc =
        xmlCtxtReadMemory(ctxt, utf8.data(), int(utf8.size()), nullptr, nullptr, options);

    if (!ctxt->wellFormed || !doc) {
        if (state.haveFatal)
            result.error = place(state.line, state.column) + describe(state);
        else
            result.error = QStringLiteral("不符合 XML 的规则");
    } else if (state.undeclared) {
        result.error = place(state.undeclaredLine, state.undeclaredColumn) +
                       QStringLiteral("引用了未定义的实体%1（外部 DTD 不予读取）")
                           .arg(quoted(state.undeclaredName));
    } else if (declaresEntities && doc->intSubset && doc->intSubset->entities) {
        xmlHashScan(static_cast<xmlHashTablePtr>(doc->intSubset->entities), collect,
                    &result.entities);
    }
    ctxt->_private = nullptr;
    if (doc)
        xmlFreeDoc(doc);
    if (ctxt->myDoc) {
        xmlFreeDoc(ctxt->myDoc);
        ctxt->myDoc = nullptr;
    }
    return result;
}

} // namespace wellformed
