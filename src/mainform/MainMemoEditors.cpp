// The memos' 展开 buttons: each memo opens in a large editor of its own (MemoEditor.h).
#include "mainform/UnitMain.h"

#include "platform/Buttons.h"
#include "platform/MemoEditor.h"
#include "platform/Memos.h"

void TfrmQuelt::CreateMemoButtons()
{
    for (const TField& field : Fields()) {
        if (field.Kind != TFieldKind::Memo)
            continue;
        TCustomMemo* memo = FFieldControls.Memo(field);
        auto* button = new TdxButton(QStringLiteral("展开"), memo->parentWidget());
        button->setObjectName(memo->objectName() + QStringLiteral("Open"));
        button->setToolTip(QStringLiteral("在大窗口中编辑“%1”").arg(field.title()));
        // Beside the memo, past its required marker, centred on it.
        const QRect at = memo->geometry();
        button->move(at.right() + 22, at.top() + (at.height() - button->height()) / 2);
        // As the toolbar's commands: clicking leaves the focus and its exit rule alone.
        button->setFocusPolicy(Qt::NoFocus);
        button->show();
        const QString caption = field.title();
        connect(button, &QPushButton::clicked, this,
                [memo, caption] { EditMemoLarge(*memo, caption); });
    }
}
