/*
 * Shows the results of checking a batch of received applications in a filtered, sortable table
 * with a details pane, and opens, prints or exports the rows chosen there. OpenPaths runs the
 * check on a worker thread; its finished handler calls checkDone in the window's thread, and
 * ShowBatch then replaces the model's rows and FPaths. FThread and FExport are the marks of work
 * in progress: while either is set, updateActions disables the toolbar's actions and OpenPaths
 * refuses a new batch. Row pointers from selectedRows and shownRows point into the model, so they
 * hold only until the next ShowBatch; the PDF export, which runs one file per turn of the event
 * loop, works on its own copies instead.
 */
#include "OfficeWindow.h"

#include "ResultsModel.h"

#include "check/ArchiveCopy.h"
#include "check/Batch.h"
#include "check/Report.h"

#include "base/MessageText.h"
#include "base/SystemReason.h"
#include "platform/Dialogs.h"
#include "print/PaperForm.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPrinter>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QScopeGuard>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <set>

#include <fcntl.h>
#include <unistd.h>

namespace {

// A button whose whole face opens its menu: the style draws the menu's arrow in the bottom
// right corner, over the caption unless the button is made wider by the arrow's width.
class TMenuToolButton final : public QToolButton
{
public:
    using QToolButton::QToolButton;
    QSize sizeHint() const override
    {
        QSize size = QToolButton::sizeHint();
        size.rwidth() += style()->pixelMetric(QStyle::PM_MenuButtonIndicator, nullptr, this);
        return size;
    }
};

} // namespace

namespace {

// Serves both as the window's title and as the caption of its message boxes.
const QString kTitle = QStringLiteral("课题申报收件检查");
constexpr int kRecentCount = 8;

// QSettings cannot be copied, so the object must be returned as a temporary, which C++17 builds
// directly in the caller. Callers get separate objects over the same stored settings.
QSettings settings()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Quelt"),
                     QStringLiteral("quelt-office"));
}

// The name a batch is known by: its folder's or archive's own name.
QString batchName(const QStringList& paths)
{
    if (paths.isEmpty())
        return {};
    // cleanPath drops a trailing slash, so "/data/in/" gives "in" and not an empty name. The root
    // "/" still has no file name and is shown as the path itself.
    QString name = QFileInfo(QDir::cleanPath(paths.first())).fileName();
    if (name.isEmpty())
        name = QDir::cleanPath(paths.first());
    return paths.size() == 1 ? name : QStringLiteral("%1 等 %2 项").arg(name).arg(paths.size());
}

// Paths and findings go into the rich text of the details pane; unescaped, a "<" or "&" in one of
// them would be read as markup.
QString html(const QString& text)
{
    return text.toHtmlEscaped();
}

// Lines of a message, indented; a long list is cut short with the number left out, so the
// box still fits the screen.
QString listed(const QStringList& lines)
{
    // With 23 lines, the first 20 are kept and a last line says that 3 more follow. The limit
    // counts entries, so an entry with line breaks of its own counts once.
    constexpr qsizetype kListedAtMost = 20;
    QStringList shown = lines.mid(0, kListedAtMost);
    if (lines.size() > kListedAtMost)
        shown << QStringLiteral("……另有 %1 份").arg(lines.size() - kListedAtMost);
    return QStringLiteral("  ") + shown.join(QStringLiteral("\n  "));
}

// The program that shows an application: the tests may put a stand-in in its place.
QString formProgram()
{
    // The environment variable wins, then an executable "quelt" in this program's own folder.
    // Failing both, the bare name is returned and left to the system's search path when the
    // process is started.
    const QString given = qEnvironmentVariable("QUELT_OFFICE_FORM_PROGRAM");
    if (!given.isEmpty())
        return given;
    const QString beside =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("quelt"));
    return QFileInfo(beside).isExecutable() ? beside : QStringLiteral("quelt");
}

} // namespace

QString OfficeTitle(const QStringList& paths)
{
    return paths.isEmpty() ? kTitle : kTitle + QStringLiteral(" - ") + batchName(paths);
}

// The state of one PDF export, held in FExport from ExportPdfClick until finishPdfExport takes it
// out. Jobs holds pointers into Keep, so Keep must have its final size before the first job is
// added and must not change afterwards.
struct TOfficeWindow::PdfExport
{
    QString Folder;
    std::vector<std::pair<const TOfficeRow*, QString>> Jobs; // row, file name in Folder
    // Index of the next job. It moves on before the file is written, so it is also the number of
    // files tried so far, failed ones included.
    size_t Next = 0;
    int Written = 0;
    QStringList Failed;
    // Raised by the cancel button or by closing the window, and looked at between two files: a
    // file already being written is finished first.
    bool Cancelled = false;
    std::vector<TOfficeRow> Keep; // the rows, so a re-check meanwhile cannot pull them away
};

// The order matters: the filter has its source before buildCentre hands it to the table, and
// updateActions comes last because it reads both the toolbar's actions and the table's selection.
TOfficeWindow::TOfficeWindow(const QString& templateFile, QWidget* parent)
    : QMainWindow(parent), FTemplate(templateFile), FModel(new TResultsModel(this)),
      FFilter(new TResultsFilter(this))
{
    setObjectName(QStringLiteral("frmOffice"));
    setWindowTitle(OfficeTitle({}));
    setAcceptDrops(true);
    FFilter->setSourceModel(FModel);
    buildToolbar();
    buildCentre();
    updateActions();
    // Most of the screen: the table is wide.
    const QRect screen = this->screen()->availableGeometry();
    // On an available area of 1366 x 768 this gives 1229 x 652; on 1920 x 1080 both limits apply
    // and it gives 1400 x 900.
    resize(std::min(1400, screen.width() * 9 / 10), std::min(900, screen.height() * 85 / 100));
}

TOfficeWindow::~TOfficeWindow()
{
    if (FThread) {
        *FCancelFlag = true;
        // The worker's progress callback uses this window, so the thread must have ended before
        // the window goes. The flag raised above asks the check to stop early; the wait lasts
        // until CheckBatch returns.
        FThread->wait();
        delete FThread; // its finished handler was for this window
    }
    // FCopies removes its folder when the member is destroyed, which is after this body has run,
    // so the permissions have to be put right here.
    if (FCopies) {
        // The copies' folders were made read-only; the removal needs them writable again.
        const QString root = FCopies->path();
        // The folders are named 1 to FCopyCount, as openableFile numbers them. A number whose
        // folder was never made only lets setPermissions fail, and that result is ignored.
        for (int i = 1; i <= FCopyCount; ++i)
            QFile::setPermissions(QDir(root).filePath(QString::number(i)),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                      QFileDevice::ExeOwner);
    }
}

