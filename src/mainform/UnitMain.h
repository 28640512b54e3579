#pragma once

#include "application/Application.h"
#include "application/ProgramFiles.h"
#include "mainform/AttachRows.h"
#include "mainform/FieldControls.h"
#include "shell/BaseFrm.h"

#include <QDateTime>
#include <QRect>
#include <QStringList>

#include <memory>
#include <optional>

class QLabel;
class QScrollBar;
class QToolButton;
class TComboBox;
class TdxButton;
class TMemoCount;
class TdxDNComboBox;
class TdxDNScrollBox;
class TFlatDateTimePicker;
class TFlatEdit;
class TFlatMemo;
class TFlatPanel;
class TOperateXML;
class TShape;
class TFormRecovery;
struct TRecoveryForm;
namespace Dialogs {
struct FileRequest;
}

// How often the recovery copy is written: this long after the last change, and at least
// this often while changes go on. The poll is how often the form is looked at.
struct TRecoveryTimes
{
    int QuietMs = 2000;
    int LongestMs = 10000;
    int PollMs = 250;
};

// The form as last stored: its values, the attachment files chosen for its rows, and the
// file they went to or came from (none at start-up).
struct TStoredForm
{
    TApplication Values;
    QStringList AttachFiles;
    QString FileName;
    QDateTime SavedAt; // the file's modification time
};

// The main window: the application entry sheet with its toolbar and title.
// Its methods are spread over several files by concern (frame, layout, codes,
// input rules, validation, attachments, saving, loading, resize).
class TfrmQuelt : public TBaseForm
{
    Q_OBJECT

public:
    explicit TfrmQuelt(QWidget* parent = nullptr);
    ~TfrmQuelt() override;

    // --- frame (MainFrame.cpp) ---
    void FormCreate() override;
    void FormClose(int& action) override;
    void InitForm();
    void btnCutClick();
    // The whole form as at start-up (texts, lists, date, one empty attachment row, the
    // template's document), counted as unchanged.
    void ClearForm();
    void tbnCloseClick();
    void tbnLoadClick();
    void tbnSaveClick();
    void tbnPrintClick(); // MainPrint.cpp
    // The print job's name: the application file's without ".xml", or for a new form the
    // name Save proposes. Printing to a file proposes that name with ".pdf" beside the
    // application file (a new form: in the folder Save proposes).
    QString PrintJobName() const;
    QString PrintFileProposal() const;
    // Whether the form differs from what was last stored: the form at start-up, after the
    // last Load or after the last successful Save. Closing asks to save a changed form.
    bool FormChanged() const;
    // The form as it stands becomes the stored one: at start-up (no file), after a Load or
    // a Save done (the file it came from or went to).
    void RememberStoredForm(const QString& fileName = QString());

    // The executable's folder, unless a test points it elsewhere. Ends with a separator.
    static QString ApplicationFolder();
    static void SetApplicationFolder(const QString& folder); // empty: the executable's
    // The template, the saved-file list and the folder the save dialog proposes. Every
    // flow asks these, never ApplicationFolder() itself, so where they live is one decision
    // (ProgramFiles.h): beside the executable when it is portable, otherwise the user's own
    // folders, which SavedListFile() and SaveFolderProposal() create when missing.
    static TProgramFiles ProgramFiles();
    static QString TemplateFile();
    // Every place the template is looked for, in order, for a message that it is missing.
    static QStringList TemplatePlaces();
    static QString SavedListFile();
    static QString SaveFolderProposal();

    // --- coded values (MainCodes.cpp) ---
    void FillSubCategories();
    // Every coded list as at start-up, the sub-categories those of the first category.
    void ResetCodedLists();
    void cbKtlb1Change();
    static QString MakeSubCategoryCode(int CategoryIndex, int SubIndex);
    // Whether the selected sub-category is one of the selected category's: its code lies
    // under the category's code and names the title the list shows. Otherwise tells the
    // user that nothing was saved and puts the focus on the sub-categories. A missing
    // selection passes (the save flow asks for it).
    bool CheckSubCategory();

    // --- coded values on the widgets (MainCodes.cpp) ---
    // The keys of the field table stored as codes (kinds Coded and Date).
    static bool IsCodedKey(const QString& key);
    // The stored text of a coded key, from its controls' selections, by the field's coding.
    // Throws EQueltError for a key the table lacks or one that is not coded.
    QString EncodeKey(const QString& key) const;
    // Puts a stored value into its controls. Throws EConvertError when the value does not
    // read; an index the list lacks leaves it with nothing selected. The category rebuilds
    // the sub-category list (cbKtlb1Change), so decode it before the sub-category.
    void DecodeKey(const QString& key, const QString& value);

