// The options dialog: loading from the block, 确定 with its files and reply,
// 取消, the checks of the boxes, the password buttons, and pictures of the
// pages for people to look at.
#include "tests/common/menuinput.h"
#include "planbay/form1.h"
#include "planbay/form5.h"
#include "planbay/passworddialogs.h"
#include "planbay/program.h"
#include "tests/common/modalwatch.h"

#include "common/fopenuse.h"
#include "common/msgbox.h"
#include "platform/db/connection.h"
#include "common/optionsfile.h"
#include "platform/winui/programfolder.h"
#include "platform/winui/twips.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace planbay;

namespace {

// Creates the application once for the whole process and never deletes it. Its arguments are
// static because QApplication keeps references to them.
void ensureApp()
{
    if (!qApp) {
        static int argc = 1;
        static char name[] = "planbay_test";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
}

// Runs the dialog the way its caller does: a block of text goes in through startOptions, the test
// acts on the widgets, and the answer arrives through sendReply in replies. The program folder is
// a temporary one, so Options.dat, d0.dll and fopen.use start out absent, and message boxes are
// recorded instead of waiting.
class PlanbayDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureApp();
        ASSERT_TRUE(dir.isValid());
        winui::setProgramFolder(dir.path());
        common::scriptAnswers({});
    }
    void TearDown() override
    {
        common::clearScript();
        winui::setProgramFolder(QString());
    }
    // A block with the given texts set (index -> text) and row 0 of scheme 0
    // as documentOpen.
    static QString block(const QMap<int, QString>& texts, bool documentOpen = true, const QString& tail = {})
    {
        // The block is 189 flag digits, a comma, then 45 texts that each end in a comma, then the
        // tail with the document's path and a letter. Flag 41 is row 0 of scheme 0. As the digits
        // come first, a test can set flag n by writing to character n of the result.
        QString digits(189, u'0');
        digits[41] = documentOpen ? u'1' : u'0';
        QString b = digits + u',';
        for (int i = 0; i < 45; ++i)
            b += texts.value(i) + u',';
        return b + tail;
    }
    std::unique_ptr<Form1> open(const QString& blockText)
    {
        auto form = startOptions(state, blockText);
        // The callback captures the fixture, so a form must not outlive it; the tests hold their
        // forms in locals, which go first.
        form->sendReply = [this](const QString& r) { replies << r; };
        return form;
    }
    QString path(const char* name) const { return dir.path() + u'/' + QLatin1String(name); }

    QTemporaryDir dir;
    PlanbayState state;
    QStringList replies;
};

// Typing over a box as the user does, one character at a time (any
// character); the box's page is brought up first with a click on its tab
// (the other pages are disabled).
void type(QWidget* box, const QString& text)
{
    // The helpers in uitest return an empty string on success and the reason otherwise, so
    // comparing with an empty string prints the reason when a step fails. The wrappers below work
    // the same way.
    EXPECT_EQ(uitest::typedOver(box, text), QString());
}

void fill(QWidget* box, const QString& text) { EXPECT_EQ(uitest::filledIn(box, text), QString()); }
void tick(QAbstractButton* box, bool on) { EXPECT_EQ(uitest::ticked(box, on), QString()); }
// Entries count from 0, so entry 2 is the third in the list.
void choose(QComboBox* box, int entry) { EXPECT_EQ(uitest::chosen(box, entry), QString()); }

// A page of a tab control clicked on its tab bar.
void page(QTabWidget* tabs, int i)
{
    // The click has to reach a visible tab bar in an active window; events are then processed so
    // that the new page is up when this returns.
    uitest::detail::showActive(*tabs->window());
    ASSERT_TRUE(tabs->isVisible());
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(i).center());
    QApplication::processEvents();
}

// The pointer moved onto a spot of the widget itself, beside its children
// (its page brought up first with a click on its tab).
void pointTo(QWidget* w)
{
    uitest::detail::bringForward(w);
    // Tries points three pixels apart until one has no child widget under it, because a move over
    // a child would go to the child and not to w. When children cover all the points tried, the
    // test fails instead of pointing at the wrong widget.
    for (int y = 1; y < w->height(); y += 3)
        for (int x = 1; x < w->width(); x += 3)
            if (!w->childAt(x, y)) {
                QTest::mouseMove(w, QPoint(x, y));
                return;
            }
    ADD_FAILURE() << w->objectName().toStdString() << ": no free spot";
}

} // namespace

