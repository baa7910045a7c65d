// askbox.velkDialog: its properties, the numbers it hands to and takes from
// the dialogs, "False writes nothing", and the library in the program folder.
#include "tests/common/menuinput.h"
#include "askbox/velkdialogimpl.h"
#include "planbay/form1.h"
#include "planbay/program.h"

#include "common/msgbox.h"
#include "platform/text/gbk.h"
#include "platform/winui/objectfactory.h"
#include "platform/winui/programfolder.h"

#include <QApplication>
#include <QFile>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace askbox;

namespace {

// Makes the one QApplication on first need and leaves it for all later tests. argc and argv are
// static because QApplication refers to them for as long as it lives.
void ensureApp()
{
    if (!qApp) {
        static int argc = 1;
        static char name[] = "askbox_test";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
}

// Answers each dialog from what the test put here; records the requests.
struct Script : DialogRunner {
    // An answer left unset stands for a cancelled dialog. An answer is not used up by a call, so
    // it serves each later one until the test changes it.
    std::optional<std::pair<QString, QString>> fileAnswer;
    std::optional<PrintAnswer> printAnswer;
    std::optional<uint32_t> colourAnswer;
    std::optional<FontAnswer> fontAnswer;
    std::optional<QString> folderAnswer;
    QList<FileRequest> files;
    QList<FontRequest> fonts;
    QStringList finds;
    int prints = 0;

    std::optional<std::pair<QString, QString>> file(const FileRequest& r) override
    {
        // The request is recorded before the answer is given, so a test can read what the dialog
        // was asked even when it was cancelled.
        files << r;
        return fileAnswer;
    }
    std::optional<PrintAnswer> print(const PrintRequest&) override
    {
        ++prints;
        return printAnswer;
    }
    // The list of custom colours is left as it came; only the chosen colour is scripted.
    std::optional<uint32_t> colour(int32_t, QList<uint32_t>&) override { return colourAnswer; }
    std::optional<FontAnswer> font(const FontRequest& r) override
    {
        fonts << r;
        return fontAnswer;
    }
    bool findReplace(int32_t, bool, const QString& find, const QString&) override
    {
        finds << find;
        return true;
    }
    std::optional<PageSetupAnswer> pageSetup(int32_t) override { return std::nullopt; }
    std::optional<QString> folder(int32_t, const QString&) override { return folderAnswer; }
};

// Gives each test a new object and a new Script. The test and the object share the Script, so
// answers can be changed between two calls and the requests read afterwards.
class AskboxDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureApp();
        script = std::make_shared<Script>();
        object.setRunner(script);
    }
    VelkDialog object;
    std::shared_ptr<Script> script;
};

// A label-like object with only some of the font properties.
class Partial : public QObject {
    Q_OBJECT
    Q_PROPERTY(double FontSize READ size)
    Q_PROPERTY(QString FontName READ name)
public:
    double size() const { return m_size; }
    QString name() const { return m_name; }
    double m_size = 9;
    QString m_name = QStringLiteral("宋体");
};

} // namespace

TEST_F(AskboxDialog, PropertiesStartUnsetAndFilterIsStoredWithNuls)
{
    EXPECT_EQ(object.propertyNames().size(), 31);
    EXPECT_TRUE(object.get(QStringLiteral("FileName")).toString().isNull());
    // Property names are found whatever their case: this is the "Copies" that other tests set, as
    // "filter" below is "Filter".
    EXPECT_EQ(object.get(QStringLiteral("copies")).toInt(), 0);
    EXPECT_FALSE(object.get(QStringLiteral("Italic")).toBool());
    EXPECT_FALSE(object.get(QStringLiteral("NoSuch")).isValid());
    object.set(QStringLiteral("Filter"), QStringLiteral("文本|*.txt|全部|*.*"));
    // Each bar becomes a NUL and one more closes the list, so three bars give four NULs.
    EXPECT_EQ(object.get(QStringLiteral("filter")).toString(),
              QStringLiteral("文本") + QChar(0) + QStringLiteral("*.txt") + QChar(0) + QStringLiteral("全部") + QChar(0)
                  + QStringLiteral("*.*") + QChar(0));
    // Unset: no list; empty: a list that ends at once.
    script->fileAnswer.reset();
    VelkDialog fresh;
    fresh.setRunner(script);
    fresh.ShowOpen();
    EXPECT_FALSE(script->files.last().hasFilter);
    // QString("") is empty but not null, while a property never set reads as a null string. The
    // object has to keep the two apart.
    fresh.set(QStringLiteral("Filter"), QString(""));
    fresh.set(QStringLiteral("DialogTitle"), QString(""));
    fresh.ShowOpen();
    EXPECT_TRUE(script->files.last().hasFilter);
    // No bars leave only the closing NUL, one byte in all.
    EXPECT_EQ(script->files.last().filter, QByteArray(1, '\0'));
    EXPECT_FALSE(script->files.last().title.isNull()) << "an empty title is not an unset one";
}