    // --- input rules (MainInput.cpp) ---
    // Each returns false when the field's text is not an amount (the user has been told,
    // and the focus is back in the field).
    bool edtZtrExit(TFlatEdit* field);
    bool edtSqjfExit();
    // Before Save reads the form: the exit rule of the focused field, as if the user left
    // it, and CheckSubCategory. False: the save must stop; the user has been told why.
    bool PrepareSave();
    // Moves the focus as the program does: no exit rule runs for the field it leaves.
    void FocusByProgram(QWidget* control);

    // --- validation (MainValidate.cpp) ---
    bool CheckInput();

    // --- attachments (MainAttach.cpp) ---
    bool AddAttachRow(const QString& text);
    // Takes the row out of the form (its file on disk stays as it is): the rows below move
    // up; the only row left is emptied.
    void RemoveAttachRow(int row);
    // One empty row, as at start-up.
    void ResetAttachRows();
    void dxButton1Click();
    void btnLlClick(TdxButton* sender);
    // Puts a chosen file on a row, as browsing does once the file passed its checks: the
    // row's edit shows the name the save will copy it under, the row's path is the file's.
    void SetAttachFile(int row, const QString& path);
    // Copies into FSaveFolder; a copy that fails adds its reason to FFailedCopies.
    QString CopyAttachFile(const QString& path);

    // --- save and load (MainSave.cpp, MainLoad.cpp) ---
    void SaveInfo();
    void LoadInfo();
    // Opens an application file named outside the chooser (the command line, a file
    // manager) as Load opens one chosen there, without its closing message; the file joins
    // the saved-file list. A file that does not load is said and leaves the form as it was;
    // a form with unsaved changes is first offered to be saved, as when the window closes.
    void OpenFile(const QString& fileName);

    // --- the form's values (MainValues.cpp) ---
    // Every field as its control holds it, coded fields encoded as Save stores them, the
    // attach value as the attachment rows' texts joined by ";".
    TApplication FormValues() const;
    // Whether the paper form is a draft: no file holds exactly what the form holds. The file
    // last loaded or saved is named only while the form holds what it held then, and the
    // file on disk is still the one read or written (not replaced or removed since).
    bool IsDraft() const;
    // After a save that wrote the application file but not all of its attachments: no file
    // holds the form; what counts as unchanged stays as it was.
    void ForgetShownFile();

    // --- the window's title (MainTitle.cpp) ---
    // "<file name>[*] - Quelt" for a file, "Quelt" alone for a new form; the marker shows
    // while the form differs from the file, updated soon after each change.
    void ShowFileInTitle(const QString& fileName);
    void ScheduleModifiedMark();
    // --- recovery copy (MainRecovery.cpp) ---
    // Offers the copies that instances no longer running left in folder, one after another,
    // newest first, then keeps this window's own copy there while the form differs from
    // the stored one. Nothing is kept before this is called. The first copy recovered fills
    // this window; each further one opens in a new window, the program started with
    // "--recover COPY". Given handedCopy (this window was started so), that copy is
    // recovered without a question and no other is offered.
    void StartRecovery(const QString& folder, const TRecoveryTimes& times = {},
                       const QString& handedCopy = QString());
    // The program a new window is started from (the running one's file); none: a further
    // copy recovered is kept for the next start, and the user told.
    void SetNewWindowProgram(const QString& program) { FNewWindowProgram = program; }
    // The session ends: the copy written now (or removed, for a form not changed) and on
    // the disk before this returns.
    void WriteRecoveryCopyNow();
    // This window's copy; empty until the first write opened its folder.
    QString RecoveryCopyFile() const;
    // The form as a copy holds it, and back: the window filled exactly so.
    TRecoveryForm RecoveryForm() const;
    void RestoreRecoveryForm(const TRecoveryForm& form);
    // The one quiet note that no copy can be kept (hidden while copies are written).
    QLabel* lbRecoveryNote = nullptr;

    // --- resize (MainResize.cpp) ---
    void FormResize();
    // The opening place and outer size, 178, 237 and 1001 x 685, moved and shrunk as
    // little as needed to lie inside the available area of the screen it opens on.
    static QRect OpeningFrame();

    // --- the window's own scrolling (MainWindowScroll.cpp) ---
    // Shown while the client area is lower than Label30's bottom or narrower than
    // cellphone's right edge; the whole window content (toolbar, title, sheet and the two
    // controls on the window) then scrolls as one page.
    QScrollBar* HorzScrollBar = nullptr;
    QScrollBar* VertScrollBar = nullptr;

