/*
 * Works out what one listed path can show, in stages that stop at the first failure: the path
 * exists, opens within the size limit, parses, and gives up its fields. A missing path returns
 * with the default state, while later failures carry a reason.
 */
#include "listfile/ListDetails.h"

#include "application/Application.h"
#include "application/FieldTable.h"
#include "base/PlainFile.h"
#include "document/UnitXML.h"

#include <QFileInfo>

#include <exception>

namespace {

constexpr qint64 kFileLimit = 64LL << 20; // as Load's

} // namespace

TListDetails ReadListDetails(const QString& path)
{
    TListDetails details;
    if (plainfile::inspect(path).kind == plainfile::Kind::Missing)
        return details;
    // Set ahead of the checks, so each early return below already reports Unreadable; the end of
    // the function alone changes it to Loaded.
    details.Status = TListDetails::State::Unreadable;
    {
        plainfile::Reader file;
        if (!file.open(path, plainfile::Links::Refuse)) {
            details.Reason = file.errorText();
            return details;
        }
        // 64 << 20 is 67,108,864 bytes, and a file of exactly that size still passes.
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
    // Read on a worker thread: nothing may escape it.
    try {
        const TApplication values = TApplication::FromDocument(document);
        details.Name = values.Value(FieldHeldBy(u"edtKtmc"));
        details.Principal = values.Value(FieldHeldBy(u"edtKtfzr"));
    } catch (const std::exception& e) {
        details.Reason = QString::fromUtf8(e.what());
        return details;
    }
    details.Status = TListDetails::State::Loaded;
    details.SavedAt = QFileInfo(path).lastModified();
    return details;
}
