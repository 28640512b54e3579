#include "listfile/ListDetails.h"

#include "application/Application.h"
#include "base/Errors.h"
#include "base/PlainFile.h"
#include "document/UnitXML.h"

#include <QFileInfo>

namespace {

constexpr qint64 kFileLimit = 64LL << 20; // as Load's

} // namespace

TListDetails ReadListDetails(const QString& path)
{
    TListDetails details;
    if (plainfile::inspect(path).kind == plainfile::Kind::Missing)
        return details;
    details.Status = TListDetails::State::Unreadable;
    {
        plainfile::Reader file;
        if (!file.open(path, plainfile::Links::Refuse)) {
            details.Reason = file.errorText();
            return details;
        }
        if (file.size() > kFileLimit) {
            details.Reason = QStringLiteral("超过 64 MB");
            return details;
        }
    }
    TOperateXML document;
    if (!document.LoadFromFile(path)) {
        details.Reason = document.ErrorText();
        return details;
    }
    // Runs on the chooser's worker thread: what the field table cannot answer is this
    // row's reason, not an exception out of the thread.
    try {
        const TApplication values = TApplication::FromDocument(document);
        details.Name = values.Value(u"kyName");
        details.Principal = values.Value(u"kyPrincipal");
    } catch (const EQueltError& e) {
        details.Reason = e.Message();
        return details;
    }
    details.Status = TListDetails::State::Loaded;
    details.SavedAt = QFileInfo(path).lastModified();
    return details;
}
