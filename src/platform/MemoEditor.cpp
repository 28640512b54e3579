/*
 * Builds a dialog around a copy of a memo's text and runs it on request. The constructor only
 * reads the source memo, taking its font, limit and text; EditMemoLarge shows the dialog and
 * writes the result back once it is accepted.
 */
#include "platform/MemoEditor.h"

#include "platform/Dialogs.h"
#include "platform/FieldNotes.h"
#include "platform/Memos.h"

#include <QDialogButtonBox>
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

TMemoEditor::TMemoEditor(const TCustomMemo& source, const QString& caption, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmMemoEditor"));
    setWindowTitle(caption);
    setSizeGripEnabled(true);

    Editor = new TFlatMemo(this);
    Editor->setObjectName(QStringLiteral("meEditor"));
    // The sheet's face, larger: the window is there to read the text.
    QFont font = source.font();
    // QFontInfo gives the pixel size even for a font set in points, where QFont itself reports -1.
    // A 12 pixel face becomes 16, a 20 pixel one stays.
    font.setPixelSize(std::max(16, QFontInfo(source.font()).pixelSize()));
    Editor->setFont(font);
    Editor->SetMaxLength(source.MaxLength());
    Editor->SetText(source.Text());

    Count = new TMemoCount(Editor, this);
    Count->setObjectName(QStringLiteral("lbCount"));

    auto* buttons = new QDialogButtonBox(this);
    btnOK = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    btnCancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(Count, 1);
    bottom->addWidget(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Editor, 1);
    layout->addLayout(bottom);

    // Large, but within the screen.
    QSize size(820, 560);
    // An available area of 800 by 600 gives 720 by 540; without a screen the full size stands.
    if (const QScreen* screen = source.screen())
        size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
    resize(size);
    setMinimumSize(360, 200);
    Editor->setFocus();
    Editor->moveCursor(QTextCursor::End);
}

bool EditMemoLarge(TCustomMemo& source, const QString& caption)
{
    TMemoEditor editor(source, caption, source.window());
    if (Dialogs::exec(editor) != QDialog::Accepted)
        return false;
    const QString text = editor.Editor->Text();
    // Unchanged text is not written back, so accepting without an edit does not reset the source;
    // the function still returns true.
    if (text != source.Text())
        source.SetText(text);
    source.setFocus();
    return true;
}
