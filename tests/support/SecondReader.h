#pragma once

#include <QString>

#include <gtest/gtest.h>

// Whether a file is well-formed XML 1.0 for libxml2, a reader other than the program's own
// and as strict as xmllint: the encoding it declares must hold every byte, and no
// character XML forbids may stand in it, not even as a reference.
::testing::AssertionResult IsWellFormedXml(const QString& file);
