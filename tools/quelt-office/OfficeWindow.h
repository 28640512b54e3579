#pragma once

#include "check/OfficeBatch.h"

#include <QMainWindow>
#include <QStringList>

#include <atomic>
#include <memory>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QTableView;
class QTemporaryDir;
class QTextBrowser;
class QThread;
class TResultsFilter;
class TResultsModel;

// The programme office's window over the check of what it received: open a folder or an
// archive, read the table, open, print or export the applications, export the table.
class TOfficeWindow : public QMainWindow
{
    Q_OBJECT
public:
    // templateFile: the template whose limits the check applies; empty: none was found.
    explicit TOfficeWindow(const QString& templateFile, QWidget* parent = nullptr);
    ~TOfficeWindow() override;

    // Checks what lies under paths (folders and archives) off this thread.
    void OpenPaths(const QStringList& paths);
    void Recheck();
    // Shows a checked batch: the table, the title, the summary; remembered as recent.
    void ShowBatch(TOfficeBatch&& batch);
    bool IsChecking() const { return FThread != nullptr; }
    void CancelCheck();

    // The toolbar's commands.
    void OpenFolderClick();
    void OpenArchiveClick();
    void OpenSelected();
    void PrintSelected();
    void ExportPdfClick();
    void ExportTableClick();

    const QStringList& Paths() const { return FPaths; }
    TResultsModel* Model() const { return FModel; }
    TResultsFilter* Filter() const { return FFilter; }
    QTableView* Table() const { return FTable; }
    QTextBrowser* Details() const { return FDetails; }
    QComboBox* ResultBox() const { return FResultBox; }
    QLineEdit* SearchBox() const { return FSearch; }
    QProgressBar* Progress() const { return FProgress; }
    QPushButton* CancelButton() const { return FCancel; }
    QLabel* Summary() const { return FSummary; }
    QMenu* RecentMenu() const { return FRecentMenu; }
    bool IsExporting() const { return FExport != nullptr; }
    QAction* Action(const QString& text) const;

    // The batches opened last, newest first, each as its paths.
    static QList<QStringList> RecentBatches();

Q_SIGNALS:
    void CheckFinished();
    void ExportFinished();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    struct PdfExport;

    void buildToolbar();
    void buildCentre();
    void setBusy(bool busy, const QString& what);
    void showProgress(size_t done, size_t total);
    void checkDone(const std::shared_ptr<TOfficeBatch>& batch);
    void showDetails();
    void updateActions();
    void updateTitle();
    void remember(const QStringList& paths);
    void fillRecentMenu();
    void clearRecent();
    std::vector<const TOfficeRow*> selectedRows() const;
    std::vector<const TOfficeRow*> shownRows() const;
    // The file the form opens for row; notCopied: the attachments of an archived one that
    // could not be copied beside it, each with why.
    QString openableFile(const TOfficeRow& row, QString* error, QStringList* notCopied);
    void exportNextPdf();
    void finishPdfExport();

    QString FTemplate;
    QStringList FPaths;
    TResultsModel* FModel;
    TResultsFilter* FFilter;
    QTableView* FTable = nullptr;
    QTextBrowser* FDetails = nullptr;
    QComboBox* FResultBox = nullptr;
    QLineEdit* FSearch = nullptr;
    QProgressBar* FProgress = nullptr;
    QPushButton* FCancel = nullptr;
    QLabel* FSummary = nullptr;
    QMenu* FRecentMenu = nullptr;
    QList<QAction*> FActions;
    QString FRecentUnsaved; // the recent list's file, when it could not be written

    QThread* FThread = nullptr;
    std::shared_ptr<std::atomic<bool>> FCancelFlag;
    std::unique_ptr<QTemporaryDir> FCopies; // read-only copies of applications in archives
    int FCopyCount = 0;
    std::unique_ptr<PdfExport> FExport;
};

// The window's caption: "课题申报收件检查", with " - NAME" for an open batch.
QString OfficeTitle(const QStringList& paths);
