#pragma once

// The versions of a recovery copy the kill test writes and checks: each one a whole form
// whose every field and row names its version, so that a copy of one version mixed with
// another, or cut short, never passes for either.
#include "application/FieldTable.h"
#include "recovery/RecoveryCopy.h"

namespace recoveryversions {

inline TRecoveryForm form(int version)
{
    TRecoveryForm form;
    const QString mark = QStringLiteral("版本%1").arg(version);
    for (const TField& field : Fields())
        if (field.Kind == TFieldKind::Text || field.Kind == TFieldKind::Memo)
            form.Values.SetValue(field, mark + QStringLiteral("：") + field.title());
    // Memos at their full 2000 bytes, so that a write takes a while.
    form.Values.SetValue(u"itemInvContent", mark + QString(995, u'研'));
    form.Values.SetValue(u"referFruit", mark + QString(995, u'果'));
    for (int row = 0; row < 20; ++row) {
        form.RowTexts << mark + QStringLiteral(" 附件 %1.doc").arg(row);
        form.RowFiles << QStringLiteral("/home/甲/%1/附件 %2.doc").arg(mark).arg(row);
    }
    form.OwnerFile = QStringLiteral("/home/甲/%1.xml").arg(mark);
    form.ChangedAt = QDateTime(QDate(2027, 1, 1), QTime(13, 5)).addSecs(version);
    return form;
}

inline QByteArray bytes(int version)
{
    QString error;
    return ComposeRecoveryCopy(form(version), &error);
}

} // namespace recoveryversions