TEST_F(PlanbayDialog, LoadsThePagesFromTheBlock)
{
    auto f = open(block({{0, QStringLiteral("张三")}, {1, QStringLiteral("夏季")}, {4, QStringLiteral("重复打开")},
                         {15, QStringLiteral("abcd0003")}, {16, QStringLiteral("25")}, {17, QStringLiteral("12_5899")},
                         {18, QStringLiteral("0")}, {27, QStringLiteral("100001")}},
                        true, QStringLiteral("/d/a.rcdf, ")));
    EXPECT_TRUE(f->windowTitle().startsWith(QStringLiteral("选项卡 V")));
    EXPECT_EQ(f->Text3->text(), QStringLiteral("张三"));
    EXPECT_EQ(f->Text1->text(), QStringLiteral("重复打开"));
    // Text 15 holds two numbers of four characters: abcd is no number, so the first box keeps 15,
    // and 0003 is shown as 3.
    EXPECT_EQ(f->Text5->text(), QStringLiteral("15")) << "letters keep the designer text";
    EXPECT_EQ(f->Text6->text(), QStringLiteral("3"));
    // Text 16 holds the two list positions side by side: in 25, the 2 selects 罐 in the first list
    // and the 5 selects 罐+管线 in the second.
    EXPECT_EQ(f->Combo1[0]->currentText(), QStringLiteral("罐"));
    EXPECT_EQ(f->Combo1[1]->currentText(), QStringLiteral("罐+管线"));
    // 12_5899 reads as ticked, second option, then the text 5899. The plain 0 in text 18 leaves
    // the second group unticked, with no option chosen and its box empty.
    EXPECT_TRUE(f->Check4[0]->isChecked());
    EXPECT_TRUE(f->Option1[1]->isChecked());
    EXPECT_EQ(f->Text2[0]->text(), QStringLiteral("5899"));
    EXPECT_FALSE(f->Check4[1]->isChecked());
    EXPECT_FALSE(f->Option1[2]->isChecked() || f->Option1[3]->isChecked());
    EXPECT_TRUE(f->Text2[1]->text().isEmpty());
    // Text 27 has one digit for each tick box, so 100001 ticks the first and the last. They are
    // shown but stay locked until the permission button is used.
    EXPECT_TRUE(f->Check5[0]->isChecked() && f->Check5[5]->isChecked() && !f->Check5[1]->isChecked());
    for (QCheckBox* c : f->Check5)
        EXPECT_FALSE(c->isEnabled());
    // The tail of this block ends in a blank, where other tests put the letter A.
    EXPECT_FALSE(f->Check3[13]->isEnabled()) << "no administrator letter";
    // Text 1 names the first scheme button; text 2 is empty, so the second button falls back to
    // 备用.
    EXPECT_EQ(f->Command2[1]->text(), QStringLiteral("夏季(&1)"));
    EXPECT_EQ(f->Command2[2]->text(), QStringLiteral("备用(&2)"));
    EXPECT_FALSE(f->Command2[0]->isEnabled()) << "the scheme editor is not there yet";
    EXPECT_TRUE(common::shownBoxes().isEmpty()) << "filling the boxes shows no message";
}

TEST_F(PlanbayDialog, OkWritesBothFilesAndRepliesOnce)
{
    auto f = open(block({{4, QStringLiteral("重复打开")}, {11, QStringLiteral("0//16777215//9//宋体")}, {17, QStringLiteral("11_5899")}}));
    fill(f->Text5, QStringLiteral("7"));
    fill(f->Text6, QStringLiteral("3"));
    ASSERT_EQ(f->Combo1[1]->currentIndex(), -1) << "no summary in the block: nothing chosen";
    choose(f->Combo1[0], 2);
    tick(f->Check3[6], true);
    EXPECT_EQ(uitest::clicked(f->Command1[1]), QString());
    ASSERT_EQ(replies.size(), 1);
    // The first character of the reply says how the dialog ended, so it is cut off before the rest
    // is parsed as a block.
    const OptionState back = parseSettingsBlock(replies[0].mid(1));
    // The title comes back with an underscore added to what the block held.
    EXPECT_EQ(back.optionTexts[4], QStringLiteral("重复打开_"));
    // 7 and 3 are padded with zeros to four digits each, the form in which text 15 is read back.
    EXPECT_EQ(back.optionTexts[15], QStringLiteral("00070003"));
    // Entry 2 of the first list followed by -1, the index of a list with nothing chosen.
    EXPECT_EQ(back.optionTexts[16], QStringLiteral("2-1"));
    EXPECT_EQ(back.optionTexts[17], QStringLiteral("11_5899"));
    // 外观 never opened: the empty appearance texts stay empty (no button-face
    // colour for every grid).
    for (int k = 10; k <= 14; ++k)
        EXPECT_EQ(back.optionTexts[k], k == 11 ? QStringLiteral("0//16777215//9//宋体") : QString()) << k;
    // The tick set in Check3[6] above comes back as flag 24.
    EXPECT_TRUE(back.optionFlags[24]);
    EXPECT_FALSE(back.method(0, 0)) << "no scheme edit: row 0 clear although a document was open";
    const auto items = common::readOptionsFile(path("Options.dat"));
    ASSERT_TRUE(items);
    // 189 flags and 45 texts make 234 items, so the texts begin at item 189, and the file must
    // hold the same texts as the reply.
    EXPECT_EQ(items->size(), 234);
    EXPECT_EQ(items->mid(189), back.optionTexts);
    EXPECT_EQ(QFile(path("d0.dll")).size(), 1000);
}

