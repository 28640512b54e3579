#pragma once

#include "Batch.h"
#include "Received.h"

#include <QByteArray>

// Reads one candidate file and checks it: whether it is an application at all, whether it
// loads, its values and its attachments. Called on the checking threads; it looks at
// nothing but the candidate and its folder.
TChecked CheckFile(const TCandidate& candidate, const TFolder& folder,
                   const TCheckSettings& settings);

// Whether the first bytes of a file that does not load name the form's keys, so that it is
// taken for a damaged application rather than some other document: a key of the field
// table as a quoted value (key="kyName") or as an element's name (<kyName>), not as a
// word in a text.
bool NamesFormKeys(const QByteArray& head);
