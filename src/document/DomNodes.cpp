#include "document/DomNodes.h"

#include <string>
#include <string_view>

namespace dom {

namespace {

// The node after n in document order within root's subtree; depth follows the level.
pugi::xml_node nextInSubtree(pugi::xml_node n, pugi::xml_node root, int* depth)
{
    if (pugi::xml_node child = n.first_child()) {
        ++*depth;
        return child;
    }
    while (n && n != root) {
        if (pugi::xml_node sibling = n.next_sibling())
            return sibling;
        n = n.parent();
        --*depth;
    }
    return {};
}

bool isTextNode(pugi::xml_node node)
{
    return node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata;
}

// A reader drops text that is white space only; a CDATA section of it stays. A carriage
// return keeps text: it is written as a reference, which a reader does not take for space.
bool vanishesAsText(const QString& value)
{
    for (QChar c : value) {
        if (c != u' ' && c != u'\t' && c != u'\n')
            return false;
    }
    return true;
}

bool assign(pugi::xml_node node, const QByteArray& utf8, QString* error)
{
    if (node.set_value(utf8.constData(), static_cast<size_t>(utf8.size())))
        return true;
    *error = QStringLiteral("值无法存入文档");
    return false;
}

// Puts a node of another kind with the value in node's place.
bool replaceBy(pugi::xml_node node, pugi::xml_node_type type, const QByteArray& utf8,
               QString* error)
{
    pugi::xml_node parent = node.parent();
    pugi::xml_node replacement = parent.insert_child_before(type, node);
    if (!replacement || !assign(replacement, utf8, error)) {
        parent.remove_child(replacement);
        if (error->isEmpty())
            *error = QStringLiteral("值无法存入文档");
        return false;
    }
    parent.remove_child(node);
    return true;
}

} // namespace

const char* singleText(pugi::xml_node node)
{
    switch (node.type()) {
    case pugi::node_pcdata:
    case pugi::node_cdata:
    case pugi::node_comment:
    case pugi::node_pi:
        return node.value();
    case pugi::node_element: {
        const pugi::xml_node first = node.first_child();
        if (!first)
            return "";
        if (isTextNode(first) && !first.next_sibling())
            return first.value();
        return nullptr;
    }
    default:
        return nullptr;
    }
}

QString text(pugi::xml_node node)
{
    switch (node.type()) {
    case pugi::node_pcdata:
    case pugi::node_cdata:
    case pugi::node_comment:
    case pugi::node_pi:
        return QString::fromUtf8(node.value());
    case pugi::node_element: {
        // Most elements hold a single text node: nothing to join.
        const pugi::xml_node first = node.first_child();
        if (isTextNode(first) && !first.next_sibling())
            return QString::fromUtf8(first.value());
        std::string joined;
        int depth = 1;
        for (pugi::xml_node n = node.first_child(); n; n = nextInSubtree(n, node, &depth)) {
            if (isTextNode(n))
                joined += n.value();
        }
        return QString::fromStdString(joined);
    }
    default:
        return {};
    }
}

bool setText(pugi::xml_node node, const QString& value, QString* error)
{
    const QByteArray utf8 = value.toUtf8();
    switch (node.type()) {
    case pugi::node_element: {
        removeDescendants(node);
        if (value.isEmpty())
            return true;
        pugi::xml_node content =
            node.append_child(vanishesAsText(value) ? pugi::node_cdata : pugi::node_pcdata);
        if (!content) {
            *error = QStringLiteral("值无法存入文档");
            return false;
        }
        return assign(content, utf8, error);
    }
    case pugi::node_pcdata:
        if (vanishesAsText(value))
            return replaceBy(node, pugi::node_cdata, utf8, error); // else the node would vanish
        return assign(node, utf8, error);
    case pugi::node_cdata:
        if (!utf8.contains("]]>") && !utf8.contains('\r'))
            return assign(node, utf8, error);
        // A CDATA section cannot hold "]]>", nor a carriage return (a reader makes it a line
        // feed): write plain text instead, unless that would run into a neighbouring text
        // node and be read back as one node with it.
        if (node.previous_sibling().type() == pugi::node_pcdata ||
            node.next_sibling().type() == pugi::node_pcdata) {
            *error = QStringLiteral("它所在的 CDATA 段不能含有“]]>”或回车符");
            return false;
        }
        return replaceBy(node, pugi::node_pcdata, utf8, error);
    case pugi::node_comment:
        if (utf8.contains("--") || utf8.endsWith('-')) {
            *error = QStringLiteral("它所在的注释不能含有“--”，也不能以“-”结尾");
            return false;
        }
        return assign(node, utf8, error);
    case pugi::node_pi:
        if (utf8.contains("?>")) {
            *error = QStringLiteral("它所在的处理指令不能含有“?>”");
            return false;
        }
        return assign(node, utf8, error);
    default:
        *error = QStringLiteral("这种节点不能存放文本");
        return false;
    }
}

void keepSpaceText(pugi::xml_document& document)
{
    int depth = 1;
    for (pugi::xml_node n = document.first_child(); n; n = nextInSubtree(n, document, &depth)) {
        if (n.type() != pugi::node_pcdata)
            continue;
        const char* c = n.value();
        while (*c == ' ' || *c == '\t' || *c == '\n')
            ++c;
        if (*c != '\0')
            continue; // some text a reader keeps
        // The section takes the text node's place, and the walk goes on from it.
        pugi::xml_node section = n.parent().insert_child_before(pugi::node_cdata, n);
        if (!section || !section.set_value(n.value()))
            continue;
        n.parent().remove_child(n);
        n = section;
    }
}

pugi::xml_node firstBadComment(const pugi::xml_document& document)
{
    int depth = 1;
    for (pugi::xml_node n = document.first_child(); n; n = nextInSubtree(n, document, &depth)) {
        if (n.type() != pugi::node_comment)
            continue;
        const std::string_view text = n.value();
        if (text.find("--") != std::string_view::npos || (!text.empty() && text.back() == '-'))
            return n;
    }
    return {};
}

void removeDescendants(pugi::xml_node node)
{
    // pugixml frees a subtree recursively; removing leaves one by one keeps the stack flat.
    pugi::xml_node current = node.first_child();
    while (current) {
        if (pugi::xml_node child = current.first_child()) {
            current = child;
            continue;
        }
        pugi::xml_node parent = current.parent();
        parent.remove_child(current);
        current = parent == node ? node.first_child() : parent;
    }
}

bool withinLevels(pugi::xml_node node, int levels)
{
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        if (levels == 0 || !withinLevels(child, levels - 1))
            return false;
    }
    return true;
}

bool deeperThan(const pugi::xml_document& document, int maxDepth)
{
    int depth = 1;
    for (pugi::xml_node n = document.first_child(); n; n = nextInSubtree(n, document, &depth)) {
        if (depth > maxDepth)
            return true;
    }
    return false;
}

} // namespace dom
