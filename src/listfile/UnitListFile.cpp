/*
 * Shows the saved-file list as a table and returns the path the user picks, either a row or a file
 * found through the system's file dialog. SelectListFile fills the rows first and then starts
 * ReadDetails, which copies their paths to a pool thread. That thread puts results in a shared
 * queue, and a timer on the dialog's thread moves them into the rows, so the worker touches no
 * widget. The queue is the only state the two threads share. Closing the dialog cancels the
 * reading without waiting for it.
 */
#include "listfile/UnitListFile.h"

#include "base/PlainFile.h"
#include "base/TextRules.h"
#include "listfile/ListDetails.h"
#include "listfile/SavedFileList.h"
#include "platform/Buttons.h"
#include "platform/Dialogs.h"
#include "platform/Shape.h"
#include "platform/Views.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

namespace {

constexpr int kWidth = 760;
constexpr int kHeight = 360;
constexpr int kHeaderHeight = 56;
constexpr int kButtonBand = 42;
constexpr int kStripHeight = 4; // the gradient along the header's bottom edge
constexpr QSize kGlyphSize(34, 32);

QFont headerFont(bool bold)
{
    QFont font(QStringLiteral("宋体"));
    font.setPixelSize(14);
    font.setBold(bold);
    return font;
}

QPixmap defaultGlyph(const QStyle* style)
{
    // A 34 x 32 picture: the style's open-folder icon, centred.
    QPixmap glyph(kGlyphSize);
    // A new QPixmap has undefined content, so it is cleared before the icon is drawn over part of
    // it.
    glyph.fill(Qt::transparent);
    QPainter painter(&glyph);
    const QPixmap icon = style->standardIcon(QStyle::SP_DirOpenIcon).pixmap(32, 32);
    // A style may return an icon smaller than asked for. One of 32 x 32 lands at (1, 0), one of 16
    // x 16 at (9, 8).
    painter.drawPixmap((kGlyphSize.width() - icon.width()) / 2,
                       (kGlyphSize.height() - icon.height()) / 2, icon);
    return glyph;
}

// Delphi's poMainFormCenter: the first window of the program that is not a dialog.
QWidget* mainWindow(const QWidget* self)
{
    // The active window is preferred whatever its type, even a dialog; the search for a visible
    // window that is not a dialog runs only when there is no other active window.
    if (QWidget* active = QApplication::activeWindow(); active && active != self)
        return active;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != self && w->isVisible() && !qobject_cast<QDialog*>(w))
            return w;
    return nullptr;
}

} // namespace

// Details read on the worker, taken by the dialog; the worker stops once it is cancelled.
struct TDetailsQueue
{
    // Guards Ready, which the worker appends to and the dialog empties. Cancelled is atomic and
    // needs no lock.
    std::mutex Lock;
    // The int is the row number at the time ReadDetails copied the paths, so rows must not be
    // reordered or removed while results are still due.
    std::vector<std::pair<int, TListDetails>> Ready;
    std::atomic<bool> Cancelled{false};
};

TGradientHeader::TGradientHeader(QWidget* parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
}

void TGradientHeader::SetTitle(const QString& title)
{
    FTitle = title;
    update();
}

void TGradientHeader::SetComment(const QStringList& lines)
{
    FComment = lines;
    update();
}

void TGradientHeader::SetGlyph(const QPixmap& glyph)
{
    FGlyph = glyph;
    update();
}