    // --- the state the window owns, to read ---
    // The field-record document: the template after start-up, later the application last
    // loaded; nullptr once the window has closed.
    const TOperateXML* Document() const { return FXML.get(); }
    const TAttachRows& AttachRows() const { return FAttachRows; }
    // The control of every field of the field table.
    const TFieldControls& FieldControls() const { return FFieldControls; }

    // --- frame controls ---
    QWidget* ToolBar1 = nullptr; // the toolbar: a strip holding the four commands
    QToolButton* btnCut = nullptr;
    QToolButton* tbnLoad = nullptr;
    QToolButton* tbnSave = nullptr;
    QToolButton* tbnPrint = nullptr;
    QToolButton* tbnClose = nullptr;
    TFlatPanel* panTitle = nullptr;
    QLabel* lbTitle = nullptr;

    // --- entry sheet containers ---
    TdxDNScrollBox* dxDNScrollBox1 = nullptr;
    TFlatPanel* panMain = nullptr;
    TFlatPanel* FlatPanel1 = nullptr;

    // frame lines and grid shapes
    TShape* Shape1 = nullptr;
    TShape* Shape2 = nullptr;
    TShape* Shape3 = nullptr;
    TShape* Shape4 = nullptr;
    TShape* Shape5 = nullptr;
    TShape* Shape6 = nullptr;
    TShape* Shape7 = nullptr;
    TShape* Shape8 = nullptr;
    TShape* Shape9 = nullptr;
    TShape* Shape10 = nullptr;
    TShape* Shape11 = nullptr;
    TShape* Shape12 = nullptr;
    TShape* Shape13 = nullptr;
    TShape* Shape14 = nullptr;
    TShape* Shape16 = nullptr;
    TShape* Shape18 = nullptr;
    TShape* Shape19 = nullptr;
    TShape* Shape20 = nullptr;
    TShape* spLeft = nullptr;
    TShape* spBrush = nullptr;
    TShape* spCilent = nullptr;
    TShape* spClient2 = nullptr;

    // input controls
    TdxDNComboBox* cbKtlb1 = nullptr;
    TdxDNComboBox* cbktlb2 = nullptr;
    TdxDNComboBox* cbktlb3 = nullptr;
    TdxDNComboBox* cbktlb4 = nullptr;
    TdxDNComboBox* cbKtlbAll = nullptr;
    TdxDNComboBox* cbItemLevel = nullptr;
    TdxDNComboBox* CityName = nullptr;
    TdxDNComboBox* CountryName = nullptr;
    TdxDNComboBox* schoolrecordcomb = nullptr;
    TFlatEdit* edtKtmc = nullptr;
    TFlatEdit* edtSbdw = nullptr;
    TFlatEdit* edtFdbr = nullptr;
    TFlatEdit* edtFddbrdh = nullptr;
    TFlatEdit* edtDwdz = nullptr;
    TFlatEdit* edtDwdzyb = nullptr;
    TFlatEdit* edtKtfzr = nullptr;
    TFlatEdit* edtZgbm = nullptr;
    TFlatEdit* edtZC = nullptr;
    TFlatEdit* edtZw = nullptr;
    TFlatEdit* edtZtr = nullptr;
    TFlatEdit* edtSqjf = nullptr;
    TFlatEdit* edtDh = nullptr;
    TFlatEdit* edtEmail = nullptr;
    TFlatEdit* edtAttach = nullptr;
    TFlatEdit* selfFina = nullptr;
    TFlatEdit* cellphone = nullptr; // lies on the window itself
    TFlatMemo* meXmyjnr = nullptr;
    TFlatMemo* meTjcg = nullptr;
    // The memos' counts of what they hold against their limits.
    TMemoCount* lbXmyjnrCount = nullptr;
    TMemoCount* lbTjcgCount = nullptr;
    TFlatDateTimePicker* dtpTbrq = nullptr;
    TdxButton* btnLl = nullptr;
    TdxButton* dxButton1 = nullptr;
    TdxButton* btnAttachDel = nullptr; // removes the first row; each added row has its own

    // captions
    QLabel* Label1 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* lbSbdw = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label9 = nullptr;
    QLabel* Label17 = nullptr;
    QLabel* lbzw = nullptr;
    QLabel* Label32 = nullptr;
    QLabel* Label15 = nullptr;
    QLabel* Label33 = nullptr;
    QLabel* Label13 = nullptr;
    QLabel* Label37 = nullptr;
    QLabel* Label14 = nullptr;
    QLabel* Label20 = nullptr;
    QLabel* lbdwdzyb = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* lbzgbm = nullptr;
    QLabel* lbfddbrdh = nullptr;
    QLabel* Label31 = nullptr;
    QLabel* lbEmail = nullptr;
    QLabel* Label11 = nullptr;
    QLabel* lbsqjf = nullptr;
    QLabel* Label19 = nullptr;
    QLabel* lbItemLevel = nullptr;
    QLabel* Label30 = nullptr; // on the window, always covered by the sheet