TEST_F(PlanbayDialog, CancelAndCloseBoxSendToolClosedAndWriteNothing)
{
    // The first pass presses 取消, the second closes the window; both must end in the same reply.
    for (int how = 0; how < 2; ++how) {
        replies.clear();
        QFile::remove(path("d0.dll"));
        auto f = open(block({}));
        // Removed again once the dialog is open, so that finding it later would prove that closing
        // wrote it.
        QFile::remove(path("d0.dll"));
        if (how == 0)
            EXPECT_EQ(uitest::clicked(f->Command1[2]), QString());
        else
            f->close();
        // The mark is character 2 here, against character 1 for 确定, and a 0 follows in place of a
        // block.
        EXPECT_EQ(replies, QStringList{QString(QChar(2)) + u'0'}) << how;
        EXPECT_FALSE(QFile::exists(path("Options.dat")));
        EXPECT_FALSE(QFile::exists(path("d0.dll")));
    }
}

TEST_F(PlanbayDialog, RandomTypingNeverPutsACommaIntoTheReply)
{
    auto f = open(block({}));
    // A fixed seed, so a failure comes back with the same typing on the next run.
    QRandomGenerator rng(24);
    // Mixes the ASCII comma and brackets, which the boxes must not keep, with the full-width
    // comma, which they may.
    const QString alphabet = QStringLiteral("a1,() ，9,x,中,0");
    const auto randomText = [&] {
        QString s;
        for (int i = 0; i < 8; ++i)
            s += alphabet[rng.bounded(int(alphabet.size()))];
        return s;
    };
    QList<QLineEdit*> boxes = {f->Text1, f->Text3, f->Text5, f->Text6};
    for (QLineEdit* b : f->Text2)
        boxes << b;
    for (QLineEdit* b : boxes)
        type(b, randomText());
    EXPECT_EQ(uitest::clicked(f->Command1[1]), QString());
    ASSERT_EQ(replies.size(), 1);
    const QString texts = replies[0].mid(replies[0].indexOf(u',') + 1);
    // The text after the flags has one comma behind each of its 45 texts. A comma left inside a
    // text would make 46 and shift all later texts by one place.
    EXPECT_EQ(texts.count(u','), 45) << texts.toStdString();
}

TEST_F(PlanbayDialog, ChecksOfNamesDaysAndUserName)
{
    auto f = open(block({}));
    type(f->Text1, QStringLiteral("a,b (c)"));
    // The comma and both brackets turn into their full-width forms, while the blank stays.
    EXPECT_EQ(f->Text1->text(), QStringLiteral("a，b （c）"));
    // Setting a script also empties the list of shown boxes, so later counts start from zero.
    common::scriptAnswers({});
    // Letters never get into the box: the days typed before stay.
    const QStringList inputs = {QStringLiteral("12.9"), QStringLiteral("-3.5"), QStringLiteral("abc"), QString()};
    const QStringList outputs = {QStringLiteral("12"), QStringLiteral("4"), QStringLiteral("4"), QStringLiteral("15")};
    // The cases build on each other and their order matters: abc expects the 4 that -3.5 left
    // behind. 12.9 gives 12 and -3.5 gives 4, which agrees with rounding down and then dropping
    // the sign; an emptied box goes back to 15.
    for (int i = 0; i < inputs.size(); ++i) {
        QString why;
        ASSERT_TRUE(uitest::fillIn(f->Text5, inputs[i], &why)) << why.toStdString();
        EXPECT_EQ(f->Text5->text(), outputs[i]) << inputs[i].toStdString();
    }
    // The user name typed, then the box left with Tab, twice.
    type(f->Text3, QStringLiteral("a b"));
    // Unlike the title, the user name loses its blanks.
    EXPECT_EQ(f->Text3->text(), QStringLiteral("ab"));
    common::scriptAnswers({});
    QTest::keyClick(f->Text3, Qt::Key_Tab);
    ASSERT_EQ(common::shownBoxes().size(), 1);
    EXPECT_EQ(common::shownBoxes()[0].title, QStringLiteral("警告"));
    // Goes back into the box without changing it, so that leaving a second time must stay silent.
    ASSERT_EQ(uitest::clicked(f->Text3), QString());
    QTest::keyClick(f->Text3, Qt::Key_Tab);
    EXPECT_EQ(common::shownBoxes().size(), 1) << "one warning per edit";
}