void TGradientHeader::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPalette& pal = palette();

    // Text and glyph are placed from the right edge. At a width of 760 the glyph starts at 718 and
    // text must end at 714, so a long title is cut off before it reaches the picture.
    const int glyphLeft = width() - kGlyphSize.width() - 8;
    if (!FGlyph.isNull())
        painter.drawPixmap(glyphLeft, (height() - kStripHeight - kGlyphSize.height()) / 2, FGlyph);

    painter.setPen(pal.color(QPalette::WindowText));
    const QFont title = headerFont(true);
    painter.setFont(title);
    const int textRight = glyphLeft - 4;
    const int titleHeight = QFontMetrics(title).height();
    painter.drawText(QRect(8, 6, textRight - 8, titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     FTitle);

    const QFont comment = headerFont(false);
    painter.setFont(comment);
    const int lineHeight = QFontMetrics(comment).height();
    // Comment lines start 4 pixels under the title and go down one font height each. Nothing
    // limits them to the header's height, so the caller keeps them few.
    int top = 6 + titleHeight + 4;
    for (const QString& line : FComment) {
        painter.drawText(QRect(20, top, textRight - 20, lineHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, line);
        top += lineHeight;
    }

    const QRect strip(0, height() - kStripHeight, width(), kStripHeight);
    QLinearGradient gradient(strip.topLeft(), strip.bottomLeft());
    // The Active group is named outright so that the strip looks the same when the window is not
    // active. It fades from the highlight colour at the top to the background at the bottom.
    gradient.setColorAt(0, pal.color(QPalette::Active, QPalette::Highlight));
    gradient.setColorAt(1, pal.color(QPalette::Active, QPalette::Window));
    painter.fillRect(strip, gradient);
}

TfrmListFile::TfrmListFile(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmListFile"));
    setWindowTitle(QStringLiteral("文件加载"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    // Wide enough for the path and what the applicants know their application by.
    setFixedSize(kWidth, kHeight);

    // clWindow background, clWindowText text.
    QPalette pal = palette();
    // Background and text roles are replaced by those of input fields. Child widgets inherit this
    // palette, which is how the header, filling itself with the Window role, gets the same
    // background.
    pal.setColor(QPalette::Window, pal.color(QPalette::Base));
    pal.setColor(QPalette::WindowText, pal.color(QPalette::Text));
    setPalette(pal);
    setAutoFillBackground(true);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    setFont(font);

    hedSubjectInfo = new TGradientHeader(this);
    hedSubjectInfo->setObjectName(QStringLiteral("hedSubjectInfo"));
    hedSubjectInfo->setGeometry(0, 0, kWidth, kHeaderHeight);
    hedSubjectInfo->SetTitle(QStringLiteral("选择文件"));
    hedSubjectInfo->SetComment({QStringLiteral("请选择要加载的文件")});
    hedSubjectInfo->SetGlyph(defaultGlyph(style()));

    lvwList = new TListView(this);
    lvwList->setObjectName(QStringLiteral("lvwList"));
    // The list takes what the header and button band leave, less one pixel: 360 - 56 - 42 - 1 =
    // 261.
    lvwList->setGeometry(0, kHeaderHeight, kWidth, kHeight - kHeaderHeight - kButtonBand - 1);
    lvwList->setColumnCount(4);
    lvwList->setHeaderLabels({QStringLiteral("文件名称"), QStringLiteral("课题名称"),
                              QStringLiteral("课题负责人"), QStringLiteral("保存时间")});
    // The four widths add up to 735 of the 760 pixels, which leaves 25 for the frame and a
    // vertical scroll bar. The last section does not stretch, so a wider column has to be paid for
    // by another.
    lvwList->setColumnWidth(colFile, 330);
    lvwList->setColumnWidth(colName, 200);
    lvwList->setColumnWidth(colPrincipal, 90);
    lvwList->setColumnWidth(colSavedAt, 115);
    // A long path keeps its start and its file name.
    lvwList->setTextElideMode(Qt::ElideMiddle);
    lvwList->setRootIsDecorated(false);
    lvwList->header()->setSectionsClickable(false);
    lvwList->header()->setSectionsMovable(false);
    lvwList->header()->setStretchLastSection(false);
    lvwList->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvwList->setSelectionMode(QAbstractItemView::SingleSelection);
    lvwList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvwList->setSortingEnabled(false);
    // The selection keeps its colours when the list loses the focus.
    QPalette listPalette = lvwList->palette();
    // Copies the active selection colours into the inactive group.
    for (const auto role : {QPalette::Highlight, QPalette::HighlightedText})
        listPalette.setColor(QPalette::Inactive, role, listPalette.color(QPalette::Active, role));
    lvwList->setPalette(listPalette);

    // What a list without rows means, and what can be done instead.
    lvwList->SetEmptyText(QStringLiteral("没有需要选择的文件！\n可点“其他文件…”打开申报文件。"));

    Shape1 = new TShape(this);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setGeometry(0, kHeight - kButtonBand, kWidth, kButtonBand);
    Shape1->SetPenColor(QColor(0xC0, 0xC0, 0xC0));
    Shape1->SetBrushColor(Qt::white);

    btnOK = new TXpButton(QStringLiteral("确定 &O"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->move(kWidth - 152, kHeight - 34);
    btnCancel = new TXpButton(QStringLiteral("取消 &C"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->move(kWidth - 80, kHeight - 34);

    btnOther = new TXpButton(QStringLiteral("其他文件…"), this);
    btnOther->setObjectName(QStringLiteral("btnOther"));
    btnOther->move(8, kHeight - 34);
    // The default size is the other buttons'; the longer caption shows whole.
    btnOther->resize(std::max(btnOther->width(), btnOther->sizeHint().width()), btnOther->height());

    // The new button comes last, after the list.
    setTabOrder(btnOK, btnCancel);
    setTabOrder(btnCancel, lvwList);
    setTabOrder(lvwList, btnOther);

    // The code given to done() is what the modal call in SelectListFile gets back.
    connect(btnOK, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    connect(btnOther, &QPushButton::clicked, this, &TfrmListFile::btnOtherClick);
    // OK means "load the selected file": it waits for a row to be selected.
    connect(lvwList, &QTreeWidget::itemSelectionChanged, this, &TfrmListFile::UpdateButtons);
    // A double-click or Enter opens the row, as in every file dialog (a style may take a
    // double-click for something else than activation).
    const auto open = [this](QTreeWidgetItem* item) {
        if (!item)
            return;
        lvwList->setCurrentItem(item);
        // Closes only if the row really became the selection, since SelectListFile reads the
        // selection afterwards and not the item passed here.
        if (item == SelectedItem())
            done(mrOk);
    };
    connect(lvwList, &QTreeWidget::itemActivated, this, open);
    connect(lvwList, &QTreeWidget::itemDoubleClicked, this, open);
    // No signal has fired yet, so this call gives the OK button its first state: disabled, as
    // nothing is selected.
    UpdateButtons();

    FDetailsTimer = new QTimer(this);
    // The timer polls the queue about 33 times a second. It is started by ReadDetails and stops
    // itself once no result is outstanding.
    FDetailsTimer->setInterval(30);
    connect(FDetailsTimer, &QTimer::timeout, this, &TfrmListFile::ShowReadDetails);
}

TfrmListFile::~TfrmListFile()
{
    // The worker may be in the middle of a file and is not waited for. It owns a share of the
    // queue, so its last result goes into memory that is still valid and is dropped with it.
    if (FDetails)
        FDetails->Cancelled = true;
}

QTreeWidgetItem* TfrmListFile::AddFile(const QString& text)
{
    auto* item = new QTreeWidgetItem(lvwList, {text});
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren);
    item->setToolTip(colFile, text);
    return item;
}

void TfrmListFile::ReadDetails()
{
    if (FDetails)
        FDetails->Cancelled = true;
    // A second call gets a new queue. A cancelled worker may still deliver one result, and in the
    // old queue it cannot be taken for a row of the new run.
    FDetails = std::make_shared<TDetailsQueue>();
    QStringList paths;
    // Copies the paths on the dialog's thread because the worker must not read widgets. The
    // position in paths is also the row number that comes back with each result.
    for (int i = 0; i < lvwList->topLevelItemCount(); ++i)
        paths << TrimText(lvwList->topLevelItem(i)->text(colFile));
    FDetailsPending = static_cast<int>(paths.size());
    if (paths.isEmpty())
        return;
    // Captures the queue and the paths by value, and not the dialog, which may be destroyed while
    // this still runs.
    QThreadPool::globalInstance()->start([queue = FDetails, paths] {
        // Cancellation is looked at between files, so at most the file being read is finished
        // after it.
        for (int i = 0; i < paths.size() && !queue->Cancelled; ++i) {
            TListDetails details = ReadListDetails(paths[i]);
            // Taken after the slow read, so the dialog's thread waits at most for one append.
            const std::lock_guard<std::mutex> hold(queue->Lock);
            queue->Ready.emplace_back(i, std::move(details));
        }
    });
    FDetailsTimer->start();
}

bool TfrmListFile::DetailsRead() const
{
    // The count falls when results are put into rows, not when the worker has read them, so true
    // means that the rows are up to date as well.
    return FDetailsPending == 0;
}

void TfrmListFile::ShowReadDetails()
{
    // Swapping with an empty vector holds the lock for a moment only; the rows are then filled
    // without it while the worker goes on.
    std::vector<std::pair<int, TListDetails>> ready;
    {
        const std::lock_guard<std::mutex> hold(FDetails->Lock);
        ready.swap(FDetails->Ready);
    }
    const QColor grey = palette().color(QPalette::Disabled, QPalette::Text);
    for (const auto& [row, details] : ready) {
        // Counted before the row is looked up, so a result whose row no longer exists still brings
        // the count to zero and lets the timer stop.
        --FDetailsPending;
        QTreeWidgetItem* item = lvwList->topLevelItem(row);
        if (!item)
            continue;
        switch (details.Status) {
        case TListDetails::State::Loaded:
            item->setText(colName, details.Name);
            item->setToolTip(colName, details.Name);
            item->setText(colPrincipal, details.Principal);
            item->setText(colSavedAt, details.SavedAt.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
            // Goes on to the next result and skips the greying below, which is for the two failed
            // states. Those rows only change colour and can still be selected.
            continue;
        case TListDetails::State::Missing:
            item->setText(colName, QStringLiteral("（文件已不存在）"));
            break;
        case TListDetails::State::Unreadable:
            item->setText(colName, QStringLiteral("（无法加载）"));
            item->setToolTip(colName, details.Reason);
            break;
        }
        for (int column = 0; column < lvwList->columnCount(); ++column)
            item->setForeground(column, grey);
    }
    if (FDetailsPending <= 0)
        FDetailsTimer->stop();
}

QTreeWidgetItem* TfrmListFile::SelectedItem() const
{
    const QList<QTreeWidgetItem*> selected = lvwList->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

void TfrmListFile::UpdateButtons()
{
    btnOK->setEnabled(SelectedItem() != nullptr);
}

void TfrmListFile::btnOtherClick()
{
    // Start where the listed applications' folders lie, or at home.
    QString start = QDir::homePath();
    // Goes from the last row up, since AddSavedFile appends and the last row is the latest
    // addition. For /home/u/apps/a/x.xml the folder is /home/u/apps/a and the dialog starts in
    // /home/u/apps. cdUp() fails when that parent does not exist, and the row above is tried.
    for (int i = lvwList->topLevelItemCount() - 1; i >= 0; --i) {
        QDir folder = QFileInfo(TrimText(lvwList->topLevelItem(i)->text(0))).dir();
        if (folder.cdUp()) {
            start = folder.path();
            break;
        }
    }
    Dialogs::FileRequest request;
    request.directory = start;
    request.filter = QStringLiteral("XML文件 (*.xml)");
    const QString chosen = Dialogs::openFile(request);
    // Cancelling the file dialog returns to the chooser, which stays open with its selection.
    if (chosen.isEmpty())
        return;
    // Must be set before done(), because SelectListFile looks at it first and prefers it to a
    // selected row.
    FOtherFile = chosen;
    done(mrOk);
}

void TfrmListFile::showEvent(QShowEvent* event)
{
    // Centres the window frames on each other at each show. With no main window the position is
    // left as it was.
    if (QWidget* main = mainWindow(this)) {
        QRect frame = frameGeometry();
        frame.moveCenter(main->frameGeometry().center());
        move(frame.topLeft());
    }
    QDialog::showEvent(event);
}

// path goes in as the list's own file name and comes out as the chosen file. It changes only when
// true is returned.
bool SelectListFile(const QString& comment, QString& path, QByteArray* chosenLine)
{
    TfrmListFile dialog;
    // No list yet (nothing saved on this computer) is an empty one: the chooser still opens,
    // so that a received application can be opened through "其他文件…".
    const TSavedLines lines = plainfile::inspect(path).kind == plainfile::Kind::Missing
                                  ? TSavedLines()
                                  : ReadSavedFileList(path);
    for (const QByteArray& line : lines) {
        const QString text = SavedLineText(line);
        // Blank lines get no row, so row numbers can differ from line numbers. Each row therefore
        // carries its raw bytes, which RemoveSavedFile can later match exactly even if the line
        // does not decode cleanly.
        if (!TrimText(text).isEmpty())
            dialog.AddFile(text)->setData(0, Qt::UserRole, line);
    }
    dialog.hedSubjectInfo->SetComment({comment});
    // Comes after the rows are added, as it takes a copy of them; a row added later would get no
    // details.
    dialog.ReadDetails();

    if (Dialogs::exec(dialog) != TfrmListFile::mrOk)
        return false;
    if (!dialog.OtherFile().isEmpty()) {
        // chosenLine is left untouched here, since this file was not picked from a line of the
        // list.
        path = dialog.OtherFile();
        return true;
    }
    const QTreeWidgetItem* selected = dialog.SelectedItem();
    if (!selected)
        return false;
    path = selected->text(0);
    if (chosenLine)
        *chosenLine = selected->data(0, Qt::UserRole).toByteArray();
    return true;
}
