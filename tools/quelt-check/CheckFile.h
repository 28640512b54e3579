#pragma once

#include "Batch.h"
#include "Received.h"

#include <QByteArray>

// Checks one candidate: whether it is an application at all, whether it loads, its values
// and its attachments; or gives its outcome when the walk settled it. A file on disk is read
// here; an entry of an archive is checked from bytes the caller read from the archive
// (error: why they could not be read). Called on the checking threads; it looks at nothing
// but the candidate and its folder.
TChecked CheckFile(const TReceived& received, const TCandidate& candidate,
                   const TCheckSettings& settings);
TChecked CheckEntry(const TReceived& received, const TCandidate& candidate, const QByteArray& bytes,
                    const QString& error, const TCheckSettings& settings);
// The outcome for a candidate whose check ended in a throw.
TChecked CheckFailed(const TReceived& received, const TCandidate& candidate, const QString& what);

// Whether the candidate's bytes are to be read from its archive by the caller.
bool ReadFromArchive(const TReceived& received, const TCandidate& candidate);

// Whether the first bytes of a file that does not load name the form's keys, so that it is
// taken for a damaged application rather than some other document: a key of the field
// table as a quoted value (key="kyName") or as an element's name (<kyName>), not as a
// word in a text.
bool NamesFormKeys(const QByteArray& head);