TEST_F(PlanbayDialog, TypingInsideANameKeepsTheCaretThere)
{
    auto f = open(block({{0, QStringLiteral("甲乙")}, {4, QStringLiteral("丙丁")}}));
    const struct {
        QLineEdit* box;
        QString typed, result;
    } cases[] = {
        {f->Text1, QStringLiteral("a,(b)"), QStringLiteral("丙a，（b）丁")},
        {f->Text3, QStringLiteral("a b,c"), QStringLiteral("甲ab，c乙")},
    };
    // Typing starts at position 1, between the two characters. Replaced characters keep the length
    // and dropped blanks shorten it, so the caret must end just before the last character: 甲ab，c乙
    // has 6 characters and the caret stands at 5.
    for (const auto& c : cases) {
        common::scriptAnswers({});
        EXPECT_EQ(uitest::typedInside(c.box, 1, c.typed), QString());
        EXPECT_EQ(c.box->text(), c.result) << c.box->objectName().toStdString();
        EXPECT_EQ(c.box->cursorPosition(), c.result.size() - 1) << c.box->objectName().toStdString();
    }
}

TEST_F(PlanbayDialog, CheckNameTextReplacesOrRejects)
{
    ensureApp();
    common::scriptAnswers({});
    EXPECT_EQ(checkNameText(QStringLiteral("a,(b)"), nullptr, false, false), QStringLiteral("a，（b）"));
    // One box for each replaced character: the comma, the opening bracket and the closing bracket.
    ASSERT_EQ(common::shownBoxes().size(), 3);
    EXPECT_EQ(common::shownBoxes()[0].text, QStringLiteral("不能输入英文逗号，已替换为中文。"));
    EXPECT_EQ(common::shownBoxes()[2].text, QStringLiteral("不能输入英文括号，已替换为中文。"));
    common::scriptAnswers({});
    // With the third argument true the text is rejected as a whole. The check stops at the first
    // bad character, so one box appears although three characters are wrong.
    EXPECT_EQ(checkNameText(QStringLiteral("a,(b)"), nullptr, true, false), QString());
    ASSERT_EQ(common::shownBoxes().size(), 1);
    EXPECT_EQ(common::shownBoxes()[0].text, QStringLiteral("不能输入英文逗号。"));
    common::scriptAnswers({});
    EXPECT_EQ(checkNameText(QStringLiteral("a b"), nullptr, false, false), QStringLiteral("a b"));
    EXPECT_TRUE(common::shownBoxes().isEmpty());
}

TEST_F(PlanbayDialog, PermissionButtonsFollowThePassword)
{
    // No password: 设置权限 unlocks at once.
    auto f = open(block({}));
    // whileModal returns how many dialogs came up during the action, so 0 here means the click
    // went straight through.
    EXPECT_EQ(testsupport::whileModal([&] { EXPECT_EQ(uitest::clicked(f->Command5), QString()); }, [](QDialog&) {}), 0) << "no dialog without a password";
    EXPECT_TRUE(f->Check5[3]->isEnabled());

    // 修改口令 sets one; OK writes it; 设置权限 then asks for it.
    const auto setPassword = [](QDialog& d) {
        // The cast to a reference throws if some other dialog comes up, so the entries cannot go
        // into the wrong window.
        auto& form2 = dynamic_cast<Form2&>(d);
        // With no old password to ask for, the dialog takes the new one and then its repetition.
        for (const char* entry : {"pw1", "pw1"}) {
            fill(form2.Text2, QString::fromLatin1(entry));
            EXPECT_EQ(uitest::clicked(form2.okButton), QString());
        }
    };
    EXPECT_EQ(testsupport::whileModal([&] { EXPECT_EQ(uitest::clicked(f->Command4), QString()); }, setPassword), 1);
    // The dialog puts the scrambled password into the shared state at once; the record on disk
    // follows with 确定.
    EXPECT_FALSE(state.userPasswordText.isEmpty());
    tick(f->Check5[5], true);
    EXPECT_EQ(uitest::clicked(f->Command1[1]), QString());
    const RecordRead r = readPermissionRecord(path("d0.dll"));
    EXPECT_EQ(common::passwords::unscrambleUserPassword(r.userPasswordText), QStringLiteral("pw1"));
    QFile d0(path("d0.dll"));
    ASSERT_TRUE(d0.open(QIODevice::ReadOnly));
    EXPECT_EQ(d0.readAll()[26], 1) << "tick 6 asks at velk6's start";

    // A new state knows nothing of the password set above, so the second dialog can have it from
    // the record file alone.
    PlanbayState again;
    auto g = startOptions(again, block({}));
    g->sendReply = [](const QString&) {};
    bool asked = false;
    const auto answer = [&](QDialog& d) {
        auto& prompt = dynamic_cast<Form_openPWD&>(d);
        fill(prompt.Text2, QStringLiteral("wrong"));
        // A wrong password leaves the dialog open with a changed prompt; the right one then closes
        // it.
        EXPECT_EQ(uitest::clicked(prompt.okButton), QString());
        EXPECT_EQ(prompt.prompt(), QStringLiteral("错误！请重输权限口令："));
        fill(prompt.Text2, QStringLiteral("pw1"));
        EXPECT_EQ(uitest::clicked(prompt.okButton), QString());
        asked = true;
    };
    testsupport::whileModal([&] { EXPECT_EQ(uitest::clicked(g->Command5), QString()); }, answer);
    // Set at the end of the handler, so it proves that the prompt appeared and both entries were
    // made.
    EXPECT_TRUE(asked);
    EXPECT_TRUE(g->Check5[0]->isEnabled());
}

