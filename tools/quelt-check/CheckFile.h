#pragma once

#include "Batch.h"
#include "Received.h"

// Reads one candidate file and checks it: whether it is an application at all, whether it
// loads, its values and its attachments. Called on the checking threads; it looks at
// nothing but the candidate and its folder.
TChecked CheckFile(const TCandidate& candidate, const TFolder& folder,
                   const TCheckSettings& settings);