    // unit labels
    QLabel* Label25 = nullptr;
    QLabel* lbDw = nullptr;
    QLabel* Label34 = nullptr;

    // required markers
    QLabel* Label23 = nullptr;
    QLabel* Label24 = nullptr;
    QLabel* lbItemLevel1 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* lbFddbrdh1 = nullptr;
    QLabel* lbSbdw1 = nullptr;
    QLabel* Label40 = nullptr;
    QLabel* Label8 = nullptr;
    QLabel* lbZgbm1 = nullptr;
    QLabel* Label10 = nullptr;
    QLabel* lbDwdzyb1 = nullptr;
    QLabel* Label12 = nullptr;
    QLabel* Label28 = nullptr;
    QLabel* Label27 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* lbZw1 = nullptr;
    QLabel* Label16 = nullptr;
    QLabel* Label29 = nullptr;
    QLabel* Label22 = nullptr;
    QLabel* lbSqjf1 = nullptr;
    QLabel* Label35 = nullptr;
    QLabel* Label18 = nullptr;
    QLabel* Label21 = nullptr;
    QLabel* Label26 = nullptr;
    QLabel* Label36 = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;
    // --- layout on resize (MainResize.cpp): lays out once more when first shown, and
    // gives the window its opening outer size once the window manager's frame is known ---
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<TOperateXML> FXML;
    TAttachRows FAttachRows;
    TFieldControls FFieldControls;
    TStoredForm FStored;
    // The file the paper form may name and what it held; no file name: a draft.
    TStoredForm FShown;
    QString FSaveFolder;       // the running save's folder, ending with a separator
    QStringList FFailedCopies; // why each attachment the running save could not copy failed
    // Folder of the application last loaded: its files are read without following links.
    QString FLoadedFolder;
    // The file the form was loaded from or last written to; none at start-up or after Clear.
    // Saving to it again replaces it without a question.
    QString FOwnFile;
    // --- recovery copy (MainRecovery.cpp) ---
    std::unique_ptr<TFormRecovery> FRecovery;
    QString FRecoveredOwner; // the file a restored copy belonged to, which Save proposes
    QString FNewWindowProgram;
    // The stored form moved (start-up, Save, Load): a copy of the old one is no longer needed.
    void RecoveryBaselineMoved();
    void ProposeRecoveredOwner(Dialogs::FileRequest& request) const;
    void OfferLeftCopies(const QString& folder);
    void RecoverHandedCopy(const QString& folder, const QString& file);

    bool FModifiedMarkPending = false;
    // Every change of control's text, selection or date updates the modified marker.
    void WatchForChanges(QWidget* control);
    void WatchAllForChanges();

    bool FOpeningSizeApplied = false;
    int FLaidOutWidth = -1; // the outer width FormResize last placed the sheet for
    void ApplyOpeningFrame();
    // --- the window's own scrolling (MainWindowScroll.cpp) ---
    int FCellphoneLeft = 589; // cellphone's Left on the unscrolled window
    void BindWindowScrolling();
    // Places the frame, the sheet, the scroll bars and the two controls on the window for
    // the client size and the scroll positions.
    void LayoutWindow();
    // cellphone over its own row of the sheet, drawn only where the sheet is seen.
    void PlaceCellphone();
    void ScrollWindowInView(QWidget* control);
    // --- frame (MainFrame.cpp): the form as last stored, for FormChanged() ---
    bool CloseAllowed();
    // --- the memos' 展开 buttons (MainMemoEditors.cpp) ---
    void CreateMemoButtons();
    // --- frame (MainFrame.cpp) ---
    void CreateFrame();
    // --- layout (MainLayout.cpp): creates the sheet's containers and controls ---
    void CreateSheet();
    // --- coded values (MainCodes.cpp): fills the coded lists, binds the cascade ---
    void FillCodedLists();
    // --- input rules (MainInput.cpp): key filters and exit rules ---
    void BindInputRules();
    // --- attachments (MainAttach.cpp): binds the browse and add buttons ---
    void BindAttachRows();
    // The attach value of a loaded application into the rows: the first name in the first
    // row, each further one in a row of its own, each row's path the file of that name
    // beside the application file.
    void RestoreAttachRows(const QString& applicationFile, const QString& value);
    // Loads path into the form; chosenLine is its line of the list, empty for a file from
    // outside it (which then joins the list). False: not loaded, the user told why.
    bool LoadFile(const QString& path, const QByteArray& chosenLine);
};