TEST_F(PlanbayDialog, TheChangeDialogRefusesCommasAndWideCharacters)
{
    Form2 d(QString(), nullptr);
    common::scriptAnswers({});
    type(d.Text2, QStringLiteral("ab,"));
    // A refused character empties the whole box: nothing of ab stays behind.
    EXPECT_TRUE(d.Text2->text().isEmpty());
    // A word of wide characters comes whole, as an input method commits it.
    EXPECT_EQ(uitest::pastedOver(d.Text2, QStringLiteral("口令")), QString());
    EXPECT_TRUE(d.Text2->text().isEmpty());
    // One message for the comma and one for the pasted word.
    EXPECT_EQ(common::shownBoxes().size(), 2);
    type(d.Text2, QStringLiteral("0123456789X"));
    // Ten characters fit; the eleventh, X, is dropped.
    EXPECT_EQ(d.Text2->text(), QStringLiteral("0123456789"));
}

// 修改口令 after the right old password: both lines of the prompt ("...新口令"
// and "空值可删除口令...") stand whole above the password box.
TEST_F(PlanbayDialog, EveryLineOfTheChangePromptStandsAboveThePasswordBox)
{
    Form2 d(common::passwords::scrambleUserPassword(QStringLiteral("pw1")), nullptr);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    auto standsWhole = [&d] {
        const QRect room = d.Label1->contentsRect();
        // Measures the prompt with the label's own font and alignment, wrapped to the width it
        // has. The font is read anew on each call, since a prompt of two lines may use another
        // one.
        const QRect needed = QFontMetrics(d.Label1->font()).boundingRect(room, int(d.Label1->alignment()), d.prompt());
        EXPECT_TRUE(room.contains(needed)) << d.prompt().toStdString();
        EXPECT_LE(d.Label1->geometry().bottom(), d.Text2->geometry().top()) << d.prompt().toStdString();
        EXPECT_EQ(d.Label1->text(), d.prompt());
    };
    standsWhole();
    EXPECT_EQ(d.prompt(), QStringLiteral("请输入旧口令："));
    EXPECT_EQ(d.Label1->font().pointSizeF(), 14.25) << "a prompt of one line keeps the box's font";
    fill(d.Text2, QStringLiteral("pw1"));
    EXPECT_EQ(uitest::clicked(d.okButton), QString());
    ASSERT_EQ(d.prompt(), QStringLiteral("请输入新口令(10字以内)：\n空值可删除口令..."));
    standsWhole();
    // Pictures are saved just when VELK_GRAB_DIR names a folder; the checks do not depend on it.
    if (const QString out = qEnvironmentVariable("VELK_GRAB_DIR"); !out.isEmpty())
        d.grab().save(out + QStringLiteral("/planbay_form2_newpassword.png"));
    fill(d.Text2, QStringLiteral("pw2"));
    EXPECT_EQ(uitest::clicked(d.okButton), QString());
    EXPECT_EQ(d.prompt(), QStringLiteral("请再次输入新口令："));
    // The third prompt has one line again, so the font must return to its full size after the
    // two-line prompt.
    EXPECT_EQ(d.Label1->font().pointSizeF(), 14.25);
    standsWhole();
}

