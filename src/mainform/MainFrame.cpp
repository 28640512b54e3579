// The window's frame: toolbar, title, start-up and the two plain commands.
#include "mainform/UnitMain.h"

#include "application/FieldTable.h"
#include "application/ProgramFiles.h"
#include "base/MessageText.h"
#include "base/TextRules.h"
#include "document/UnitXML.h"
#include "mainform/FormRecovery.h"
#include "platform/Combos.h"
#include "platform/DateTimePicker.h"
#include "platform/Dialogs.h"
#include "platform/FlatEdit.h"
#include "platform/Memos.h"
#include "platform/Panels.h"
#include "platform/ScrollBox.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QStyle>
#include <QToolButton>

namespace {

const QColor kWindowColour(239, 233, 224);

QString& applicationFolderOverride()
{
    static QString folder;
    return folder;
}

// Toolbar items stand at fixed places, as the first platform's toolbar laid them out: a
// one-pixel border, buttons of 55 x 35 two pixels down, separators 8 wide.
constexpr int kBarBorder = 1;
constexpr QSize kButtonSize(55, 35);
constexpr int kGapWidth = 8;

QToolButton* makeToolButton(QWidget* bar, int& left, const QString& name, const QString& caption,
                            const char* picture)
{
    auto* button = new QToolButton(bar);
    button->setObjectName(name);
    button->setText(caption);
    button->setAccessibleName(WithoutBlanks(caption));
    // The program's own pictures: looking them up in an icon theme (or in Qt's, which
    // looks there first) took about as long as building the rest of the window.
    button->setIcon(QIcon(QStringLiteral(":/toolbar/%1.png").arg(QLatin1String(picture))));
    button->setIconSize(QSize(16, 16));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setAutoRaise(true);
    button->setGeometry(QRect(QPoint(left, kBarBorder + 1), kButtonSize));
    // Clicking a command must leave the focus (and any pending exit rule) where it was.
    button->setFocusPolicy(Qt::NoFocus);
    left += kButtonSize.width();
    return button;
}

void addGap(QWidget* bar, int& left, const QString& name, bool shown)
{
    auto* gap = new QWidget(bar);
    gap->setObjectName(name);
    gap->setGeometry(left, kBarBorder, kGapWidth, kButtonSize.height() + 2);
    gap->setVisible(shown);
    // A hidden separator takes no room.
    if (shown)
        left += kGapWidth;
}

// Loads the template at start-up and says what is wrong with it. Said now rather than at
// the first Save: a template that does not load leaves the document empty (never half
// read), and Save then refuses.
void loadTemplate(TOperateXML& document, const QString& file, const QStringList& places)
{
    if (!document.LoadFromFile(file)) {
        QString text =
            QStringLiteral("模板文件未能读入，课题申报信息将无法保存：\n") + document.ErrorText();
        if (!QFileInfo::exists(file)) {
            QStringList looked;
            for (const QString& place : places)
                looked << QuoteForMessage(QDir::toNativeSeparators(place));
            text += QStringLiteral("\n查找过的位置：\n  ") + looked.join(QStringLiteral("\n  "));
        }
        Dialogs::message(text, QStringLiteral("提示"), Dialogs::Icon::Warning);
        return;
    }
    // Values of keys the template lacks would be dropped from every saved file.
    QStringList missing;
    for (const TField& field : Fields()) {
        if (!document.HasKey(field.key()))
            missing << field.key() + u'（' + field.title() + u'）';
    }
    if (!missing.isEmpty())
        Dialogs::message(QStringLiteral("模板文件 %1 中没有以下字段的记录，保存时这些字段的内容"
                                        "不会写入文件：\n%2")
                             .arg(QuoteForMessage(file), missing.join(QStringLiteral("、"))),
                         QStringLiteral("提示"), Dialogs::Icon::Warning);
}

} // namespace

TfrmQuelt::TfrmQuelt(QWidget* parent) : TBaseForm(parent)
{
    setObjectName(QStringLiteral("frmQuelt"));
    setWindowTitle(QStringLiteral("Quelt"));
    SetBorderStyle(bsSizeable);
    // The frame is not known before the first show: until then the outer rectangle is
    // taken as the client's, and the opening size is applied again once it is known.
    const QRect opening = OpeningFrame();
    move(opening.topLeft());
    resize(opening.size());

    CreateFrame();
    CreateSheet();
    FAttachRows.Bind(FlatPanel1, edtAttach, btnLl, btnAttachDel);
    FFieldControls.Resolve(this);
    CreateMemoButtons();
    FillCodedLists();
    BindInputRules();
    BindAttachRows();
    BindWindowScrolling();
    WatchAllForChanges();
    // The create handler runs once every control exists, before the first show.
    FormCreate();
}

