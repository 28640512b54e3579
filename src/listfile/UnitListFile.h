#pragma once

#include <QByteArray>
#include <QDialog>
#include <QPixmap>
#include <QString>
#include <QStringList>

#include <memory>

class QTimer;
class QTreeWidgetItem;
struct TDetailsQueue;
class TListView;
class TShape;
class TXpButton;

// A header band: a bold title, comment lines below it, a glyph on the right and a thin
// gradient strip along the bottom edge.
class TGradientHeader : public QWidget
{
    Q_OBJECT

public:
    explicit TGradientHeader(QWidget* parent = nullptr);

    QString Title() const { return FTitle; }
    void SetTitle(const QString& title);
    QStringList Comment() const { return FComment; }
    void SetComment(const QStringList& lines);
    QPixmap Glyph() const { return FGlyph; }
    void SetGlyph(const QPixmap& glyph);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString FTitle;
    QStringList FComment;
    QPixmap FGlyph;
};

// The chooser of one saved application file.
class TfrmListFile : public QDialog
{
    Q_OBJECT

public:
    // Modal results of the two buttons.
    static constexpr int mrOk = 1;
    static constexpr int mrCancel = 2;

    explicit TfrmListFile(QWidget* parent = nullptr);
    ~TfrmListFile() override;

    // Columns: the path as listed, then what is read from the file.
    enum Column { colFile, colName, colPrincipal, colSavedAt };

    // Adds a row showing text as it is, the path elided in its middle, whole in its tip.
    QTreeWidgetItem* AddFile(const QString& text);
    // Reads every row's file for its details on a thread of its own, filling the rows as
    // they come: the chooser opens at once however long the list. A file that is missing or
    // does not load says so in its row, greyed.
    void ReadDetails();
    // Whether every row's details have come.
    bool DetailsRead() const;
    // The selected row, or nullptr.
    QTreeWidgetItem* SelectedItem() const;

    TGradientHeader* hedSubjectInfo = nullptr;
    TListView* lvwList = nullptr;
    TShape* Shape1 = nullptr;
    TXpButton* btnOK = nullptr;
    TXpButton* btnCancel = nullptr;
    // Opens an application that is not in the list (a received folder, a copy from
    // another PC): a file dialog, and OK with that file.
    TXpButton* btnOther = nullptr;

    // The file chosen through btnOther, empty when a row was chosen.
    QString OtherFile() const { return FOtherFile; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void UpdateButtons();
    void btnOtherClick();
    void ShowReadDetails();
    QString FOtherFile;
    std::shared_ptr<TDetailsQueue> FDetails;
    QTimer* FDetailsTimer = nullptr;
    int FDetailsPending = 0;
};

// Shows the saved-file list at path in the chooser, with comment in its header. True with
// path set to the chosen line when the user picks a row and presses OK, or to the file
// chosen through "其他文件…"; false otherwise, path unchanged. An empty or missing list opens
// the chooser empty, its header saying so, so that another file can still be opened.
// Throws EQueltError when an existing list cannot be read. chosenLine,
// when given, gets the chosen line's bytes as the list holds them (empty for another file).
bool SelectListFile(const QString& comment, QString& path, QByteArray* chosenLine = nullptr);