TEST_F(PlanbayDialog, FontAndColourWithoutDocumentOrLibrary)
{
    // Without an open document the font button stops at a message, before the dialog library
    // matters.
    auto f = open(block({}, false));
    common::scriptAnswers({});
    EXPECT_EQ(uitest::clicked(f->Command1[3]), QString());
    ASSERT_EQ(common::shownBoxes().size(), 1);
    EXPECT_EQ(common::shownBoxes()[0].text, QStringLiteral("请先打开文档，再使用字体对话框。"));
    auto g = open(block({}, true));
    // The two errors below need the library to be absent, so the test is skipped when it was
    // loaded.
    if (g->commonDialog())
        GTEST_SKIP() << "askbox.so lies in the program folder";
    common::scriptAnswers({});
    EXPECT_EQ(uitest::clicked(g->Command1[3]), QString());
    EXPECT_EQ(uitest::clicked(g->Command1[4]), QString());
    ASSERT_EQ(common::shownBoxes().size(), 2);
    // The titles are made from the caption of the pressed button, with its access key, followed by
    // 错误.
    EXPECT_EQ(common::shownBoxes()[0].title, QStringLiteral("字体(&Z)错误"));
    EXPECT_EQ(common::shownBoxes()[1].title, QStringLiteral("底色(&B)错误"));
}

TEST_F(PlanbayDialog, PicturesOfEveryPage)
{
    auto f = open(block({{0, QStringLiteral("计量室")}, {10, QStringLiteral("255//-2147483643//10.5//黑体//True//False//False//False")},
                         {17, QStringLiteral("11_5899")}, {34, QStringLiteral("常用方案说明\x07第二行")}}));
    f->show();
    const QString out = qEnvironmentVariable("VELK_GRAB_DIR");
    for (int i = 0; i < 6; ++i) {
        page(f->SSTab1, i);
        if (i == 3)
            f->Command2_Focus(0);
        const QImage image = f->grab().toImage();
        // The picture is compared with nothing; its size shows that the whole dialog was drawn.
        EXPECT_EQ(image.size(), f->size());
        if (!out.isEmpty())
            image.save(out + QStringLiteral("/planbay_page%1.png").arg(i));
    }
    Form2 d(QString(), f.get());
    d.show();
    // Lets pending events run, so that the window is laid out before it is drawn.
    QTest::qWait(0);
    if (!out.isEmpty())
        d.grab().save(out + QStringLiteral("/planbay_form2.png"));
    f->sendReply = [](const QString&) {};
}