// Finds a toolbar action by its exact caption and returns null when there is none. The recent
// button is not among them, as it is a widget and not in FActions.
QAction* TOfficeWindow::Action(const QString& text) const
{
    for (QAction* action : FActions)
        if (action->text() == text)
            return action;
    return nullptr;
}

void TOfficeWindow::buildToolbar()
{
    QToolBar* bar = addToolBar(QStringLiteral("工具栏"));
    bar->setObjectName(QStringLiteral("tbOffice"));
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Creates the action, connects it and enters it in FActions, which is what lets updateActions
    // switch it on and off. The action is returned so that a shortcut can be added.
    const auto add = [&](const QString& text, const QString& tip, auto slot) {
        QAction* action = bar->addAction(text);
        action->setToolTip(tip);
        connect(action, &QAction::triggered, this, slot);
        FActions << action;
        return action;
    };
    add(QStringLiteral("打开文件夹"), QStringLiteral("检查一个文件夹中收到的全部申报"),
        &TOfficeWindow::OpenFolderClick)
        ->setShortcut(QKeySequence::Open);
    add(QStringLiteral("打开压缩包"), QStringLiteral("检查一个压缩包中的全部申报"),
        &TOfficeWindow::OpenArchiveClick);

    FRecentMenu = new QMenu(this);
    // This button stays enabled while a check or an export runs; fillRecentMenu disables the
    // batches inside the menu instead.
    auto* recent = new TMenuToolButton(bar);
    recent->setText(QStringLiteral("最近打开"));
    recent->setToolTip(QStringLiteral("再次检查最近打开的一批申报"));
    recent->setMenu(FRecentMenu);
    recent->setPopupMode(QToolButton::InstantPopup);
    bar->addWidget(recent);
    // The menu is built anew at each opening, so it shows the stored list and the busy state as
    // they are at that moment.
    connect(FRecentMenu, &QMenu::aboutToShow, this, &TOfficeWindow::fillRecentMenu);

    add(QStringLiteral("重新检查"), QStringLiteral("替换了申报之后，再次检查同一批"),
        &TOfficeWindow::Recheck)
        ->setShortcut(QKeySequence::Refresh);
    bar->addSeparator();
    add(QStringLiteral("打开"), QStringLiteral("在申报表中打开所选的申报"),
        &TOfficeWindow::OpenSelected);
    add(QStringLiteral("打印"), QStringLiteral("打印所选申报的纸质表格"),
        &TOfficeWindow::PrintSelected)
        ->setShortcut(QKeySequence::Print);
    add(QStringLiteral("导出 PDF"), QStringLiteral("把所选申报的纸质表格写入一个文件夹"),
        &TOfficeWindow::ExportPdfClick);
    add(QStringLiteral("导出表格"), QStringLiteral("把表格中的申报写入 XLSX 或 CSV 文件"),
        &TOfficeWindow::ExportTableClick);
}

void TOfficeWindow::buildCentre()
{
    auto* centre = new QWidget(this);
    auto* layout = new QVBoxLayout(centre);
    layout->setContentsMargins(6, 6, 6, 0);

    auto* filters = new QHBoxLayout;
    auto* resultLabel = new QLabel(QStringLiteral("结果(&R)："), centre);
    FResultBox = new QComboBox(centre);
    // These captions are also the filter's values: the handler below passes the chosen text to
    // SetResult. They must therefore match the result texts of the rows, and the entry for no
    // filter must stay first.
    FResultBox->addItems({QStringLiteral("全部"), QStringLiteral("有问题"), QStringLiteral("警告"),
                          QStringLiteral("通过"), SkippedText(), UnreadableText()});
    resultLabel->setBuddy(FResultBox);
    auto* searchLabel = new QLabel(QStringLiteral("搜索(&S)："), centre);
    FSearch = new QLineEdit(centre);
    FSearch->setPlaceholderText(QStringLiteral("文件名、单位、课题名称或负责人"));
    FSearch->setClearButtonEnabled(true);
    searchLabel->setBuddy(FSearch);
    filters->addWidget(resultLabel);
    filters->addWidget(FResultBox);
    filters->addSpacing(16);
    filters->addWidget(searchLabel);
    filters->addWidget(FSearch, 1);
    layout->addLayout(filters);

    auto* split = new QSplitter(Qt::Horizontal, centre);
    FTable = new QTableView(split);
    FTable->setObjectName(QStringLiteral("tvResults"));
    FTable->setAccessibleName(QStringLiteral("检查结果"));
    // setModel gives the view a new selection model, so the connections to selectionModel()
    // further down have to come after this line.
    FTable->setModel(FFilter);
    FTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    FTable->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FTable->setWordWrap(false);
    FTable->setTextElideMode(Qt::ElideMiddle);
    FTable->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    FTable->verticalHeader()->setDefaultSectionSize(FTable->fontMetrics().height() + 8);
    // setSortingEnabled sorts at once by the column the indicator shows. With the indicator at -1
    // beforehand, the rows keep the order of the model until a header is clicked.
    FTable->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    FTable->setSortingEnabled(true);
    FTable->horizontalHeader()->setSectionsMovable(true);
    // Widths set, not measured: measuring 10,000 rows' texts would take longer than the check.
    const int unit = FTable->fontMetrics().horizontalAdvance(u'中');
    // Widths are counted in full-width characters plus 16 pixels of margin: if such a character is
    // 14 pixels wide, the first column gets 5 * 14 + 16 = 86 pixels.
    const int widths[] = {5, 16, 16, 4, 24};
    for (int c = 0; c < 5; ++c)
        FTable->setColumnWidth(c, widths[c] * unit + 16);
    connect(FTable, &QTableView::doubleClicked, this, [this] { OpenSelected(); });
    // Enter opens too, as a double click does.
    auto* enter = new QAction(FTable);
    enter->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    // Limits the two keys to the time when the table itself has the focus, so Enter in the search
    // field does not open applications.
    enter->setShortcutContext(Qt::WidgetShortcut);
    FTable->addAction(enter);
    connect(enter, &QAction::triggered, this, [this] { OpenSelected(); });

    FDetails = new QTextBrowser(split);
    FDetails->setObjectName(QStringLiteral("tbDetails"));
    FDetails->setAccessibleName(QStringLiteral("详细情况"));
    FDetails->setOpenLinks(false);
    split->addWidget(FTable);
    split->addWidget(FDetails);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    layout->addWidget(split, 1);
    setCentralWidget(centre);

    FSummary = new QLabel(
        QStringLiteral("请打开收到的申报所在的文件夹或压缩包，或把它拖到窗口中。"), this);
    FProgress = new QProgressBar(this);
    FProgress->setMaximumWidth(260);
    FProgress->setFormat(QStringLiteral("%v / %m"));
    FProgress->setVisible(false);
    FCancel = new QPushButton(QStringLiteral("取消"), this);
    FCancel->setVisible(false);
    statusBar()->addWidget(FSummary, 1);
    statusBar()->addPermanentWidget(FProgress);
    statusBar()->addPermanentWidget(FCancel);
    // The one button serves both kinds of work. For an export it only sets a mark, which
    // exportNextPdf reads at its next turn; otherwise the running check is asked to stop.
    connect(FCancel, &QPushButton::clicked, this, [this] {
        if (FExport)
            FExport->Cancelled = true;
        else
            CancelCheck();
    });

    // Index 0 is the entry for all results and -1 means no entry; both clear the filter with an
    // empty text. The details are refreshed because the row they describe may have been filtered
    // out.
    connect(FResultBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        FFilter->SetResult(index <= 0 ? QString() : FResultBox->itemText(index));
        showDetails();
    });
    connect(FSearch, &QLineEdit::textChanged, this, [this](const QString& text) {
        FFilter->SetSearch(text);
        showDetails();
    });
    connect(FTable->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        showDetails();
        updateActions();
    });
    // The focus can move while the selection stays the same, for example between several selected
    // rows, and showDetails prefers the focused row. Listening to selectionChanged alone would
    // miss that.
    connect(FTable->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { showDetails(); });
}

