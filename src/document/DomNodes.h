#pragma once

#include <QString>

#include <pugixml.hpp>

// The DOM operations the field-record document relies on. None of them recurses per level
// of nesting, so a document nested a million levels deep is read and written like any other.
namespace dom {

// A node's text: for an element, the text and CDATA of all its descendants joined in document
// order; for a text, CDATA, comment or processing-instruction node, its own content.
QString text(pugi::xml_node node);

// The node's text as pugixml holds it, when that is one string: a node's own content, an
// element with no child (empty) or with a single text or CDATA child. Null otherwise.
const char* singleText(pugi::xml_node node);

// Replaces what the node holds by value as plain text, keeping the node's place and the number
// of its siblings as a reader will count them again. The node handle may change (a text node
// that would vanish on reading becomes a CDATA section). Returns false, with the reason in
// *error (Chinese), when the node cannot hold the value. The value holds only characters that
// XML 1.0 allows.
bool setText(pugi::xml_node node, const QString& value, QString* error);

// Turns every text node that a reader would drop (white space alone, kept on loading only
// because it was written as character references) into a CDATA section of the same text,
// so that the document reads back node for node.
void keepSpaceText(pugi::xml_document& document);

// The first comment that XML does not allow: one holding "--" or ending with "-". No writer
// can put such a comment back as it was read. Empty when there is none.
pugi::xml_node firstBadComment(const pugi::xml_document& document);

// Removes every descendant of node, deepest first.
void removeDescendants(pugi::xml_node node);

// Whether no node lies more than levels below node (recursing at most levels deep).
bool withinLevels(pugi::xml_node node, int levels);

// Whether an element of the document lies more than maxDepth levels below it.
bool deeperThan(const pugi::xml_document& document, int maxDepth);

} // namespace dom