TEST_F(AskboxDialog, FileNameIsTheWholeBufferAndCancelWritesNothing)
{
    object.set(QStringLiteral("Flags"), OFN_FILEMUSTEXIST | OFN_HIDEREADONLY);
    script->fileAnswer = std::make_pair(QStringLiteral("/d/报表.xls"), QStringLiteral("报表.xls"));
    ASSERT_TRUE(object.ShowOpen());
    // OFN_FILEMUSTEXIST is 0x1000 and OFN_HIDEREADONLY is 0x4; the flags reach the dialog
    // unchanged.
    EXPECT_EQ(script->files.last().flags, 0x1004);
    const QByteArray buffer = text::toGbk(object.get(QStringLiteral("FileName")).toString());
    // The length is counted in GBK bytes, not characters. The path here takes 11 of them (two
    // Chinese characters of two bytes and seven single ones), a NUL follows it, and the buffer
    // ends in a blank and a last NUL.
    EXPECT_EQ(buffer.size(), 256);
    EXPECT_TRUE(buffer.startsWith(text::toGbk(QStringLiteral("/d/报表.xls")) + '\0'));
    EXPECT_EQ(buffer.right(2), QByteArray(" \0", 2));
    // A path longer than 255 GBK bytes fails; cancel keeps the old values.
    script->fileAnswer = std::make_pair(QStringLiteral("/") + QString(128, u'长'), QStringLiteral("x"));
    // One slash and 128 characters of two bytes make 257 bytes. The dialog did answer, yet the
    // call fails; the comparison at the end of the test shows that neither this failure nor the
    // cancel changed the stored name.
    EXPECT_FALSE(object.ShowSave());
    script->fileAnswer.reset();
    EXPECT_FALSE(object.ShowOpen());
    EXPECT_EQ(text::toGbk(object.get(QStringLiteral("FileName")).toString()), buffer);
}

TEST_F(AskboxDialog, FontNumbersRoundHalvesToEven)
{
    planbay::AppearanceLabel label(QStringLiteral("罐"));
    const struct {
        double labelSize;
        int height;
    } in[] = {{9, 12}, {10.5, 14}, {5, 6}};
    for (const auto& c : in) {
        planbay::TableAppearance a;
        a.size = c.labelSize;
        a.bold = true;
        a.fore = 0x0000FF;
        a.name = QStringLiteral("一二三四五六七八九十一二三四五六七八九十");
        label.setAppearance(a);
        script->fontAnswer.reset();
        // With no answer set the call counts as cancelled, but the request it made is still
        // recorded and is checked below.
        EXPECT_FALSE(object.ShowFont(&label));
        EXPECT_EQ(script->fonts.last().height, c.height) << c.labelSize;
        EXPECT_EQ(script->fonts.last().width, c.height);
        EXPECT_EQ(script->fonts.last().weight, 700);
        EXPECT_EQ(script->fonts.last().colour, 0x0000FFu);
        // The 20 characters are 40 bytes in GBK and are cut to 31, which is 15 whole characters
        // and the first byte of the next.
        EXPECT_EQ(script->fonts.last().faceName.size(), 31);
    }
    EXPECT_TRUE(object.get(QStringLiteral("FontName")).toString().isNull()) << "cancel wrote nothing";
    const struct {
        int tenths, weight;
        int size;
        bool blob;
    } out[] = {{105, 600, 10, false}, {115, 700, 12, true}, {90, 900, 9, true}};
    for (const auto& c : out) {
        FontAnswer a;
        a.faceName = text::toGbk(QStringLiteral("黑体"));
        a.pointSizeTenths = c.tenths;
        a.weight = c.weight;
        a.italic = 1;
        script->fontAnswer = a;
        ASSERT_TRUE(object.ShowFont(&label));
        // Tenths of a point become whole points, a half going to the even neighbour: 105 is 10.5
        // and gives 10, 115 is 11.5 and gives 12.
        EXPECT_EQ(object.get(QStringLiteral("FontSize")).toInt(), c.size) << c.tenths;
        // A weight of 600 does not count as bold, 700 and 900 do.
        EXPECT_EQ(object.get(QStringLiteral("FontBlob")).toBool(), c.blob) << c.weight;
        EXPECT_TRUE(object.get(QStringLiteral("Italic")).toBool());
        EXPECT_EQ(object.get(QStringLiteral("FontName")).toString(), QStringLiteral("黑体"));
    }
    // Without ForeColor the dialog still opens, on black.
    Partial partial;
    script->fontAnswer.reset();
    object.ShowFont(&partial);
    EXPECT_EQ(script->fonts.last().colour, 0u);
    // Partial has no property for bold either, and the weight then goes out as 0 rather than a
    // normal font's 400.
    EXPECT_EQ(script->fonts.last().weight, 0);
}