TEST_F(PlanbayDialog, FieldDescriptionsOfTheOpenDocument)
{
    // A working copy velk6 holds open, named by the document's own line.
    db::Connection held;
    ASSERT_TRUE(held.open(path("7.tmp"), db::Connection::Mode::Create));
    ASSERT_EQ(sqlite3_exec(held.handle(),
                           "CREATE TABLE 管线明细 (ID INTEGER, 管线名 TEXT, f值 TEXT, 油温 TEXT, 备用1 TEXT, 备用2 TEXT);"
                           "CREATE TABLE 汇总 (ID INTEGER, 批次 TEXT);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    QFile use(path("fopen.use"));
    ASSERT_TRUE(use.open(QIODevice::WriteOnly));
    // A line holds the document's path with .ing, the name of its working copy and a letter, with
    // character 1 between them. The first line belongs to another document, so taking the first
    // entry would lead to 9.tmp, which does not exist. The literals are split because \x01 would
    // otherwise take in the digit after it.
    use.write(common::encodeSharedLines({QStringLiteral("/d/other.rcdf.ing\x01" "9.tmp\x01t"),
                                         QStringLiteral("/d/a.rcdf.ing\x01" "7.tmp\x01t")}));
    use.close();

    QString notes;
    // 250 separators are 250 empty slots. Replacing character 103 by a text and its own separator
    // fills slot 103 and leaves the others in place.
    notes.fill(QChar(4), 250);
    notes.replace(103, 1, QStringLiteral("旧\x07说明") + QChar(4));
    auto f = open(block({{9, notes}}, true, QStringLiteral("/d/a.rcdf,A")));
    page(f->SSTab1, 5);
    page(f->SSTab2, 2);
    QStringList columns;
    const auto describe = [&](QDialog& d) {
        auto& form5 = dynamic_cast<Form5&>(d);
        for (int i = 0; i < form5.Combo1->count(); ++i)
            columns << form5.Combo1->itemText(i);
        // A column's slot is 100 plus its position in the list, so entry 3 shows slot 103.
        // Character 7 in the setting stands for a line break in the box.
        choose(form5.Combo1, 3);
        EXPECT_EQ(form5.Text1->toPlainText(), QStringLiteral("旧\n说明")) << "slot 103";
        choose(form5.Combo1, 1);
        type(form5.Text1, QStringLiteral("名称,含逗号\n第二行"));
        // Moving to another column and back shows that the typed text was kept when the choice
        // changed, with its comma already full-width.
        choose(form5.Combo1, 2);
        choose(form5.Combo1, 1);
        EXPECT_EQ(form5.Text1->toPlainText(), QStringLiteral("名称，含逗号\n第二行"));
        if (const QString out = qEnvironmentVariable("VELK_GRAB_DIR"); !out.isEmpty())
            form5.grab().save(out + QStringLiteral("/planbay_form5.png"));
        form5.accept();
    };
    EXPECT_EQ(testsupport::whileModal([&] { EXPECT_EQ(uitest::clicked(f->Command1[5]), QString()); }, describe), 1);
    // The table's two 备用 columns are not offered, and nothing comes from the second table.
    EXPECT_EQ(columns, (QStringList{QStringLiteral("ID"), QStringLiteral("管线名"), QStringLiteral("f值"), QStringLiteral("油温")}));
    EXPECT_EQ(uitest::clicked(f->Command1[1]), QString());
    ASSERT_EQ(replies.size(), 1);
    const OptionState back = parseSettingsBlock(replies[0].mid(1));
    const QStringList pieces = back.optionTexts[9].split(QChar(4));
    // Each slot ends in a separator, so splitting gives 250 slots and one empty piece at the end.
    ASSERT_EQ(pieces.size(), 251);
    EXPECT_EQ(pieces[101], QStringLiteral("名称，含逗号\x07第二行"));
    EXPECT_EQ(pieces[103], QStringLiteral("旧\x07说明"));
}

TEST_F(PlanbayDialog, FieldDescriptionsWithoutAUsableDocument)
{
    // A short setting: the window that closes unshown still writes 250 slots.
    auto f = open(block({{9, QStringLiteral("甲\x04乙")}}, true, QStringLiteral("/d/a.rcdf,A")));
    common::scriptAnswers({});
    // The temporary folder has no fopen.use, so no working copy can be found for the document.
    EXPECT_EQ(testsupport::whileModal([&] { EXPECT_EQ(uitest::clicked(f->Command1[5]), QString()); }, [](QDialog&) {}), 0) << "the window must not open";
    ASSERT_EQ(common::shownBoxes().size(), 1);
    EXPECT_EQ(common::shownBoxes()[0].text, QStringLiteral("找不到能修改的文档，重新打开可写文档。"));
    EXPECT_EQ(common::shownBoxes()[0].title, QStringLiteral("字段说明错误"));
    EXPECT_EQ(uitest::clicked(f->Command1[1]), QString());
    ASSERT_EQ(replies.size(), 1);
    // The two given entries end in two separators and 248 more follow, which makes 250.
    EXPECT_EQ(parseSettingsBlock(replies[0].mid(1)).optionTexts[9],
              QStringLiteral("甲\x04乙\x04") + QString(248, QChar(4)));
    QString empty;
    // An empty setting also grows to 250 empty slots.
    EXPECT_EQ(descriptionSetting(descriptionEntries(empty)), QString(250, QChar(4)));
}

TEST_F(PlanbayDialog, ThePointerNudgeRunsOverBoxesAndStopsOverPages)
{
    auto f = open(block({}));
    EXPECT_TRUE(f->Timer1->isActive()) << "running when the dialog opens";
    EXPECT_EQ(f->Timer1->interval(), 1000);
    f->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(f.get()));
    // The targets alternate between page or form and a control, so the timer must change state at
    // each move and a move that did nothing would fail. This makes the order of the four steps
    // part of the test.
    pointTo(f->Frame1[0]);
    EXPECT_FALSE(f->Timer1->isActive());
    pointTo(f->Command4);
    EXPECT_TRUE(f->Timer1->isActive());
    pointTo(f.get());
    EXPECT_FALSE(f->Timer1->isActive());
    pointTo(f->Check3[4]);   // on 显示, its tab clicked first
    EXPECT_TRUE(f->Timer1->isActive());
}

TEST_F(PlanbayDialog, AnUnreadableRecordKeepsTheTicksLockedAndIsNotWritten)
{
    // A folder under the record's name exists but cannot be read as a file.
    ASSERT_TRUE(QDir().mkdir(path("d0.dll")));
    auto f = open(block({{27, QStringLiteral("111111")}}));
    common::scriptAnswers({});
    EXPECT_EQ(testsupport::whileModal(
                  [&] {
                      EXPECT_EQ(uitest::clicked(f->Command5), QString());
                      EXPECT_EQ(uitest::clicked(f->Command4), QString());
                  },
                  [](QDialog&) {}),
              0)
        << "no password dialog on an unreadable record";
    // One error box for each of the two buttons.
    ASSERT_EQ(common::shownBoxes().size(), 2);
    EXPECT_EQ(common::shownBoxes()[0].title, QStringLiteral("设置权限错误"));
    for (QCheckBox* c : f->Check5)
        EXPECT_FALSE(c->isEnabled());
    EXPECT_EQ(uitest::clicked(f->Command1[1]), QString());
    EXPECT_TRUE(f->okPressed()) << "the options are still written";
    EXPECT_TRUE(QFileInfo(path("d0.dll")).isDir()) << "the record is left as it was";
    ASSERT_EQ(replies.size(), 1);
    // The locked ticks go back as they came in, so a record that cannot be read does not change
    // the permissions in the reply.
    EXPECT_EQ(parseSettingsBlock(replies[0].mid(1)).optionTexts[27], QStringLiteral("111111"));
}

TEST_F(PlanbayDialog, TheTableLabelsFitTheirFontsWhenTheAppearancePageComesUp)
{
    // 汇总 in a large font, 罐 in a small one; the grid follows the font size.
    QString text = block({{10, QStringLiteral("0//16777215//24//宋体//True//False//False//False")},
                          {11, QStringLiteral("0//16777215//6//宋体//False//False//False//False")}});
    // Switches on flag 21, so that Check1[5] starts ticked and the one click further down clears
    // it.
    text[21] = u'1';
    auto f = open(text);
    f->show();
    QTabBar* pages = f->SSTab1->tabBar();
    QTest::mouseClick(pages, Qt::LeftButton, {}, pages->tabRect(5).center());
    // The labels are fitted when their page comes up, so the sizes are checked after the click on
    // its tab.
    ASSERT_TRUE(f->Frame1[5]->isVisible());
    const int wide = winui::twipsToPixels(4000);
    for (int k : {0, 1}) {
        EXPECT_EQ(f->Label1[size_t(k)]->width(), wide) << k;
        // The width is the same for both, while the height follows the font: size 24 in label 0
        // must come out taller than size 6 in label 1.
        EXPECT_EQ(f->Label1[size_t(k)]->height(), f->Label1[size_t(k)]->sizeHint().height()) << k;
    }
    EXPECT_GT(f->Label1[0]->height(), f->Label1[1]->height());

    // Unticked, every label takes the fixed height.
    QTest::mouseClick(f->Check1[5], Qt::LeftButton);
    ASSERT_FALSE(f->Check1[5]->isChecked());
    for (AppearanceLabel* l : f->Label1)
        EXPECT_EQ(l->size(), QSize(wide, winui::twipsToPixels(615)));
    f->sendReply = [](const QString&) {};
}

TEST_F(PlanbayDialog, PagesBuiltAfterTheFirstSightShowAndReplyAsBuiltAtOnce)
{
    QString text = block({{0, QStringLiteral("张三")}, {1, QStringLiteral("夏季")}, {4, QStringLiteral("标题甲")},
                          {15, QStringLiteral("00070003")}, {16, QStringLiteral("25")}, {17, QStringLiteral("12_5899")},
                          {27, QStringLiteral("100001")}});
    text[24] = u'1';
    // Answers the same block in a dialog with its own state and returns the reply. pagesLater
    // leaves pages to be built when first seen; lookFirst opens two of them before 确定.
    const auto okReply = [&](bool pagesLater, bool lookFirst) {
        replies.clear();
        PlanbayState s;
        auto f = startOptions(s, text, {}, pagesLater);
        f->sendReply = [this](const QString& r) { replies << r; };
        f->show();
        if (lookFirst) {
            QTabBar* pages = f->SSTab1->tabBar();
            QTest::mouseClick(pages, Qt::LeftButton, {}, pages->tabRect(5).center());
            EXPECT_EQ(f->Text1->text(), QStringLiteral("标题甲"));
            QTest::mouseClick(pages, Qt::LeftButton, {}, pages->tabRect(3).center());
            EXPECT_EQ(f->Command2[1]->text(), QStringLiteral("夏季(&1)"));
            EXPECT_EQ(f->Combo1[0]->currentText(), QStringLiteral("罐"));
        }
        // The Return key presses 确定 without a click on any page, so unbuilt pages stay unbuilt.
        QTest::keyClick(f.get(), Qt::Key_Return);
        EXPECT_EQ(replies.size(), 1);
        // value(0) gives an empty string when no reply came, where an index would be out of range.
        return replies.value(0);
    };
    const QString atOnce = okReply(false, false);
    // Checked before the comparisons: without it, three missing replies or three cancelled dialogs
    // would also be equal.
    ASSERT_TRUE(atOnce.startsWith(QChar(1)));
    EXPECT_TRUE(parseSettingsBlock(atOnce.mid(1)).optionFlags[24]);
    EXPECT_EQ(okReply(true, false), atOnce) << "确定 before the pages were built";
    EXPECT_EQ(okReply(true, true), atOnce) << "the pages looked at first";
}
