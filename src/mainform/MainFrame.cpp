// The window's frame: toolbar, title, start-up and the two plain commands.
#include "UnitMain.h"

#include "Combos.h"
#include "DateTimePicker.h"
#include "Dialogs.h"
#include "FlatEdit.h"
#include "Memos.h"
#include "MessageText.h"
#include "Panels.h"
#include "ScrollBox.h"
#include "UnitXML.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QLabel>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

namespace {

constexpr int kToolBarHeight = 39;
constexpr int kTitleHeight = 41;
const QColor kWindowColour(239, 233, 224);

// Every key the form reads or writes, as the template must hold them.
const char* const kFormKeys[] = {
    "kySort1",     "kySort2",    "Place",       "itemLevel",    "kyName",
    "declareDept", "lawMan",     "lawManTel",   "unitAdd",      "unitPost",
    "kyPrincipal", "chargeDept", "priMantitle", "priHeadship",  "devotion",
    "applyOutlay", "priPhone",   "priEmail",    "fillTime",     "itemInvContent",
    "referFruit",  "selffina",   "cellphone",   "schoolrecord", "attach",
};

QString& applicationFolderOverride()
{
    static QString folder;
    return folder;
}

QToolButton* makeToolButton(QToolBar* bar, const QString& name, const QString& caption,
                            const char* themeIcon, QStyle::StandardPixmap fallback)
{
    auto* button = new QToolButton(bar);
    button->setObjectName(name);
    button->setText(caption);
    // The desktop's icon theme where it has one; Qt's own pictures elsewhere.
    button->setIcon(
        QIcon::fromTheme(QString::fromLatin1(themeIcon), bar->style()->standardIcon(fallback)));
    button->setIconSize(QSize(16, 16));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setAutoRaise(true);
    button->setFixedSize(55, 35);
    // Clicking a command must leave the focus (and any pending exit rule) where it was.
    button->setFocusPolicy(Qt::NoFocus);
    bar->addWidget(button);
    return button;
}

void addGap(QToolBar* bar, const QString& name, bool shown)
{
    auto* gap = new QWidget(bar);
    gap->setObjectName(name);
    gap->setFixedWidth(8);
    QAction* action = bar->addWidget(gap);
    action->setVisible(shown);
}

// Loads the template at start-up and says what is wrong with it. Said now rather than at
// the first Save: a template that does not load leaves the document empty (never half
// read), and Save then refuses.
void loadTemplate(TOperateXML& document, const QString& file)
{
    if (!document.LoadFromFile(file)) {
        Dialogs::message(QStringLiteral("模板文件未能读入，课题申报信息将无法保存：\n") +
                             document.ErrorText(),
                         QStringLiteral("提示"), Dialogs::Icon::Warning);
        return;
    }
    // Values of keys the template lacks would be dropped from every saved file.
    QStringList missing;
    for (const char* key : kFormKeys) {
        if (!document.HasKey(QString::fromLatin1(key)))
            missing << QString::fromLatin1(key);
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
    move(178, 237);
    resize(1001, 685);

    CreateFrame();
    CreateSheet();
    FillCodedLists();
    BindInputRules();
    BindAttachRows();
    // The create handler runs once every control exists, before the first show.
    FormCreate();
}

TfrmQuelt::~TfrmQuelt()
{
    delete FXML;
}

void TfrmQuelt::CreateFrame()
{
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setFocusPolicy(Qt::NoFocus);
    ToolBar1->setContentsMargins(0, 0, 0, 0);
    ToolBar1->setIconSize(QSize(16, 16));
    ToolBar1->setStyleSheet(QStringLiteral("QToolBar { spacing: 0px; padding: 1px; border: none; }"
                                           "QToolButton { padding: 0px; margin: 0px; }"));
    ToolBar1->setAutoFillBackground(true);
    ToolBar1->setBackgroundRole(QPalette::Button);

    btnCut = makeToolButton(ToolBar1, QStringLiteral("btnCut"), QStringLiteral("清 空"),
                            "edit-clear", QStyle::SP_DialogResetButton);
    addGap(ToolBar1, QStringLiteral("ToolButton3"), true);
    tbnLoad = makeToolButton(ToolBar1, QStringLiteral("tbnLoad"), QStringLiteral(" 加 载  "),
                             "document-open", QStyle::SP_DialogOpenButton);
    addGap(ToolBar1, QStringLiteral("ToolButton4"), false);
    tbnSave = makeToolButton(ToolBar1, QStringLiteral("tbnSave"), QStringLiteral("保 存"),
                             "document-save", QStyle::SP_DialogSaveButton);
    addGap(ToolBar1, QStringLiteral("ToolButton5"), true);
    tbnClose = makeToolButton(ToolBar1, QStringLiteral("tbnClose"), QStringLiteral("退  出"),
                              "application-exit", QStyle::SP_DialogCloseButton);

    connect(btnCut, &QToolButton::clicked, this, &TfrmQuelt::btnCutClick);
    connect(tbnLoad, &QToolButton::clicked, this, &TfrmQuelt::tbnLoadClick);
    connect(tbnSave, &QToolButton::clicked, this, &TfrmQuelt::tbnSaveClick);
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
    FAttachList = std::make_unique<QStringList>();
    delete FXML;
    FXML = new TOperateXML;
    loadTemplate(*FXML, TemplateFile());
    if (dtpTbrq)
        dtpTbrq->SetDateTime(QDateTime::currentDateTime());

    const std::pair<const char*, QWidget*> limited[] = {
        {"kyName", edtKtmc},          {"declareDept", edtSbdw}, {"lawMan", edtFdbr},
        {"lawManTel", edtFddbrdh},    {"unitAdd", edtDwdz},     {"unitPost", edtDwdzyb},
        {"kyPrincipal", edtKtfzr},    {"chargeDept", edtZgbm},  {"priMantitle", edtZC},
        {"priHeadship", edtZw},       {"priPhone", edtDh},      {"priEmail", edtEmail},
        {"itemInvContent", meXmyjnr}, {"referFruit", meTjcg},
    };
    for (const auto& [key, control] : limited) {
        const int limit = FXML->GetMaxLength(QString::fromLatin1(key));
        if (auto* edit = qobject_cast<TCustomFlatEdit*>(control))
            edit->SetMaxLength(limit);
        else if (auto* memo = qobject_cast<TFlatMemo*>(control))
            memo->SetMaxLength(limit);
    }

    FAttachRow = 1;
    if (cbKtlb1 && cbktlb2 && cbKtlbAll)
        FillSubCategories();
    if (dtpTbrq)
        dtpTbrq->SetDate(QDate::currentDate());
}

QString TfrmQuelt::ApplicationFolder()
{
    const QString& overridden = applicationFolderOverride();
    const QString folder =
        overridden.isEmpty() ? QCoreApplication::applicationDirPath() : overridden;
    return QDir::toNativeSeparators(QDir::cleanPath(folder)) + QDir::separator();
}

void TfrmQuelt::SetApplicationFolder(const QString& folder)
{
    applicationFolderOverride() = folder;
}

QString TfrmQuelt::TemplateFile()
{
    return ApplicationFolder() + QStringLiteral("Quelt.xml");
}

QString TfrmQuelt::SavedListFile()
{
    return ApplicationFolder() + QStringLiteral("SavePath.txt");
}

QString TfrmQuelt::SaveFolderProposal()
{
    return ApplicationFolder();
}

void TfrmQuelt::btnCutClick()
{
    if (Dialogs::message(QStringLiteral("您确定要清空当前所有数据吗？"), QStringLiteral("提问"),
                         Dialogs::Icon::Question, Dialogs::Buttons::YesNo) == Dialogs::Answer::Yes)
        ClearText(this, ckEdit | ckMemo);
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

void TfrmQuelt::FormClose(int& action)
{
    TBaseForm::FormClose(action);
    FAttachList.reset();
    delete FXML;
    FXML = nullptr;
    action = caFree;
}

void TfrmQuelt::resizeEvent(QResizeEvent* event)
{
    TBaseForm::resizeEvent(event);
    const int w = width();
    const int h = height();
    ToolBar1->setGeometry(0, 0, w, kToolBarHeight);
    panTitle->setGeometry(0, kToolBarHeight, w, kTitleHeight);
    if (dxDNScrollBox1)
        dxDNScrollBox1->setGeometry(0, kToolBarHeight + kTitleHeight, w,
                                    std::max(0, h - kToolBarHeight - kTitleHeight));
    FormResize();
}