TfrmQuelt::~TfrmQuelt() = default;

void TfrmQuelt::CreateFrame()
{
    // A plain strip: a QToolBar would bring a style sheet (to take its spacing away), an
    // overflow button with its menu and their fonts, all at start-up, for nothing used here.
    ToolBar1 = new QWidget(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setFocusPolicy(Qt::NoFocus);
    ToolBar1->setAutoFillBackground(true);
    ToolBar1->setBackgroundRole(QPalette::Button);

    int left = kBarBorder;
    btnCut =
        makeToolButton(ToolBar1, left, QStringLiteral("btnCut"), QStringLiteral("清 空"), "clear");
    addGap(ToolBar1, left, QStringLiteral("ToolButton3"), true);
    tbnLoad = makeToolButton(ToolBar1, left, QStringLiteral("tbnLoad"), QStringLiteral(" 加 载  "),
                             "load");
    addGap(ToolBar1, left, QStringLiteral("ToolButton4"), false);
    tbnSave =
        makeToolButton(ToolBar1, left, QStringLiteral("tbnSave"), QStringLiteral("保 存"), "save");
    tbnPrint = makeToolButton(ToolBar1, left, QStringLiteral("tbnPrint"), QStringLiteral("打 印"),
                              "print");
    addGap(ToolBar1, left, QStringLiteral("ToolButton5"), true);
    tbnClose = makeToolButton(ToolBar1, left, QStringLiteral("tbnClose"), QStringLiteral("退  出"),
                              "exit");

    connect(btnCut, &QToolButton::clicked, this, &TfrmQuelt::btnCutClick);
    connect(tbnLoad, &QToolButton::clicked, this, &TfrmQuelt::tbnLoadClick);
    connect(tbnSave, &QToolButton::clicked, this, &TfrmQuelt::tbnSaveClick);
    connect(tbnPrint, &QToolButton::clicked, this, &TfrmQuelt::tbnPrintClick);
    connect(tbnClose, &QToolButton::clicked, this, &TfrmQuelt::tbnCloseClick);

    panTitle = new TFlatPanel(this);
    panTitle->setObjectName(QStringLiteral("panTitle"));
    panTitle->SetColor(kWindowColour);
    panTitle->SetColorHighLight(kWindowColour);
    panTitle->SetColorShadow(kWindowColour);

    lbTitle = new QLabel(QStringLiteral("课题申报信息"), panTitle);
    lbTitle->setObjectName(QStringLiteral("lbTitle"));
    QFont titleFont(QStringLiteral("楷体_GB2312"));
    titleFont.setPixelSize(21);
    titleFont.setBold(true);
    lbTitle->setFont(titleFont);
    lbTitle->setAlignment(Qt::AlignCenter);
    lbTitle->setGeometry(397, 9, 138, 21);
    QPalette titlePalette = lbTitle->palette();
    titlePalette.setColor(QPalette::WindowText, Qt::black);
    lbTitle->setPalette(titlePalette);
}

void TfrmQuelt::FormCreate()
{
    TBaseForm::FormCreate();
    InitForm();
}

void TfrmQuelt::InitForm()
{
    // Design texts go; lists and the date keep theirs.
    ClearText(this, ckEdit | ckMemo);
    FAttachRows.Reset();
    FXML = std::make_unique<TOperateXML>();
    const TProgramFiles files = ProgramFiles();
    loadTemplate(*FXML, files.TemplateFile, files.TemplatePlaces);
    if (dtpTbrq)
        dtpTbrq->SetDateTime(QDateTime::currentDateTime());

    // The template's limits replace the design limits of the fields it limits.
    for (const TField& field : Fields()) {
        if (!field.Limited)
            continue;
        const int limit = FXML->GetMaxLength(field.key());
        if (field.Kind == TFieldKind::Memo)
            FFieldControls.Memo(field)->SetMaxLength(limit);
        else
            FFieldControls.Edit(field)->SetMaxLength(limit);
    }

    if (cbKtlb1 && cbktlb2 && cbKtlbAll)
        FillSubCategories();
    if (dtpTbrq)
        dtpTbrq->SetDate(QDate::currentDate());
    RememberStoredForm();
}

QString TfrmQuelt::ApplicationFolder()
{
    return CurrentProgramPlaces(applicationFolderOverride()).ExecutableFolder;
}

void TfrmQuelt::SetApplicationFolder(const QString& folder)
{
    applicationFolderOverride() = folder;
}

TProgramFiles TfrmQuelt::ProgramFiles()
{
    return ProgramFilesFor(CurrentProgramPlaces(applicationFolderOverride()));
}

QString TfrmQuelt::TemplateFile()
{
    return ProgramFiles().TemplateFile;
}

QStringList TfrmQuelt::TemplatePlaces()
{
    return ProgramFiles().TemplatePlaces;
}

QString TfrmQuelt::SavedListFile()
{
    const TProgramFiles files = ProgramFiles();
    // The user's data folder does not exist before the first save; a failure shows when
    // the list is written.
    if (!files.Portable)
        QDir().mkpath(QFileInfo(files.SavedListFile).path());
    return files.SavedListFile;
}

QString TfrmQuelt::SaveFolderProposal()
{
    const QString folder = ProgramFiles().SaveFolder;
    if (QFileInfo(folder).isDir() || QDir().mkpath(folder))
        return folder;
    // The documents folder itself, or the home folder, rather than a folder that is not.
    const QString documents = QFileInfo(folder).path();
    return QFileInfo(documents).isDir() ? documents + u'/' : QDir::homePath() + u'/';
}

void TfrmQuelt::btnCutClick()
{
    // Enter answers No: a stray key must not wipe the form.
    if (Dialogs::message(QStringLiteral("您确定要清空当前所有数据吗？"), QStringLiteral("提问"),
                         Dialogs::Icon::Question, Dialogs::Buttons::YesNo,
                         Dialogs::Answer::No) == Dialogs::Answer::Yes)
        ClearForm();
}

void TfrmQuelt::ClearForm()
{
    if (!FXML)
        return; // the window is closing
    ClearText(this, ckEdit | ckMemo);
    ResetAttachRows();
    ResetCodedLists();
    dtpTbrq->SetDateTime(QDateTime::currentDateTime());
    dtpTbrq->SetDate(QDate::currentDate());
    // The next application starts from the template, as at start-up, not from the document
    // of the one loaded before; a template gone since start-up leaves the document as it is.
    auto fresh = std::make_unique<TOperateXML>();
    if (fresh->LoadFromFile(TemplateFile()))
        FXML = std::move(fresh);
    FLoadedFolder.clear();
    RememberStoredForm();
}

void TfrmQuelt::tbnCloseClick()
{
    close();
}

void TfrmQuelt::tbnLoadClick()
{
    LoadInfo();
}

void TfrmQuelt::tbnSaveClick()
{
    SaveInfo();
}

bool TfrmQuelt::CloseAllowed()
{
    if (!FormChanged())
        return true;
    switch (Dialogs::message(QStringLiteral("是否保存对课题申报信息的修改？"),
                             QStringLiteral("提问"), Dialogs::Icon::Question,
                             Dialogs::Buttons::SaveDiscardCancel, Dialogs::Answer::Save)) {
    case Dialogs::Answer::Save:
        // Closes only once the save went through; otherwise its message says why.
        SaveInfo();
        return !FormChanged();
    case Dialogs::Answer::Discard:
        return true;
    default:
        return false;
    }
}

void TfrmQuelt::FormClose(int& action)
{
    // Input not yet saved is never lost without asking.
    if (!CloseAllowed()) {
        action = caNone;
        return;
    }
    TBaseForm::FormClose(action);
    // Saved, not changed, or 不保存: the copy goes.
    if (FRecovery)
        FRecovery->DropCopy();
    FRecovery.reset();
    FAttachRows.ClearPaths();
    FXML.reset();
    action = caFree;
}

void TfrmQuelt::resizeEvent(QResizeEvent* event)
{
    TBaseForm::resizeEvent(event);
    LayoutWindow();
    FormResize();
}
