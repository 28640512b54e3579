// The memos' 展开 buttons: each memo opens in a large editor of its own (MemoEditor.h).
#include "mainform/UnitMain.h"

#include "platform/MemoEditor.h"
#include "platform/Memos.h"

#include <QToolButton>

namespace {

constexpr int kFromMemo = 97; // the memo's right edge to the button's left
constexpr QSize kButton(32, 18);

} // namespace

void TfrmQuelt::CreateMemoButtons()
{
    for (const TField& field : Fields()) {
        if (field.Kind != TFieldKind::Memo)
            continue;
        TCustomMemo* memo = FFieldControls.Memo(field);
        auto* button = new QToolButton(memo->parentWidget());
        button->setText(QStringLiteral("展开"));
        button->setObjectName(memo->objectName() + QStringLiteral("Open"));
        button->setToolTip(QStringLiteral("在大窗口中编辑“%1”").arg(field.title()));
        // Beside the memo, past its marker, at the right end of its count and level with the
        // memo's foot: the count's short second line ("限 1000 字") leaves that corner free.
        const QRect at = memo->geometry();
        button->setGeometry(at.right() + kFromMemo, at.bottom() + 1 - kButton.height(),
                            kButton.width(), kButton.height());
        // As the toolbar's commands: clicking leaves the focus and its exit rule alone.
        button->setFocusPolicy(Qt::NoFocus);
        button->show();
        button->raise();
        const QString caption = field.title();
        connect(button, &QToolButton::clicked, this,
                [memo, caption] { EditMemoLarge(*memo, caption); });
    }
}
