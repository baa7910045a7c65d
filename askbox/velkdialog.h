#pragma once
// The common-dialog class of the library askbox, as its callers see it.
//
// Callers create objects through the object factory by "askbox.velkDialog"
// and bind late: properties are read and set by name, without regard to
// letter case ("hwnd" is Hwnd), methods are called directly:
//
//   auto created = winui::createObject<askbox::_velkDialog>(askbox::kProgId);
//   created.object->set(QStringLiteral("hwnd"), qint32(window->winId()));
//   if (created.object->ShowColor(QString()))
//       back = created.object->get(QStringLiteral("Color")).toInt();
//
// The object keeps 31 properties. Nothing is set when it is made: texts are
// unset (a null QString, which is not the empty text), numbers 0, Booleans
// false. Every method returns true only when the user confirmed its dialog,
// and a method that returns false writes no property. Texts go to the
// dialogs as the system's code page (GBK) has them, so the sizes in bytes
// that the dialogs know are counted in GBK bytes.
#include <QList>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <memory>
#include <optional>

class QObject;

namespace askbox {

inline constexpr char kProgId[] = "askbox.velkDialog";

// FileFlags: the flag constants of the file and print dialogs, the type of
// the Flags property; members combine with a bitwise or.
enum FileFlags : int32_t {
    OFN_ALLOWMULTISELECT = 0x200, OFN_CREATEPROMPT = 0x2000, OFN_ENABLEHOOK = 0x20, OFN_ENABLETEMPLATE = 0x40,
    OFN_ENABLETEMPLATEHANDLE = 0x80, OFN_EXPLORER = 0x80000, OFN_EXTENSIONDIFFERENT = 0x400,
    OFN_FILEMUSTEXIST = 0x1000, OFN_HIDEREADONLY = 0x4, OFN_LONGNAMES = 0x200000, OFN_NOCHANGEDIR = 0x8,
    OFN_NODEREFERENCELINKS = 0x100000, OFN_NOLONGNAMES = 0x40000, OFN_NONETWORKBUTTON = 0x20000,
    OFN_NOREADONLYRETURN = 0x8000, OFN_NOTESTFILECREATE = 0x10000, OFN_NOVALIDATE = 0x100,
    OFN_OVERWRITEPROMPT = 0x2, OFN_PATHMUSTEXIST = 0x800, OFN_READONLY = 0x1, OFN_SHAREAWARE = 0x4000,
    OFN_SHAREFALLTHROUGH = 0x2, OFN_SHARENOWARN = 0x1, OFN_SHAREWARN = 0x0, OFN_SHOWHELP = 0x10,
    PD_ALLPAGES = 0x0, PD_COLLATE = 0x10, PD_DISABLEPRINTTOFILE = 0x80000, PD_ENABLEPRINTHOOK = 0x1000,
    PD_ENABLEPRINTTEMPLATE = 0x4000, PD_ENABLEPRINTTEMPLATEHANDLE = 0x10000, PD_ENABLESETUPHOOK = 0x2000,
    PD_ENABLESETUPTEMPLATE = 0x8000, PD_ENABLESETUPTEMPLATEHANDLE = 0x20000, PD_HIDEPRINTTOFILE = 0x100000,
    PD_NONETWORKBUTTON = 0x200000, PD_NOPAGENUMS = 0x8, PD_NOSELECTION = 0x4, PD_NOWARNING = 0x80,
    PD_PAGENUMS = 0x2, PD_PRINTSETUP = 0x40, PD_PRINTTOFILE = 0x20, PD_RETURNDC = 0x100,
    PD_RETURNDEFAULT = 0x400, PD_RETURNIC = 0x200, PD_SELECTION = 0x1, PD_SHOWHELP = 0x800,
    PD_USEDEVMODECOPIES = 0x40000, PD_USEDEVMODECOPIESANDCOLLATE = 0x40000,
};

// What a dialog is asked with and answers. The runner shows the dialog (Qt's
// own, or askbox's) and is the seam that tests script.
struct FileRequest {
    bool save = false;
    int32_t owner = 0;
    QByteArray filter;          // NUL-separated pairs, as stored; null: no list
    bool hasFilter = false;
    QString title;              // null: the dialog's own title
    QString initDir;
    int32_t flags = 0;
};
struct PrintRequest {
    int32_t owner = 0, flags = 0;
    int16_t copies = 0, fromPage = 0, toPage = 0, minPage = 0, maxPage = 0;
};
struct PrintAnswer {
    int16_t copies = 0, fromPage = 0, toPage = 0, minPage = 0, maxPage = 0;
};
struct FontRequest {
    int32_t owner = 0;
    int height = 0, width = 0;  // cell height: FontSize x 1.3, halves to even
    int weight = 0;             // 700 bold, else 0
    bool italic = false, underline = false, strikeOut = false;
    QByteArray faceName;        // GBK, at most 31 bytes
    uint32_t colour = 0;        // 0x00BBGGRR
    int sizeMin = 1, sizeMax = 72;
};
struct FontAnswer {
    QByteArray faceName;        // GBK
    uint32_t colour = 0;
    int pointSizeTenths = 120;
    int charSet = 1;
    int weight = 400;
    int italic = 0, underline = 0, strikeOut = 0;   // 1 = set
};
struct PageSetupAnswer {
    int32_t paperWidth = 0, paperHeight = 0;
    int32_t marginLeft = 0, marginTop = 0, marginRight = 0, marginBottom = 0;
};

class DialogRunner {
public:
    virtual ~DialogRunner() = default;
    // The chosen path and its title (file name); the object puts them into
    // the dialog's 256-byte buffers.
    virtual std::optional<std::pair<QString, QString>> file(const FileRequest& request) = 0;
    virtual std::optional<PrintAnswer> print(const PrintRequest& request) = 0;
    // custColours: 16 colours; the dialog may change them.
    virtual std::optional<uint32_t> colour(int32_t owner, QList<uint32_t>& custColours) = 0;
    virtual std::optional<FontAnswer> font(const FontRequest& request) = 0;
    // The modeless find (replace = false) or replace dialog; true when it stands.
    virtual bool findReplace(int32_t owner, bool replace, const QString& find, const QString& replaceWith) = 0;
    virtual std::optional<PageSetupAnswer> pageSetup(int32_t owner) = 0;
    // The chosen folder's path (empty when the item has no file-system path).
    virtual std::optional<QString> folder(int32_t owner, const QString& prompt) = 0;
};

// The automation error of ShowPrint: a number outside signed 16 bits.
struct OverflowError {
    int number = 6;
    QString description = QStringLiteral("溢出");
};

class _velkDialog {
public:
    static constexpr const char* interfaceId = "askbox._velkDialog/1";
    virtual ~_velkDialog() = default;

    // Properties by name (letter case ignored). get of an unknown name gives
    // an invalid QVariant; set of an unknown name returns false.
    virtual QVariant get(const QString& name) const = 0;
    virtual bool set(const QString& name, const QVariant& value) = 0;
    // The 31 names in slot order.
    virtual QStringList propertyNames() const = 0;

    virtual bool ShowOpen() = 0;
    virtual bool ShowSave() = 0;
    virtual bool ShowPrint() = 0;                 // throws OverflowError
    virtual bool ShowColor(const QString& strCustColor) = 0;
    // obj: any object with the properties FontSize, FontBold, FontUnderline,
    // FontStrikethru, FontItalic, FontName and ForeColor; nothing is written to it.
    virtual bool ShowFont(QObject* obj) = 0;
    virtual bool ShowFind() = 0;
    virtual bool ShowReplace(const QString& strFind, const QString& strReplace) = 0;
    virtual bool ShowPageSetup() = 0;
    virtual bool BrowseForFolder(int32_t& hwndOwner, QString& sPrompt) = 0;

    // The dialogs go through this runner (the Qt dialogs when none is set).
    virtual void setRunner(std::shared_ptr<DialogRunner> runner) = 0;
};

} // namespace askbox