TEST_F(AskboxDialog, PrintNarrowsTo16BitsAndKeepsFlags)
{
    object.set(QStringLiteral("Copies"), 40000);
    // 40000 is above 32767, the largest signed 16-bit number. The narrowing comes before the
    // dialog is called, so no print request is made, and the property keeps its wide value.
    EXPECT_THROW(object.ShowPrint(), OverflowError);
    EXPECT_EQ(script->prints, 0);
    EXPECT_EQ(object.get(QStringLiteral("Copies")).toInt(), 40000);
    object.set(QStringLiteral("Copies"), 2);
    object.set(QStringLiteral("Flags"), 0x100000);
    script->printAnswer = PrintAnswer{3, 1, 5, 1, 9};
    ASSERT_TRUE(object.ShowPrint());
    // The answer's first number comes back as Copies and its third as ToPage, while Flags keeps
    // what the test set.
    EXPECT_EQ(object.get(QStringLiteral("Copies")).toInt(), 3);
    EXPECT_EQ(object.get(QStringLiteral("ToPage")).toInt(), 5);
    EXPECT_EQ(object.get(QStringLiteral("Flags")).toInt(), 0x100000);
}

TEST_F(AskboxDialog, ColourFindAndFolder)
{
    script->colourAnswer.reset();
    EXPECT_FALSE(object.ShowColor(QString()));
    // A cancelled colour dialog leaves the custom colours unset; an accepted one writes them, even
    // though the runner changed none.
    EXPECT_TRUE(object.get(QStringLiteral("CustColor")).toString().isNull());
    script->colourAnswer = 0x00FF00u;
    ASSERT_TRUE(object.ShowColor(QString()));
    EXPECT_EQ(object.get(QStringLiteral("Color")).toInt(), 0x00FF00);
    EXPECT_EQ(object.get(QStringLiteral("CustColor")).toString().size(), 64);
    EXPECT_TRUE(object.ShowFind());
    // Nothing gave ShowFind a text to look for, so this one is the object's own.
    EXPECT_EQ(script->finds.last(), QStringLiteral("ASD"));
    int32_t owner = 0;
    QString prompt = QStringLiteral("选择文件夹");
    object.set(QStringLiteral("SPath"), QStringLiteral("/old"));
    script->folderAnswer.reset();
    EXPECT_FALSE(object.BrowseForFolder(owner, prompt));
    EXPECT_EQ(object.get(QStringLiteral("SPath")).toString(), QStringLiteral("/old"));
    script->folderAnswer = QString("");
    // An empty folder that was answered is not a cancel: it succeeds and replaces "/old". Only a
    // missing answer keeps the old path.
    EXPECT_TRUE(object.BrowseForFolder(owner, prompt));
    EXPECT_TRUE(object.get(QStringLiteral("SPath")).toString().isEmpty());
}

