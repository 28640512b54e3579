#pragma once

#include <QString>

#include <pugixml.hpp>

// The DOM operations the field-record document relies on. None of them recurses per level
// of nesting, so a document nested a million levels deep is read and written like any other.
namespace dom {

// A node's text: for an element, the text and CDATA of all its descendants joined in document
// order; for a text, CDATA, comment or processing-instruction node, its own content.
QString text(pugi::xml_node node);

// Replaces what the node holds by value as plain text, keeping the node's place and the number
// of its siblings as a reader will count them again. The node handle may change (a text node
// that would vanish on reading becomes a CDATA section). Returns false, with the reason in
// *why, when the node cannot hold the value.
bool setText(pugi::xml_node node, const QString& value, QString* why);

// Removes every descendant of node, deepest first.
void removeDescendants(pugi::xml_node node);

// Whether an element of the document lies more than maxDepth levels below it.
bool deeperThan(const pugi::xml_document& document, int maxDepth);

} // namespace dom