void TOfficeWindow::updateTitle()
{
    setWindowTitle(OfficeTitle(FPaths));
}

// Derives the state of the actions from FThread, FExport, FPaths, the model and the selection. It
// has to be called after a change to one of these, not before.
void TOfficeWindow::updateActions()
{
    const bool busy = FThread || FExport;
    const bool any = !selectedRows().empty();
    for (QAction* action : FActions) {
        // The captions set in buildToolbar are the keys here. A caption changed only there would
        // fall into the last branch, and its action would be enabled even with nothing selected or
        // loaded.
        const QString text = action->text();
        if (text == u"打开" || text == u"打印" || text == u"导出 PDF")
            action->setEnabled(!busy && any);
        else if (text == u"重新检查")
            action->setEnabled(!busy && !FPaths.isEmpty());
        else if (text == u"导出表格")
            action->setEnabled(!busy && FModel->rowCount() > 0);
        else
            action->setEnabled(!busy);
    }
}

// Shows or hides the progress widgets. The actions follow FThread and FExport and not the
// argument, so callers set or clear those members before calling this. When busy is false, what is
// not used and the caller writes the summary text.
void TOfficeWindow::setBusy(bool busy, const QString& what)
{
    FProgress->setVisible(busy);
    FCancel->setVisible(busy);
    FCancel->setEnabled(busy);
    if (busy) {
        // A range of 0 to 0 makes the bar show activity without a measure, until showProgress or
        // ExportPdfClick sets the real total.
        FProgress->setRange(0, 0);
        FProgress->setValue(0);
        FSummary->setText(what);
    }
    updateActions();
}

// Starts a check and returns at once; the result arrives through checkDone. The call does nothing
// for an empty list or while a check or an export is running. FPaths is left alone here and
// changes only when a result is shown, so a cancelled check leaves the former batch in place.
void TOfficeWindow::OpenPaths(const QStringList& paths)
{
    if (paths.isEmpty() || FThread || FExport)
        return;
    // Shared by the worker, which fills it, and by the finished handler, which reads it once the
    // worker is done. It lives as long as either of the two lambdas does.
    auto batch = std::make_shared<TOfficeBatch>();
    FCancelFlag = std::make_shared<std::atomic<bool>>(false);
    // The worker holds its own reference to the flag and its own copy of the template's path, so
    // it does not read the window's members for them from the other thread.
    const std::shared_ptr<std::atomic<bool>> flag = FCancelFlag;
    const QString templateFile = FTemplate;
    FThread = QThread::create([this, batch, flag, paths, templateFile] {
        *batch = CheckBatch(paths, templateFile, flag.get(), [this](size_t done, size_t total) {
            // The callback runs in the worker thread, where widgets must not be touched; the
            // queued call moves the update into the window's thread.
            QMetaObject::invokeMethod(
                this, [this, done, total] { showProgress(done, total); }, Qt::QueuedConnection);
        });
    });
    // With the window as context, the handler runs in the window's thread. FThread is cleared
    // before checkDone, since updateActions would otherwise still see a running check and leave
    // the actions disabled.
    connect(FThread, &QThread::finished, this, [this, batch] {
        FThread->deleteLater();
        FThread = nullptr;
        checkDone(batch);
    });
    // Comes after FThread has been assigned, because setBusy calls updateActions, which takes the
    // busy state from that member.
    setBusy(true, QStringLiteral("正在检查“%1”……").arg(batchName(paths)));
    FThread->start();
}

void TOfficeWindow::Recheck()
{
    // With no batch shown yet the list is empty and OpenPaths returns at once. Otherwise ShowBatch
    // sees the same paths again and restores the selection.
    OpenPaths(FPaths);
}

void TOfficeWindow::CancelCheck()
{
    // Only raises the flag: the thread ends when CheckBatch returns, and checkDone then reports
    // the outcome. The button is disabled until that happens. Without a running check this does
    // nothing, so closeEvent may call it at any time.
    if (FThread && FCancelFlag) {
        *FCancelFlag = true;
        FCancel->setEnabled(false);
        FSummary->setText(QStringLiteral("正在取消检查……"));
    }
}

void TOfficeWindow::showProgress(size_t done, size_t total)
{
    // An update that is delivered once the check is over is dropped, so that it does not alter the
    // progress bar of later work.
    if (!FThread)
        return;
    FProgress->setRange(0, int(total));
    FProgress->setValue(int(done));
}

// Ends a check in one of three ways: cancelled, failed, or shown. The first two leave the table,
// FPaths and the recent list as they were. CheckFinished is emitted once in each case, after the
// window has been brought up to date.
void TOfficeWindow::checkDone(const std::shared_ptr<TOfficeBatch>& batch)
{
    setBusy(false, {});
    // Tested before the error, so a check the user cancelled ends with a line in the status bar
    // and no message box.
    if (batch->Cancelled) {
        FSummary->setText(
            FPaths.isEmpty()
                ? QStringLiteral("已取消检查。")
                : QStringLiteral("已取消检查，表格仍是 %1 上次的结果。").arg(batchName(FPaths)));
        Q_EMIT CheckFinished();
        return;
    }
    if (!batch->Error.isEmpty()) {
        FSummary->setText(batch->Error);
        Dialogs::message(batch->Error, kTitle, Dialogs::Icon::Warning);
        Q_EMIT CheckFinished();
        return;
    }
    ShowBatch(std::move(*batch));
    Q_EMIT CheckFinished();
}