TEST(AskboxLibrary, PlanbayChoosesTheFontOfTheTableOnShow)
{
    ensureApp();
    QTemporaryDir dir;
    // The library is looked for in the program folder, so this points to the build's folder before
    // the object is created.
    winui::setProgramFolder(QStringLiteral(VELK_PROGRAM_DIR_BUILD));
    auto created = winui::createObject<_velkDialog>(QString::fromLatin1(kProgId));
    ASSERT_TRUE(created) << created.message.toStdString();

    // planbay's dialog with the library: the font goes to the label on show.
    common::scriptAnswers({});
    planbay::PlanbayState state;
    // The index counts from 0, so the mark is the block's 42nd character; with the comma the block
    // is 190 long.
    QString block(189, u'0');
    block[41] = u'1';   // a document is open
    block += u',';
    auto form = planbay::startOptions(state, block);
    // The form has been started by now, while the program folder still was the one with the
    // library. From here on the folder is an empty temporary one.
    winui::setProgramFolder(dir.path());
    form->sendReply = [](const QString&) {};
    ASSERT_TRUE(form->commonDialog());
    auto script = std::make_shared<Script>();
    FontAnswer a;
    a.faceName = text::toGbk(QStringLiteral("黑体"));
    a.pointSizeTenths = 140;
    a.weight = 700;
    a.colour = 0xFF;
    script->fontAnswer = a;
    script->colourAnswer = 0xFF0000u;
    // The form made its own dialog object, so the runner is replaced before the first click;
    // otherwise the buttons would open real dialogs and wait.
    form->commonDialog()->setRunner(script);
    form->SSTab2->setCurrentIndex(2);
    const QString before1 = planbay::appearanceText(form->Label1[1]->appearance());
    EXPECT_EQ(uitest::clicked(form->Command1[3]), QString());
    EXPECT_EQ(uitest::clicked(form->Command1[4]), QString());
    // 255 is the font answer's colour 0xFF and 16711680 the colour answer's 0xFF0000; 140 tenths
    // give 14, and the weight of 700 gives the True.
    EXPECT_EQ(planbay::appearanceText(form->Label1[2]->appearance()),
              QStringLiteral("255//16711680//14//黑体//True//False//False//False"));
    // The neighbouring label must keep its look: the choice goes to one label alone.
    EXPECT_EQ(planbay::appearanceText(form->Label1[1]->appearance()), before1);
    EXPECT_TRUE(common::shownBoxes().isEmpty());
    common::clearScript();
    // The script and the program folder are shared by the whole process, so both are reset for the
    // tests that follow.
    winui::setProgramFolder(QString());
}

TEST(AskboxLibrary, PicturesOfTheOwnDialogs)
{
    ensureApp();
    // Without this variable no picture is saved, but the dialogs are still opened and their titles
    // checked.
    const QString out = qEnvironmentVariable("VELK_GRAB_DIR");
    auto runner = qtDialogRunner();
    QStringList shown;
    // Each modal dialog is pictured and cancelled as soon as it stands.
    const auto grabNext = [&](const QString& name) {
        // The call that opens the dialog blocks, so the timer is set before it and fires inside
        // the dialog's own event loop. name is captured by value because grabNext has returned by
        // then.
        QTimer::singleShot(0, [&, name] {
            QWidget* w = QApplication::activeModalWidget();
            ASSERT_TRUE(w);
            shown << w->windowTitle();
            if (!out.isEmpty())
                w->grab().save(out + QStringLiteral("/askbox_%1.png").arg(name));
            // Rejecting ends the dialog's loop and lets the blocked call return without an answer.
            static_cast<QDialog*>(w)->reject();
        });
    };
    FontRequest r;
    r.height = r.width = 12;
    r.faceName = text::toGbk(QStringLiteral("宋体"));
    grabNext(QStringLiteral("font"));
    EXPECT_FALSE(runner->font(r));
    EXPECT_EQ(shown, QStringList{QStringLiteral("字体")});
    // This call returns while its window is still open, so no timer is needed; the window is found
    // by its title among the top-level widgets and closed there.
    EXPECT_TRUE(runner->findReplace(0, true, QStringLiteral("ASD"), QStringLiteral("X")));
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == QStringLiteral("替换")) {
            if (!out.isEmpty())
                w->grab().save(out + QStringLiteral("/askbox_replace.png"));
            w->close();
        }
}

#include "velkdialog_test.moc"
