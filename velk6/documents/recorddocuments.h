#pragma once
// The commands on record documents: opening (exclusive, shared, new from the
// template, crash recovery) into numbered working copies, the open command,
// saving, save as, crash recovery, closing a document window and the File
// menu. One object per velk6, owned by the application with the slot table.
//
// A document is worked on in its working copy <n>.tmp in the program folder,
// with its header copy <n>.top beside it; the document file itself changes
// only when it is saved. Everything runs on the user-interface thread.
#include "velk6/documents/documentwindow.h"
#include "velk6/documents/headertext.h"
#include "velk6/program/documentcommands.h"

#include <QDateTime>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QMdiArea;
class QWidget;

namespace documents {

class DocTable;
class DocumentWindow;
class DocumentsHost;
struct DocSlot;
struct PasswordDialogEnv;

// Results of loadDocument.
enum LoadResult : int {
    NotOpened = 0,
    OpenedConvert = 6,   // an early-format document the user asked to convert
    Opened = 7,
};

// Window caption marks of the openings.
inline constexpr const char16_t* kMarkNew = u"  (新建)";
inline constexpr const char16_t* kMarkExclusive = u"  (独占)";
inline constexpr const char16_t* kMarkShared = u"  (共享)";

// A box whose Yes, No and Cancel buttons carry these captions (an empty one
// keeps the default); the result is the pressed button's identifier: "6"
// Yes, "7" No, "2" Cancel.
QString askYesNoCancel(QWidget* owner, const QString& text, const QString& title, int style, const QString& yes,
                       const QString& no, const QString& cancel = {});

class RecordDocuments : public velk6::DocumentCommands {
public:
    RecordDocuments(DocTable& docs, DocumentsHost& host);
    ~RecordDocuments() override;
    RecordDocuments(const RecordDocuments&) = delete;
    RecordDocuments& operator=(const RecordDocuments&) = delete;

    DocTable& docs() { return m_docs; }
    DocumentsHost& host() { return m_host; }

    // ---- opening --------------------------------------------------------------
    // loadDocument: path (for a new document the path it will be saved
    // under), the document's print task, shared use, new from the template,
    // and for crash recovery the working copy <n>.tmp of the crashed opening.
    int loadDocument(const QString& path, const QString& printTask, bool shared, bool isNew,
                     const QString& recoveryCopy = {});
    // openRecordFile: path ("" asks with the open-file dialog); mode 0 the
    // default share mode (option switch 30), 1 exclusive, 2 shared.
    void openRecordFile(const QString& path, int mode, const QString& recoveryCopy = {});
    // recoverBrokenDocs: mode 0 the summary before 全部关闭, any other mode
    // offers each broken opening. -1 when the user cancelled, else 0.
    int recoverBrokenDocs(int mode);
    // An open .rcdf file that reads as empty opens as a new document; true
    // when empty, false when not, nullopt when it cannot be read (refused).
    static std::optional<bool> emptyDocumentFile(const QString& path);
    // The conversion of an early-format document just opened in slot: its
    // batches are copied into a new document made from the template.
    void convertEarlyFormat(int slot);

    // ---- saving ---------------------------------------------------------------
    void saveRequest(const QString& targetPath = {});
    // true only when a full save wrote the document file.
    bool saveDocument(bool saveAs, bool headerOnly) override;
    // path "" asks with the save-file dialog; mode 0 the File menu, 1-3 the
    // Excel analysis commands, 10 ask again with the Excel type first.
    void saveDocumentAs(const QString& path, int mode) override;
    // guardPendingEdit: asked by a command that requeries, rewrites or prints
    // the table while a typed value may still be uncommitted ("..." in the
    // active document's status). 0 go on, -1 abandon the command.
    int guardPendingEdit(const QString& operationName) override;
    // markEdited: the current record is being edited: "..." in panel 4 and
    // the document's status, the document modified, no range frame, the
    // command states brought up to date.
    void markEdited() override;