// Replaces the table's contents with those of the batch and takes the rows out of it. What is
// needed from the old rows and from batch.Rows has to be read before SetRows, which comes midway.
void TOfficeWindow::ShowBatch(TOfficeBatch&& batch)
{
    // The same application stays selected after a re-check.
    QStringList selected;
    // Remembered as paths, because the row pointers and the indexes stop being valid once the
    // model gets its new rows.
    for (const TOfficeRow* row : selectedRows())
        selected << row->Path;
    const QString current =
        FTable->currentIndex().isValid()
            ? FModel->Row(FFilter->mapToSource(FTable->currentIndex()).row()).Path
            : QString();
    // The counts are taken now, as batch.Rows is moved into the model further down.
    const qsizetype passed = batch.Count(QStringLiteral("通过"));
    const qsizetype warned = batch.Count(QStringLiteral("警告"));
    const qsizetype failed = batch.Count(QStringLiteral("有问题"));
    const qsizetype listed = std::count_if(batch.Rows.begin(), batch.Rows.end(),
                                           [](const TOfficeRow& row) { return row.Listed; });
    // Listed rows are taken off the skipped count so that the summary names them once: a count of
    // 7 with 3 listed rows is reported as 4 skipped and 3 listed.
    const qsizetype skipped = batch.Count(SkippedText()) - listed;
    // Compared before FPaths is overwritten. The order of the paths matters: the same folders
    // given in another order count as another batch, and the selection is not carried over.
    const bool same = batch.Paths == FPaths;
    const int sortColumn = FTable->horizontalHeader()->sortIndicatorSection();
    const Qt::SortOrder sortOrder = FTable->horizontalHeader()->sortIndicatorOrder();

    FPaths = batch.Paths;
    FModel->SetRows(std::move(batch.Rows));
    // Applies the user's sorting to the new rows. A column of -1 means that no header has been
    // chosen, and the rows keep the order of the batch.
    if (sortColumn >= 0)
        FFilter->sort(sortColumn, sortOrder);
    if (same) {
        // Collected first and applied in one step, so the details and the actions are not
        // refreshed again for each row. The loop goes through the filter, so a row that is now
        // hidden is not selected again.
        QItemSelection selection;
        for (int r = 0; r < FFilter->rowCount(); ++r) {
            const QModelIndex index = FFilter->index(r, 0);
            const QString& path = FModel->Row(FFilter->mapToSource(index).row()).Path;
            if (selected.contains(path))
                selection.select(index, index);
            // NoUpdate moves the focus without touching the selection, which is set as a whole
            // after the loop.
            if (path == current)
                FTable->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        }
        // Rows widens the first-column indexes to whole rows. This is needed because the selection
        // model's selectedRows, on which our own method rests, reports only rows selected in full.
        FTable->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect |
                                                        QItemSelectionModel::Rows);
    }
    updateTitle();
    // Reached only for a check that ran to its end, so cancelled and failed batches do not enter
    // the recent list.
    remember(FPaths);

    QString summary =
        CountsText({passed, warned, failed, skipped, listed, qsizetype(batch.Unreadable.size())});
    if (passed + warned + failed == 0)
        summary += QStringLiteral("（没有找到申报文件）");
    FSummary->setText(summary + u'。');
    // Called directly, because the selection signals need not fire when new rows appear under an
    // empty selection.
    showDetails();
    updateActions();
}

