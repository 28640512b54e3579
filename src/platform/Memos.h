#pragma once

#include "platform/FlatLook.h"

class TFixedLineLayout;

#include <QPlainTextEdit>
#include <QStringList>

// Multi-line edit whose text is lines joined by CR LF. The length limit counts
// code-page-936 bytes, a line break as the two bytes of CR LF, and applies to what the
// user types, pastes, drops or commits through an input method, or sets through the
// accessibility interface; text set by the program (SetText) is shown whole. A paste or
// drop that does not fit goes in as far as it fits, an input method's commit whole or not
// at all, and the memo says so in a note beside it. Characters XML cannot hold never
// arrive, whoever brings them; line and page separators become line breaks
// (TextArrival.h). Tab moves the focus instead of typing a tab. Lines stand as far apart as in a
// Song face of the memo's font size, whichever face is drawn.
class TCustomMemo : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit TCustomMemo(QWidget* parent = nullptr);

    // The lines joined by "\r\n", nothing after the last one.
    QString Text() const;
    // CR LF, a lone CR or a lone LF ends a line.
    void SetText(const QString& text);
    // The lines; a last empty line (text ending in a line break) is not counted.
    QStringList Lines() const;
    void ClearLines() { SetText(QString()); }

    // 0: no limit.
    void SetMaxLength(int bytes);
    int MaxLength() const { return FMaxBytes; }
    // Bytes of Text() in code page 936.
    qsizetype ByteLength() const;

Q_SIGNALS:
    void LimitChanged();
    // What the user pasted, dropped or committed did not fit: only the first `kept`
    // characters went in (none for an input method's commit, which goes in whole or not
    // at all). The memo has shown its note (FieldNotes.h) already.
    void InsertionCut(qsizetype kept);

protected:
    // A new font brings the line spacing of a Song face of its size.
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    void recountBlocks(int position, int added);
    void tellCut(qsizetype kept);
    // Bytes the user may still add with the current selection replaced.
    qsizetype room() const;
    // Text that came past the limit another way (the accessibility interface edits the
    // document itself) is cut once that change is over.
    void fitArrival(int position, const QString& inserted);
    // What such a cut keeps the text to: the limit, or the program's longer text, so that an
    // undo puts back what the program set.
    qsizetype ceiling() const;

    int FMaxBytes = 0;
    bool FProgram = false;       // SetText is setting the text
    qsizetype FProgramBytes = 0; // bytes of the text SetText last set
    TFixedLineLayout* FLines = nullptr;
};

class TMemo : public TCustomMemo
{
    Q_OBJECT

public:
    explicit TMemo(QWidget* parent = nullptr) : TCustomMemo(parent) {}
};

// Flat memo: white when idle, its focus colour while focused, a thin border, the
// vertical scroll bar always shown and lines wrapped at the width.
class TFlatMemo : public TCustomMemo
{
    Q_OBJECT
    Q_PROPERTY(QColor ColorFocused READ ColorFocused WRITE SetColorFocused)
    Q_PROPERTY(QColor ColorBorder READ ColorBorder WRITE SetColorBorder)
    Q_PROPERTY(QColor ColorFlat READ ColorFlat WRITE SetColorFlat)

public:
    explicit TFlatMemo(QWidget* parent = nullptr);

    QColor ColorFocused() const { return FColors.focused; }
    void SetColorFocused(const QColor& color);
    QColor ColorBorder() const { return FColors.border; }
    void SetColorBorder(const QColor& color);
    QColor ColorFlat() const { return FColors.flat; }
    void SetColorFlat(const QColor& color);

protected:
    bool event(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void updateBackground();

    FlatColors FColors;
    bool FFocused = false;
};