    // ---- document windows -------------------------------------------------------
    // The window as its own class (covariant with the commands' window).
    DocumentWindow* window(int slot) const override;
    // The window's first and later activations (Form_Activate).
    void activateWindow(int slot);
    // The closing sequence of a document window (Form_QueryUnload): true when
    // the window may close; the document is then closed and its slot free.
    bool closeDocument(int slot);
    // Closes the slot's window as the user would (全部关闭, shutdown): true when
    // it closed, false when its document refused.
    bool closeWindow(int slot);
    // Makes the windows of the document commands; the plain document window
    // unless the grid window takes over.
    using WindowFactory = std::function<DocumentWindow*(RecordDocuments&, int slot)>;
    void setWindowFactory(WindowFactory factory);

    // ---- File menu ----------------------------------------------------------------
    void File_新建new_Click();
    void File_打开_Click();
    void File_保存_Click();
    void File_另存为_Click();
    void File_加密码_Click();
    void File_断档恢复_Click();
    void File_全部关闭_Click();
    // The File menu items whose commands stand here, by control name.
    static QStringList builtFileCommands();
    // The items that stay disabled until their subsystems stand.
    static QStringList pendingFileCommands();
    // The handler of a File menu item by its control name; empty when none.
    std::function<void()> fileCommand(const QString& controlName);

    // ---- helpers shared by the commands ----------------------------------------------
    // The modification time of a file as "yyyy-mm-dd hh:nn:ss"; "" when missing.
    static QString fileTimeText(const QString& path);
    // The number n of a working copy ".../<n>.tmp"; 0 when it has none.
    static int workNumber(const QString& workPath);
    static QString workCopyPath(int n);
    static QString headerCopyPath(int n);
    // Now as "yyyy-mm-dd hh:nn:ss".
    static QString nowText();
    // The bytes free for this user in the folder's file system; -1 unknown.
    static qint64 freeSpace(const QString& folder);
    // The password dialogs' environment for the current slot, or for slot k.
    PasswordDialogEnv passwordEnv();
    PasswordDialogEnv passwordEnv(int k);

private:
    friend class DocumentWindow;
    struct Opening;
    int stopOpening(Opening& o);
    DocumentWindow* makeWindow(int slot);
    void bringToFront(DocumentWindow* w);
    void tileHorizontally();
    bool checkOtherSaver(const QString& name, QWidget* owner, const QString& path, const QString& fileTime);
    // The commands on one slot: every step works on that slot, whatever
    // document becomes the current one while a box is up.
    bool saveSlot(int k, bool saveAs, bool headerOnly);
    void saveRequestFor(int k, const QString& targetPath);
    void saveSlotAs(int k, const QString& path, int mode);
    int guardPendingEditOf(int k, const QString& operationName);
    DocumentSettings ownSettings(int k, bool layout);
    void routeRecordDocument(int k, const QString& path);
    void routeTemplate(int k, const QString& path);
    void generalSaveAsError(int k, const QString& description);
    bool brokenOpening(const QStringList& fields, QString* docPath, QString* workPath, QDateTime* workTime,
                       bool* inUse) const;
    void removeUserLockLines(const QString& lockPath);
    bool clearUnwrittenOpening(const QStringList& fields);
    void removeUnwrittenCopy(const QString& workPath);
    static bool neverSavedNewDocument(const QString& docPath);
    QWidget* owner(int slot) const;

    DocTable& m_docs;
    DocumentsHost& m_host;
    WindowFactory m_factory;
    QList<QMdiArea*> m_connectedAreas;
    // The child window the area last made active: the main window coming
    // back to the front (after a box, or from another program) makes the
    // same child active again, which is no activation of a document.
    QPointer<QMdiSubWindow> m_activatedSub;
    QList<QMetaObject::Connection> m_connections;
};

// The quick check of a document just opened runs on a thread of its own:
// returns once every check begun so far is done.
void waitForDamageChecks();
// The program's end: checks waiting for their window's paint are dropped,
// those under way stopped, and their ends waited for.
void stopDamageChecks();

} // namespace documents