// Returns the selected rows from top to bottom as the table shows them.
std::vector<const TOfficeRow*> TOfficeWindow::selectedRows() const
{
    std::vector<const TOfficeRow*> rows;
    if (!FTable)
        return rows;
    QModelIndexList indexes = FTable->selectionModel()->selectedRows();
    // The selection model gives no promise of table order, so the indexes are sorted by their row
    // in the view. Opening, printing and exporting then follow what the user sees.
    std::sort(indexes.begin(), indexes.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    // The indexes belong to the filter; they must be mapped to the source before they can name a
    // row of the model.
    for (const QModelIndex& index : indexes)
        rows.push_back(&FModel->Row(FFilter->mapToSource(index).row()));
    return rows;
}

// Returns the rows that pass the result filter and the search, in the current sort order. The
// table export uses this, so it follows the view and ignores the selection.
std::vector<const TOfficeRow*> TOfficeWindow::shownRows() const
{
    std::vector<const TOfficeRow*> rows;
    rows.reserve(size_t(FFilter->rowCount()));
    for (int r = 0; r < FFilter->rowCount(); ++r)
        rows.push_back(&FModel->Row(FFilter->mapToSource(FFilter->index(r, 0)).row()));
    return rows;
}

void TOfficeWindow::showDetails()
{
    // The row with the focus when it is selected, else the first selected.
    const QModelIndex current = FTable->currentIndex();
    const TOfficeRow* shown = nullptr;
    // The focus can rest on a row that is not selected, for instance after a Ctrl+click has
    // removed it from the selection, so being current is not enough.
    if (current.isValid() && FTable->selectionModel()->isRowSelected(current.row()))
        shown = &FModel->Row(FFilter->mapToSource(current).row());
    else if (const std::vector<const TOfficeRow*> rows = selectedRows(); !rows.empty())
        shown = rows.front();
    if (!shown) {
        FDetails->setHtml(FModel->rowCount() > 0
                              ? QStringLiteral("<p>选中一行，这里显示它的全部问题和附件。</p>")
                              : QString());
        return;
    }
    const TOfficeRow& row = *shown;
    QString text = QStringLiteral("<h3>%1</h3>").arg(html(QFileInfo(row.Path).fileName()));
    // This paragraph stays open so that the numbers of problems and warnings can follow the
    // result; it is closed after that block.
    text += QStringLiteral("<p><b>结果：</b>%1").arg(html(row.Result));
    if (row.Type == TOfficeRow::Application) {
        qsizetype problems = 0;
        // The comparison adds 1 for a problem and 0 otherwise, and the rest count as warnings: 5
        // findings with 2 problems are shown as 2 and 3.
        for (const TFinding& finding : row.Findings)
            problems += finding.Severity == TFinding::Problem;
        if (!row.Findings.empty())
            text += QStringLiteral("（问题 %1 项，警告 %2 项）")
                        .arg(problems)
                        .arg(qsizetype(row.Findings.size()) - problems);
    }
    text += QStringLiteral("</p>");
    // An unreadable row has its path shown and nothing more; position, findings and attachments
    // are left out.
    if (row.Type == TOfficeRow::Unreadable) {
        text += QStringLiteral("<p>%1</p>").arg(html(row.Path));
        FDetails->setHtml(text);
        return;
    }
    // The three values go into a single arg call, which replaces them in one pass. With chained
    // calls, a "%2" inside a path would be taken for a placeholder.
    text += QStringLiteral("<p><b>位置：</b>%1<br><b>所在%2：</b>%3</p>")
                .arg(html(row.FullPath),
                     row.InArchive ? QStringLiteral("压缩包中的文件夹") : QStringLiteral("文件夹"),
                     html(row.Container));
    if (row.Type == TOfficeRow::Skipped) {
        text += QStringLiteral("<p>这个 XML 文件不是课题申报信息，已跳过。</p>");
        FDetails->setHtml(text);
        return;
    }
    if (row.Findings.empty()) {
        text += QStringLiteral("<p>检查没有发现问题。</p>");
    } else {
        text += QStringLiteral("<p><b>问题与警告：</b></p><ul>");
        for (const TFinding& finding : row.Findings)
            text += QStringLiteral("<li><span style=\"background:%1\">%2</span>　%3</li>")
                        .arg(ResultColour(finding.Severity == TFinding::Problem
                                              ? QStringLiteral("有问题")
                                              : QStringLiteral("警告"))
                                 .name(),
                             finding.Severity == TFinding::Problem ? QStringLiteral("问题")
                                                                   : QStringLiteral("警告"),
                             html(finding.Text));
        text += QStringLiteral("</ul>");
    }
    if (row.Attachments.empty()) {
        text += QStringLiteral("<p><b>附件：</b>无</p>");
    } else {
        text += QStringLiteral("<p><b>附件：</b></p><ul>");
        // An attachment that is present has its state in plain type; any other state is set in
        // bold so that it stands out in the list.
        for (const TOfficeRow::Attachment& attachment : row.Attachments) {
            const QString state = AttachmentStateText(attachment.Is);
            text += QStringLiteral("<li>%1（%2）</li>")
                        .arg(html(attachment.Name), attachment.Is == TOfficeRow::Attachment::Present
                                                        ? state
                                                        : QStringLiteral("<b>%1</b>").arg(state));
        }
        text += QStringLiteral("</ul>");
    }
    FDetails->setHtml(text);
}

void TOfficeWindow::OpenFolderClick()
{
    // The dialog starts at the first path of the batch on show, or in the home folder before one
    // has been opened. An empty answer means that nothing was chosen.
    const QString folder =
        Dialogs::chooseFolder({QStringLiteral("打开收到申报的文件夹"),
                               FPaths.isEmpty() ? QDir::homePath() : FPaths.first(),
                               {},
                               {}});
    if (!folder.isEmpty())
        OpenPaths({folder});
}

void TOfficeWindow::OpenArchiveClick()
{
    const QString file = Dialogs::openFile({QStringLiteral("打开收到申报的压缩包"),
                                            QDir::homePath(),
                                            {},
                                            QStringLiteral("压缩包 (*.zip);;所有文件 (*)")});
    if (!file.isEmpty())
        OpenPaths({file});
}

// Puts the batch at the head of the stored list. Its paths are joined with line breaks into one
// entry, which RecentBatches splits again, so the two must keep the same separator.
void TOfficeWindow::remember(const QStringList& paths)
{
    QSettings store = settings();
    QStringList recent = store.value(QStringLiteral("recent/batches")).toStringList();
    const QString entry = paths.join(u'\n');
    // Removing the entry before prepending it moves a batch opened again to the front, so it is
    // not listed twice.
    recent.removeAll(entry);
    recent.prepend(entry);
    while (recent.size() > kRecentCount)
        recent.removeLast();
    store.setValue(QStringLiteral("recent/batches"), recent);
    // Writes the settings now, so that status() tells whether the file could be written and not
    // merely whether the value was accepted.
    store.sync();
    // Empty when the list was saved; otherwise the name of the settings file, which fillRecentMenu
    // shows in a notice.
    FRecentUnsaved = store.status() == QSettings::NoError ? QString() : store.fileName();
}

QList<QStringList> TOfficeWindow::RecentBatches()
{
    QList<QStringList> batches;
    // An empty entry is left out, since splitting it would give a batch with one empty path.
    for (const QString& entry : settings().value(QStringLiteral("recent/batches")).toStringList())
        if (!entry.isEmpty())
            batches << entry.split(u'\n');
    return batches;
}

void TOfficeWindow::fillRecentMenu()
{
    // Removes the former entries; the actions owned by the menu are deleted with their
    // connections, so nothing piles up from one opening to the next.
    FRecentMenu->clear();
    const QList<QStringList> batches = RecentBatches();
    if (batches.isEmpty()) {
        FRecentMenu->addAction(QStringLiteral("（还没有打开过）"))->setEnabled(false);
        return;
    }
    for (const QStringList& paths : batches) {
        QAction* action = FRecentMenu->addAction(batchName(paths));
        // The caption gives only the name of the first path and the number of paths, so the
        // tooltip lists the full paths; it tells apart batches whose folders have the same name.
        action->setToolTip(paths.join(u'\n'));
        action->setEnabled(!FThread && !FExport);
        connect(action, &QAction::triggered, this, [this, paths] { OpenPaths(paths); });
    }
    // A QMenu does not show the tooltips of its actions unless told to.
    FRecentMenu->setToolTipsVisible(true);
    if (!FRecentUnsaved.isEmpty())
        FRecentMenu
            ->addAction(QStringLiteral("（最近打开的列表无法保存到 %1，关闭窗口后不再保留）")
                            .arg(FRecentUnsaved))
            ->setEnabled(false);
    FRecentMenu->addSeparator();
    connect(FRecentMenu->addAction(QStringLiteral("清除列表")), &QAction::triggered, this,
            &TOfficeWindow::clearRecent);
}

// Empties the stored list. When the settings file cannot be written, the former value is put back
// and the user is told, so the menu and the file stay in agreement.
void TOfficeWindow::clearRecent()
{
    QSettings store = settings();
    const QVariant before = store.value(QStringLiteral("recent/batches"));
    store.remove(QStringLiteral("recent/batches"));
    // Forces the write, so that the status checked next is that of the file.
    store.sync();
    if (store.status() == QSettings::NoError) {
        FRecentUnsaved.clear();
        return;
    }
    // The file keeps the list: so does the menu, rather than an empty one that comes back.
    if (before.isValid())
        store.setValue(QStringLiteral("recent/batches"), before);
    FRecentUnsaved = store.fileName();
    Dialogs::message(QStringLiteral("最近打开的列表未能清除：无法写入 %1，下次打开窗口时仍会列出。")
                         .arg(QuoteForMessage(store.fileName())),
                     kTitle, Dialogs::Icon::Warning);
}

void TOfficeWindow::dragEnterEvent(QDragEnterEvent* event)
{
    // A drag without URLs, or one that arrives during a check or an export, is not accepted, so
    // the user sees it refused before dropping.
    if (!event->mimeData()->hasUrls() || FThread || FExport)
        return;
    // One item that is not a local file refuses the whole drag, so a mixed set is not checked in
    // part.
    for (const QUrl& url : event->mimeData()->urls())
        if (!url.isLocalFile())
            return;
    event->acceptProposedAction();
}

// Items dropped together form one batch, in the order in which they arrive.
void TOfficeWindow::dropEvent(QDropEvent* event)
{
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    if (paths.isEmpty())
        return;
    event->acceptProposedAction();
    OpenPaths(paths);
}

// Closes without waiting. The export stops at its next turn, and the check has only been asked to
// stop; waiting for its thread is left to the destructor.
void TOfficeWindow::closeEvent(QCloseEvent* event)
{
    if (FExport)
        FExport->Cancelled = true;
    CancelCheck();
    event->accept();
}

namespace {

// The attachments the check found beside an application (in its archive, or in its folder
// on disk for one whose name is not UTF-8), copied beside its copy in folder, where the form
// finds them as in the applicant's folder; the ones that could not be, with why, into
// notCopied. The application's own file is there already.
void copyAttachments(const TOfficeRow& row, const QString& copyName, const QString& folder,
                     QStringList* notCopied)
{
    // The application's own name as raw bytes, for comparison with the attachments' entry names.
    // For a file on disk it is the part after the last slash: "/in/a/form.xml" gives "form.xml".
    const QByteArray ownName =
        row.InArchive ? row.EntryName : row.DiskFile.mid(row.DiskFile.lastIndexOf('/') + 1);
    std::vector<TEntryCopy> copies;
    std::set<QString> names;
    for (const TOfficeRow::Attachment& attachment : row.Attachments) {
        // Leaves out attachments that were not found or have no usable entry, the application's
        // own file under the name it already has, and a second attachment with the same target
        // name. The name is entered last, so an attachment ruled out by the other tests does not
        // take a name from a later one.
        if (attachment.Is != TOfficeRow::Attachment::Present || attachment.EntryName.isEmpty() ||
            (row.InArchive && attachment.Ordinal < 0) ||
            (attachment.EntryName == ownName && attachment.Name == copyName) ||
            !names.insert(attachment.Name).second)
            continue;
        copies.push_back({attachment.Ordinal, attachment.EntryName, attachment.Name, {}});
    }
    if (copies.empty())
        return;
    // The folder is the path up to its last slash: "/in/form.xml" gives "/in". For "/form.xml" the
    // slash is at 0, and the minimum of 1 keeps "/" instead of an empty path.
    if (!row.InArchive)
        CopyFolderFiles(row.DiskFile.left(std::max(qsizetype(1), row.DiskFile.lastIndexOf('/'))),
                        QFile::encodeName(folder), &copies);
    else if (row.Archive)
        CopyArchiveEntries(*row.Archive, QFile::encodeName(folder), &copies);
    else
        return;
    for (const TEntryCopy& copy : copies)
        if (!copy.Error.isEmpty())
            *notCopied << QStringLiteral("%1（%2）")
                              .arg(QuoteForMessage(copy.Name), QuoteForMessage(copy.Error));
}

} // namespace

// Returns a path that can be handed to the form program, or an empty string with the reason in
// error. A file on disk with an ordinary name is opened in place; anything else is written out as
// a copy. Attachments that could not be copied go into notCopied and do not make the call fail.
QString TOfficeWindow::openableFile(const TOfficeRow& row, QString* error, QStringList* notCopied)
{
    if (!row.InArchive && !row.DiskFile.isEmpty()) {
        const QString name = QFile::decodeName(row.DiskFile);
        // The name is passed on as text, so it is usable only if decoding and encoding it again
        // give the same bytes; otherwise it would name another file or none.
        if (QFile::encodeName(name) == row.DiskFile)
            return name;
    }
    // Inside an archive, or a name not in UTF-8: a read-only copy in a folder of this run.
    QByteArray bytes;
    if (row.InArchive) {
        if (!row.Archive) {
            *error = QStringLiteral("压缩包中没有可打开的文件");
            return {};
        }
        if (!ReadArchiveEntry(*row.Archive, row.Ordinal, row.EntryName, &bytes, error))
            return {};
    } else {
        if (row.DiskFile.isEmpty()) {
            *error = QStringLiteral("没有可打开的文件");
            return {};
        }
        // By its bytes: the name does not survive a trip through text.
        const int fd = ::open(row.DiskFile.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        QFile source;
        // O_NOFOLLOW makes the open fail if the last part of the path is a symbolic link. After a
        // successful open, source owns the descriptor and closes it; if source cannot take it, the
        // branch closes it by hand.
        if (fd < 0 || !source.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
            *error = fd < 0 ? SystemReasonText(errno) : FileErrorReason(source);
            if (fd >= 0)
                ::close(fd);
            return {};
        }
        bytes = source.readAll();
        // readAll returns what it got even when reading broke off, so the error must be asked for
        // separately, or a shortened application would be opened as if it were whole.
        if (source.error() != QFileDevice::NoError) {
            *error = FileErrorReason(source);
            return {};
        }
    }
    // Made when the first copy is needed and then kept for the life of the window. If it cannot be
    // made, it is dropped again after its error text has been read, so a later attempt starts
    // afresh.
    if (!FCopies) {
        FCopies = std::make_unique<QTemporaryDir>();
        if (!FCopies->isValid()) {
            *error = SystemReasonOf(FCopies->errorString());
            FCopies.reset();
            return {};
        }
    }
    // Each copy gets a numbered folder of its own, so applications and attachments with equal
    // names from different applicants do not meet. The count moves on even if a later step fails;
    // the destructor uses it as an upper bound.
    const QString folder = FCopies->filePath(QString::number(++FCopyCount));
    QString name = QFileInfo(row.Path).fileName();
    // A name that is empty or does not survive encoding for the file system and back is replaced
    // by a fixed one, since the form program has to be given a name it can open.
    if (QFile::encodeName(QFile::decodeName(QFile::encodeName(name))) != QFile::encodeName(name) ||
        name.isEmpty())
        name = QStringLiteral("申报.xml");
    const QString file = QDir(folder).filePath(name);
    QSaveFile copy(file);
    // The steps depend on their order: the folder must exist before the file is opened in it, and
    // commit puts the file under its final name only when everything has been written.
    if (!QDir().mkpath(folder) || !copy.open(QIODevice::WriteOnly) ||
        copy.write(bytes) != bytes.size() || !copy.commit()) {
        *error = FileErrorReason(copy);
        return {};
    }
    QFile::setPermissions(file,
                          QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    // Must come before the folder loses its write permission on the next line, since no file can
    // be created in it afterwards.
    copyAttachments(row, name, folder, notCopied);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    return file;
}

// Starts the form program once for each selected application. A failure does not stop the others:
// the reasons are gathered and shown together at the end.
void TOfficeWindow::OpenSelected()
{
    const std::vector<const TOfficeRow*> rows = selectedRows();
    std::vector<const TOfficeRow*> files;
    for (const TOfficeRow* row : rows)
        if (row->Type == TOfficeRow::Application)
            files.push_back(row);
    if (files.empty()) {
        // With nothing selected the call ends silently; only a selection without a single
        // application gets a message.
        if (!rows.empty())
            Dialogs::message(QStringLiteral("所选的行不是申报文件，没有打开。"), kTitle,
                             Dialogs::Icon::Information);
        return;
    }
    // Up to 5 applications open without a question. Beyond that the user must confirm, and the
    // preset answer is No.
    if (files.size() > 5 &&
        Dialogs::message(
            QStringLiteral("将打开 %1 份申报，每份一个窗口。继续吗？").arg(files.size()), kTitle,
            Dialogs::Icon::Question, Dialogs::Buttons::YesNo,
            Dialogs::Answer::No) != Dialogs::Answer::Yes)
        return;
    const QString program = formProgram();
    QStringList failed;
    QStringList partial; // opened, some attachments not copied beside the copy
    // Copying an archive's attachments out may take a moment.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // Override cursors are stacked, so the one set above must be taken off exactly once. The guard
    // does so if the loop is left by an exception; after a normal end it is dismissed and the
    // cursor restored by hand before the message box appears.
    auto restoreCursor = qScopeGuard([] { QGuiApplication::restoreOverrideCursor(); });
    for (const TOfficeRow* row : files) {
        QString error;
        QStringList notCopied;
        const QString file = openableFile(*row, &error, &notCopied);
        if (file.isEmpty()) {
            failed << QStringLiteral("%1（%2）")
                          .arg(QuoteForMessage(row->Path), QuoteForMessage(error));
            continue;
        }
        // The form runs as a process of its own. The result says only that it could be started,
        // not that it could read the file.
        if (!QProcess::startDetached(program, {file}))
            failed << QStringLiteral("%1（无法启动 %2）")
                          .arg(QuoteForMessage(row->Path), QuoteForMessage(program));
        else if (!notCopied.isEmpty()) {
            // At most ten of one application's, the rest counted: the box fits the screen.
            constexpr qsizetype kAttachmentsAtMost = 10;
            QStringList shown = notCopied.mid(0, kAttachmentsAtMost);
            if (notCopied.size() > kAttachmentsAtMost)
                shown << QStringLiteral("……另有 %1 个").arg(notCopied.size() - kAttachmentsAtMost);
            // Path and attachment lines form a single entry, so listed counts applications here,
            // not lines.
            partial << QuoteForMessage(row->Path) + QStringLiteral("\n    ") +
                           shown.join(QStringLiteral("\n    "));
        }
    }
    restoreCursor.dismiss();
    QGuiApplication::restoreOverrideCursor();
    QStringList said;
    if (!failed.isEmpty())
        said << QStringLiteral("以下申报未能打开：\n") + listed(failed);
    if (!partial.isEmpty())
        said << QStringLiteral(
                    "以下申报已在申报表中打开（只读副本），但有附件未能复制到副本所在的文件夹，"
                    "申报表中打不开这些附件：\n") +
                    listed(partial);
    if (!said.isEmpty())
        Dialogs::message(said.join(QStringLiteral("\n\n")), kTitle, Dialogs::Icon::Warning);
}

namespace {

// Keeps the rows whose data could be loaded, as their Values are what is painted. The result of
// the check plays no part: an application with problems can still be printed.
std::vector<const TOfficeRow*> printable(const std::vector<const TOfficeRow*>& rows)
{
    std::vector<const TOfficeRow*> loaded;
    for (const TOfficeRow* row : rows)
        if (row->Loaded)
            loaded.push_back(row);
    return loaded;
}

// Used for printing and for PDF export alike, so both give a form the same path and saving time.
TPaperStamp stampOf(const TOfficeRow& row)
{
    return TPaperStamp{row.Path, row.SavedAt};
}

const QString kNothingPrintable =
    QStringLiteral("所选的行中没有能载入的申报（无法载入的文件和其他文件没有纸质表格）。");

} // namespace

void TOfficeWindow::PrintSelected()
{
    const std::vector<const TOfficeRow*> rows = printable(selectedRows());
    if (rows.empty()) {
        Dialogs::message(kNothingPrintable, kTitle, Dialogs::Icon::Information);
        return;
    }
    // Holds pointers to the values in the model's rows, not copies. The preview callback takes
    // this list by reference, so it must not be called after this method has returned.
    std::vector<std::pair<const TApplication*, TPaperStamp>> forms;
    for (const TOfficeRow* row : rows)
        forms.emplace_back(&row->Values, stampOf(*row));
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(PaperFormPageLayout());
    printer.setDocName(rows.size() == 1 ? QStringLiteral("课题申报信息")
                                        : QStringLiteral("课题申报信息（%1 份）").arg(rows.size()));
    Dialogs::printPreview(printer, [&](QPrinter* target) {
        if (PaintPaperForms(*target, forms) > 0)
            return;
        // A file name on the target means that the output goes to a PDF file and not to a printer,
        // and decides which of the two messages is shown.
        const QString file = target->outputFileName();
        Dialogs::message(file.isEmpty() ? QStringLiteral("纸质表格未能打印。")
                                        : QStringLiteral("纸质表格未能写入 PDF 文件：\n  ") +
                                              QuoteForMessage(file, 300),
                         kTitle, Dialogs::Icon::Warning);
    });
}

// Prepares the export and leaves the writing to exportNextPdf. The questions to the user come
// before FExport is set, so stopping at one of them leaves no export behind.
void TOfficeWindow::ExportPdfClick()
{
    const std::vector<const TOfficeRow*> rows = printable(selectedRows());
    if (rows.empty()) {
        Dialogs::message(kNothingPrintable, kTitle, Dialogs::Icon::Information);
        return;
    }
    const QString folder = Dialogs::chooseFolder(
        {QStringLiteral("把 %1 份申报的纸质表格导出到文件夹").arg(rows.size()),
         QDir::homePath(),
         {},
         {}});
    if (folder.isEmpty())
        return;
    // A folder the user may not write would fail every file the same way: said once.
    if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0) {
        // errno is turned into text before anything else is called, since later calls may
        // overwrite it.
        const QString reason = SystemReasonText(errno);
        FSummary->setText(QStringLiteral("未导出 PDF 文件。"));
        Dialogs::message(QStringLiteral("没有导出任何 PDF 文件：文件夹 %1 不能写入（%2）。")
                             .arg(QuoteForMessage(folder), reason),
                         kTitle, Dialogs::Icon::Warning);
        return;
    }
    auto job = std::make_unique<PdfExport>();
    job->Folder = folder;
    job->Keep.reserve(rows.size());
    // The rows are copied in full before the next loop takes their addresses. Moving job into
    // FExport later moves only the pointer to it, so these addresses stay valid.
    for (const TOfficeRow* row : rows)
        job->Keep.push_back(*row);
    // One file per application, named after it; the same name twice gets a number.
    std::set<QString> names;
    int existing = 0;
    for (const TOfficeRow& row : job->Keep) {
        const QString base = QFileInfo(row.Path).completeBaseName();
        QString name = base + QStringLiteral(".pdf");
        // Three applications named "form" become "form.pdf", "form (2).pdf" and "form (3).pdf".
        // Names are compared in lower case, so "Form" and "form" do not overwrite each other on a
        // file system that ignores case.
        for (int n = 2; names.count(name.toLower()); ++n)
            name = QStringLiteral("%1 (%2).pdf").arg(base).arg(n);
        names.insert(name.toLower());
        // Adds 1 for each target that is already there, so the user is asked once for the whole
        // folder and not file by file.
        existing += QFileInfo::exists(QDir(folder).filePath(name));
        job->Jobs.emplace_back(&row, name);
    }
    if (existing > 0 &&
        Dialogs::message(QStringLiteral("文件夹 %1 中已有 %2 个同名的 PDF 文件。替换它们吗？")
                             .arg(QuoteForMessage(folder))
                             .arg(existing),
                         kTitle, Dialogs::Icon::Question, Dialogs::Buttons::YesNo,
                         Dialogs::Answer::No) != Dialogs::Answer::Yes) {
        FSummary->setText(QStringLiteral("未导出 PDF 文件。"));
        return;
    }
    // Set before setBusy, which reaches updateActions and takes the busy state from this member.
    // The real range of the bar follows after, as setBusy resets it.
    FExport = std::move(job);
    setBusy(true, QStringLiteral("正在导出 PDF ……"));
    FProgress->setRange(0, int(FExport->Jobs.size()));
    QTimer::singleShot(0, this, &TOfficeWindow::exportNextPdf);
}

// Writes one file and schedules itself again, or ends the export when it has been cancelled or no
// job is left.
void TOfficeWindow::exportNextPdf()
{
    PdfExport& job = *FExport;
    if (job.Cancelled || job.Next >= job.Jobs.size()) {
        finishPdfExport();
        return;
    }
    const auto& [row, name] = job.Jobs[job.Next++];
    QString reason;
    // A failed file is noted with its reason and the export goes on with the next one.
    if (WritePaperFormPdf(QDir(job.Folder).filePath(name), row->Values, stampOf(*row), &reason))
        ++job.Written;
    else
        job.Failed << QStringLiteral("%1（%2）").arg(name, SystemReasonOf(reason));
    // Counts the files tried, so the bar reaches its end even when some of them failed. The turn
    // after the last file finds no job and finishes.
    FProgress->setValue(int(job.Next));
    // One file a turn of the event loop: the window is drawn and 取消 answered between.
    QTimer::singleShot(0, this, &TOfficeWindow::exportNextPdf);
}

void TOfficeWindow::finishPdfExport()
{
    // Taking the job out of FExport first ends the busy state, so setBusy enables the actions
    // again; the local pointer keeps the job alive for the report below.
    const std::unique_ptr<PdfExport> job = std::move(FExport);
    setBusy(false, {});
    const int total = int(job->Jobs.size());
    QString text = job->Written > 0
                       ? QStringLiteral("已把 %1 份申报的纸质表格导出为 PDF，保存在：\n  %2")
                             .arg(job->Written)
                             .arg(job->Folder)
                       : QStringLiteral("没有导出任何 PDF 文件（文件夹：%1）。").arg(job->Folder);
    // What remains is neither written nor failed: of 10 files with 4 written and 1 failed, 5 are
    // reported as not exported.
    if (job->Cancelled)
        text += QStringLiteral("\n已取消：其余 %1 份未导出。")
                    .arg(total - job->Written - int(job->Failed.size()));
    if (!job->Failed.isEmpty())
        text += QStringLiteral("\n%1 份未能写入：\n").arg(job->Failed.size()) + listed(job->Failed);
    FSummary->setText(QStringLiteral("已导出 %1 个 PDF 文件。").arg(job->Written));
    updateActions();
    Dialogs::message(text, kTitle,
                     job->Failed.isEmpty() ? Dialogs::Icon::Information : Dialogs::Icon::Warning);
    Q_EMIT ExportFinished();
}

void TOfficeWindow::ExportTableClick()
{
    const std::vector<const TOfficeRow*> rows = shownRows();
    qsizetype applications = 0;
    // Only applications are counted, for the check below and for the closing message, although
    // WriteBatchTable is given all the rows shown.
    for (const TOfficeRow* row : rows)
        applications += row->Type == TOfficeRow::Application;
    if (applications == 0) {
        Dialogs::message(QStringLiteral("表格中没有申报，未导出。"), kTitle,
                         Dialogs::Icon::Information);
        return;
    }
    QString file = Dialogs::saveFile({QStringLiteral("导出表格"), QDir::homePath(),
                                      batchName(FPaths) + QStringLiteral(".xlsx"),
                                      QStringLiteral("Excel 工作簿 (*.xlsx);;CSV 文件 (*.csv)")});
    if (file.isEmpty())
        return;
    // Written aside and renamed over the target: a device or a pipe would be replaced.
    if (const QFileInfo target(file); target.exists() && !target.isFile()) {
        Dialogs::message(QStringLiteral("汇总表未能写入 %1（它不是普通文件），没有保存任何内容。")
                             .arg(QuoteForMessage(file)),
                         kTitle, Dialogs::Icon::Warning);
        return;
    }
    // A new name without a suffix becomes a workbook; a file chosen as it is stays so.
    if (QFileInfo(file).suffix().isEmpty() && !QFileInfo::exists(file))
        file += QStringLiteral(".xlsx");
    QString error;
    // On failure the file has not been replaced, and the message says that nothing was saved, with
    // the reason from error.
    if (!WriteBatchTable(file, rows, &error)) {
        Dialogs::message(QStringLiteral("汇总表未能写入 %1（%2），没有保存任何内容。")
                             .arg(QuoteForMessage(file), QuoteForMessage(SystemReasonOf(error))),
                         kTitle, Dialogs::Icon::Warning);
        return;
    }
    QString text = QStringLiteral("已把 %1 份申报的汇总表写入：\n  %2").arg(applications).arg(file);
    // Fewer rows in the filter than in the model means that some are hidden; the message then says
    // that the file holds only the rows on show.
    if (FFilter->rowCount() < FModel->rowCount())
        text += QStringLiteral("\n（只含表格中按当前结果和搜索显示的行。）");
    Dialogs::message(text, kTitle, Dialogs::Icon::Information);
}
