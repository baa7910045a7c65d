// The calculation-scheme editor: its tables and loading, the commit into a
// scheme column with its questions and protection, the explanations, the
// decimals list, the function input and its F2 shortcut, the scheme files and
// their manager, and pictures of the windows for people to look at.
#include "tests/common/englishtext.h"
#include "tests/common/menuinput.h"
#include "planbay/explanations.h"
#include "planbay/form1.h"
#include "planbay/form22.h"
#include "planbay/form3.h"
#include "planbay/form4.h"
#include "planbay/schememodel.h"
#include "tests/common/modalwatch.h"

#include "common/msgbox.h"
#include "common/schemefile.h"
#include "platform/text/clock.h"
#include "platform/text/gbk.h"
#include "platform/winui/programfolder.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace planbay;

namespace {

// Separators of the stored texts. Code 3 parts the schemes or presets, code 4 the parts within
// one, code 5 encloses a container name, and code 7 is a line break in a remark. In a function
// text, codes 5 and 7 stand for a quote and a comma instead.
const QChar C3(3), C4(4), C5(5), C7(7);

// Made once and not deleted, so the tests of this program share it. argc and argv are static
// because QApplication keeps referring to them for as long as it lives.
void ensureApp()
{
    if (!qApp) {
        static int argc = 1;
        static char name[] = "planbay_scheme_test";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
}

// The enclosing marks on both sides make a search match whole names: "T0" cannot be found inside
// "T01".
QString tok(const QString& name) { return C5 + name + C5; }

// Gives each test its own program folder and settings store. Message boxes are scripted rather
// than shown for a person, and the script, the clock and the program folder are process-wide, so
// what SetUp and the tests set must be undone in TearDown.
class SchemeEditor : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureApp();
        ASSERT_TRUE(dir.isValid());
        winui::setProgramFolder(dir.path());
        state.programFolder = dir.path();
        // An empty script also starts a new record of shown boxes, which boxTexts reads. Tests
        // call it again just before the step whose boxes they want to count.
        common::scriptAnswers({});
        // Name lists: two pipelines, one flow meter, one vehicle.
        writeList("pipeline0.dat", "管1\r\n管2\r\n");
        writeList("flowmeter1.dat", "表A\r\n");
        writeList("ship2.dat", "车甲\r\n");
        OptionState& o = state.options;
        // Five groups of four digits, one digit a scheme within each group. Scheme s has its codes
        // at s, 4 + s, 8 + s, 12 + s and 16 + s; the last two groups are the pipeline and vehicle
        // codes.
        o.optionTexts[textDigits] = QStringLiteral("01230123012301230123");
        // Scheme s gets 53 times the digit s, so decimals taken from the wrong scheme are visible
        // at once.
        for (int s = 0; s < 4; ++s)
            o.optionTexts[textDecimals0 + s] = QString(53, QChar(u'0' + s));
        // Three presets, for schemes 1 to 3, with four container lists each. Four lists need three
        // separators, so this is the store with nothing assigned.
        o.optionTexts[textContainers] = QString(3, C4) + C3 + QString(3, C4) + C3 + QString(3, C4);
    }
    void TearDown() override
    {
        // Left in place, the script or a fixed time would carry over into the next test of the
        // same process.
        common::clearScript();
        text::clock::clearFixed();
        winui::setProgramFolder(QString());
    }
    void writeList(const char* name, const char* content)
    {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The name lists are GBK files, so the UTF-8 literal has to be converted before writing.
        f.write(text::toGbk(QString::fromUtf8(content)));
    }
    // Opens the editor on one scheme of the fixture's state. It alters row 0 of the store, so a
    // snapshot meant for comparison either has to be taken after this call or must leave row 0
    // out.
    std::unique_ptr<Form22> editor(int column, const QString& file = {}, const QString& caption = QStringLiteral("常用计算方案内容"))
    {
        // Row 0 marks the scheme being edited, and exactly one of the four may carry it. A column
        // outside 0 to 3 leaves them all clear.
        for (int s = 0; s < 4; ++s)
            state.options.method(0, s) = s == column;
        auto f = std::make_unique<Form22>(state, column, file, column == kFileScheme ? file : caption);
        f->Form_Load();
        return f;
    }
    // Texts of the boxes shown since the last scriptAnswers, in the order they appeared.
    QStringList boxTexts() const
    {
        QStringList out;
        for (const auto& b : common::shownBoxes())
            out << b.text;
        return out;
    }
    // 确定 clicked; true when the editor took the scheme and closed.
    static bool ok(Form22& f)
    {
        // The uitest helpers return an empty string on success and the reason otherwise, so
        // comparing with QString() puts that reason into the failure message.
        EXPECT_EQ(uitest::clicked(f.Command1[0]), QString());
        return f.result() == QDialog::Accepted;
    }
    static void fill(QWidget* box, const QString& text) { EXPECT_EQ(uitest::filledIn(box, text), QString()); }
    static void tick(QAbstractButton* box, bool on) { EXPECT_EQ(uitest::ticked(box, on), QString()); }
    static void choose(QComboBox* box, int entry) { EXPECT_EQ(uitest::chosen(box, entry), QString()); }
    QTemporaryDir dir;
    PlanbayState state;
};

// A random store the editor can show: one choice per option group, digits
// within their lists, functionTexts that are not empty, containers in list order
// and in one preset at most, texts without ASCII commas or parentheses.
void randomStore(OptionState& o, QRandomGenerator& g, const std::array<QStringList, 4>& lists)
{
    // Returns one row of a group, or 0 for none. 0 is free for this because row 0 belongs to no
    // option group. With noneAllowed, a group of three rows is drawn from four possibilities.
    const auto pick = [&](const QList<int>& rows, bool noneAllowed) {
        const int n = int(rows.size()) + (noneAllowed ? 1 : 0);
        const int i = int(g.bounded(n));
        return i < rows.size() ? rows[i] : 0;
    };
    // The alphabet has the full-width comma and parentheses but not the ASCII ones: the editor
    // turns those into full-width characters, and a store holding them would not survive a round
    // trip.
    const auto text = [&](int len) {
        static const QString alphabet = QStringLiteral("甲乙丙丁abcXYZ 0123，（）'\"[]{}*");
        QString s;
        for (int i = 0; i < len; ++i)
            s += alphabet[g.bounded(int(alphabet.size()))];
        return s;
    };
    for (int s = 0; s < 4; ++s) {
        // Starts at row 1, since editor() decides row 0. Clearing first matters: a group sets one
        // row at most and would otherwise leave the row of the previous round standing.
        for (int r = 1; r <= 22; ++r)
            o.method(r, s) = false;
        // Rows shown as alternatives of one choice, with a flag telling whether none of them may
        // be set. The group 3, 9, 4 must have one. For 5 and 6 none is a valid state, which the
        // editor shows as the function option.
        const QList<std::pair<QList<int>, bool>> groups {{{13, 12, 19}, true}, {{3, 9, 4}, false}, {{1, 2, 18}, true},
                                                         {{5, 6}, true},       {{10, 11, 16}, true}, {{14, 15}, true}};
        for (const auto& group : groups)
            if (const int row = pick(group.first, group.second))
                o.method(row, s) = true;
        // Rows that are independent ticks. Rows 20 and 21 are among them, so protected schemes
        // turn up in the random rounds too.
        for (int r : {7, 8, 17, 20, 21, 22})
            o.method(r, s) = g.bounded(2);
        for (int r = 0; r < 14; ++r)
            o.schemeInputs[size_t(OptionState::element(r, s))] = g.bounded(2);
        o.optionTexts[textRemark0 + s] = text(int(g.bounded(6))) + C7 + text(int(g.bounded(6)));
        QString decimals;
        for (int i = 0; i < 53; ++i)
            decimals += QChar(u'0' + g.bounded(10));
        o.optionTexts[textDecimals0 + s] = decimals;
        // Scheme 0, the current one, gets no unlock password. An empty password next to a set row
        // 20 is a legal combination.
        if (s >= 1)
            o.optionTexts[textUnlock0 + s] = g.bounded(2) ? QStringLiteral("pw%1").arg(s) : QString();
    }
    QString functions;
    for (int s = 0; s < 4; ++s) {
        // The comma, the quotes and the line end are put in on purpose: they must be escaped by
        // functionStoreForm and come back unchanged through the editor.
        for (int k = 0; k < 6; ++k)
            functions += common::functionStoreForm(QStringLiteral("{") + text(1 + int(g.bounded(5))) + QStringLiteral(",'x'\r\n}")) + C4;
        functions += C3;
    }
    o.optionTexts[textFunctions] = functions;
    QString digits;
    // The limits follow the lists that show the codes, group by group; a digit past the end of its
    // list would have no entry to select.
    for (int s = 0; s < 4; ++s)
        digits += QChar(u'0' + g.bounded(8));
    for (int s = 0; s < 4; ++s)
        digits += QChar(u'0' + g.bounded(2));
    for (int s = 0; s < 4; ++s)
        digits += QChar(u'0' + g.bounded(7));
    // The pipeline list knows just the codes 0, 3, 5 and 6. Its entries are therefore found by
    // code and not by position: code 6 is the fourth entry.
    for (int s = 0; s < 4; ++s)
        digits += QStringLiteral("0356")[g.bounded(4)];
    for (int s = 0; s < 4; ++s)
        digits += QChar(u'0' + g.bounded(7));
    o.optionTexts[textDigits] = digits;
    QString names[2];
    for (QString& n : names) {
        // Trimmed, because the alphabet holds a blank. The two excluded names belong to the common
        // and the current scheme.
        do
            n = text(1 + int(g.bounded(5))).trimmed();
        while (n == QStringLiteral("常用") || n == QStringLiteral("当前"));
    }
    o.optionTexts[textSpare1Name] = names[0];
    o.optionTexts[textSpare2Name] = names[1];
    QString groups[3];
    // k runs over the four kinds of container and p over the three presets.
    for (int k = 0; k < 4; ++k) {
        QString lists3[3];
        for (const QString& name : lists[size_t(k)])
            if (const int owner = int(g.bounded(4)); owner < 3)
                lists3[owner] += tok(name);
        // The separator follows the first three lists only, so a preset has three of them even if
        // it is empty.
        for (int p = 0; p < 3; ++p)
            groups[p] += lists3[p] + (k < 3 ? QString(C4) : QString());
    }
    o.optionTexts[textContainers] = groups[0] + C3 + groups[1] + C3 + groups[2];
}

} // namespace

// The list shows the decimals in another order than the store keeps them. A position used twice or
// left out would make an unchanged save alter the user's digits.
TEST(SchemeTables, TheDecimalsMapIsOneToOneAndMatchesTheListOrder)
{
    QSet<int> seen;
    for (int e = 0; e < kDecimalEntries; ++e)
        seen.insert(decimalPosition(e));
    // 53 different values between 1 and 53 mean that each position is used exactly once.
    EXPECT_EQ(seen.size(), 53);
    EXPECT_EQ(*std::min_element(seen.begin(), seen.end()), 1);
    EXPECT_EQ(*std::max_element(seen.begin(), seen.end()), 53);
    // These cases stand where the order breaks: entries 3 and 4 are swapped, entries 25 and 30
    // take the last positions 52 and 53, and the entries after each of those two move down by one.
    const struct {
        int entry, position;
    } cases[] = {{0, 1}, {2, 3}, {3, 5}, {4, 4}, {5, 6}, {24, 25}, {25, 52}, {26, 26}, {29, 29}, {30, 53}, {31, 30}, {52, 51}};
    for (const auto& c : cases)
        EXPECT_EQ(decimalPosition(c.entry), c.position) << c.entry;
    QString digits;
    for (int i = 0; i < 53; ++i)
        digits += QChar(u'0' + i % 10);
    EXPECT_EQ(decimalsText(decimalsOf(digits)), digits);
    // Entry 3 reads position 5 and so shows 5, entry 4 reads position 4 and shows 4. Entry 6 would
    // need position 7, which a text of five digits does not have.
    const QList<DecimalEntry> scheme3 = decimalsOf(QStringLiteral("12345"));
    EXPECT_EQ(scheme3[3].text(), QStringLiteral("计量温度t(℃)-------------- 5"));
    EXPECT_EQ(scheme3[4].text(), QStringLiteral("试验温度t'(℃)------------- 4"));
    EXPECT_EQ(scheme3[6].text(), QStringLiteral("标准密度ρ20(吨/立方米)---- ")) << "beyond the end: the label alone";
}

// The first half checks how stored names turn into ticks, the second how the name list files are
// read.
TEST(SchemeTables, TicksAreWholeNamesAndNameListsReadAsInputReadsThem)
{
    const QString store = QString(3, C4) + C3 + tok(QStringLiteral("T01")) + tok(QStringLiteral("T03")) + QString(3, C4) + C3
                          + QString(3, C4);
    std::array<QStringList, 4> lists;
    lists[0] = QStringList {QStringLiteral("T0"), QStringLiteral("T01"), QStringLiteral("T03"), QStringLiteral("T1")};
    // T0 is the beginning of both stored names and must still stay unticked, because the enclosing
    // marks are part of the comparison.
    EXPECT_EQ(containerTicks(store, 2, lists)[0], (QList<bool> {false, true, true, false}));
    // The names are stored for scheme 2; the preset of scheme 1 is the empty first part of the
    // same text.
    EXPECT_EQ(containerTicks(store, 1, lists)[0], (QList<bool> {false, false, false, false}));
    // A text without separators has no third part. That must count as nothing ticked.
    EXPECT_EQ(containerTicks(QStringLiteral("damaged"), 3, lists)[0], (QList<bool> {false, false, false, false}));

    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("pipeline2.dat")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // One line can hold several names. Quotes protect a comma inside a name, blank lines vanish,
    // surrounding blanks are trimmed, and a repeated name is kept.
    f.write(text::toGbk(QStringLiteral("\"引,号\",甲\r\n\r\n  乙  \r\n甲\r\n")));
    f.close();
    const auto read = containerLists(dir.path(), QStringLiteral(",A,B,"));
    // The tank names come in as a comma-separated text and not from a file. The empty items at
    // both ends are dropped.
    EXPECT_EQ(read[0], (QStringList {QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_EQ(read[1], (QStringList {QStringLiteral("引,号"), QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("甲")}));
    // Reading the lists also creates name files that do not exist yet.
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("ship4.dat"))));
}

// Opening a scheme and pressing OK must not change what is stored. Random stores are sent through
// the model functions alone and through the window, and both results are compared with the
// starting store.
TEST_F(SchemeEditor, LoadingThenAnUnchangedOkLeavesEveryStoreAsItWas)
{
    // A fixed seed, so a failing round can be repeated.
    QRandomGenerator g(20261214);
    const std::array<QStringList, 4> lists = containerLists(dir.path(), std::nullopt);
    // Without a tank list there is still one entry, saying that there are no tank numbers.
    ASSERT_EQ(lists[0], QStringList {QStringLiteral("无罐号")});
    ASSERT_EQ(lists[1], (QStringList {QStringLiteral("管1"), QStringLiteral("管2")}));
    for (int round = 0; round < 12; ++round) {
        randomStore(state.options, g, lists);
        state.currentSchemeAvailable = true;
        for (int column = 0; column < 4; ++column) {
            SCOPED_TRACE(QStringLiteral("round %1 column %2").arg(round).arg(column).toStdString());
            // Copied before editor() moves the row 0 mark. For that reason the comparison of the
            // method rows starts at 1.
            const OptionState before = state.options;
            // The model alone.
            SchemeView v = startingView();
            loadScheme(v, state.options, column);
            // The current scheme has no container preset, so its view goes without lists and
            // ticks.
            if (column >= 1) {
                v.containers = lists;
                v.ticks = containerTicks(state.options.optionTexts[textContainers], column, lists);
            }
            OptionState viaModel = state.options;
            bool edited = false;
            // Edited and target are the same column, the plain save in place, which calls for no
            // question about overwriting another scheme.
            CommitContext c;
            c.edited = column;
            c.target = column;
            ASSERT_TRUE(optOK(viaModel, edited, v, c));
            // The window.
            common::scriptAnswers({});
            auto f = editor(column);
            EXPECT_FALSE(f->schemeEdited);
            ASSERT_TRUE(ok(*f));
            // The other schemes are compared as well: a commit that spills into a neighbouring
            // column would otherwise go unnoticed.
            for (const OptionState* after : {&viaModel, &state.options}) {
                for (int s = 0; s < 4; ++s)
                    for (int r = 1; r < 23; ++r)
                        EXPECT_EQ(after->method(r, s), before.method(r, s)) << "scheme " << s << " row " << r;
                EXPECT_EQ(after->schemeInputs, before.schemeInputs);
                for (int i = 0; i < kTexts; ++i)
                    EXPECT_EQ(after->optionTexts[i], before.optionTexts[i]) << "text " << i;
            }
            // This flag tells velk6 to compute the current record again, so an OK without changes
            // may not raise it, not even for column 0.
            EXPECT_FALSE(state.currentSchemeEdited);
            // Only a protected preset without a password asks for one (answered empty).
            for (const QString& box : boxTexts())
                EXPECT_TRUE(box.startsWith(QStringLiteral("您选择了“方案保护”。"))) << box.toStdString();
            // Takes back the row 0 mark, so each column starts from the same store.
            state.options = before;
        }
    }
}

// Three editors over one store: a protected common scheme, a spare scheme with containers, and the
// current scheme. Each lives in its own block, so it is gone before the next one opens.
TEST_F(SchemeEditor, LoadingShowsTheSchemeAsItsTablesSay)
{
    OptionState& o = state.options;
    o.method(5, 1) = false;
    o.method(6, 1) = false;
    // Row 20 is the protection of schemes 1 to 3. In scheme 0 the same row means something else, a
    // flag of velk6.
    o.method(20, 1) = true;
    // Read as groups of four: 0123 0123 0123 0653 0123. In the fourth group, scheme 1 has the 6
    // and scheme 2 the 5.
    o.optionTexts[textDigits] = QStringLiteral("01230123012306530123");   // pipeline codes: scheme 1 6, scheme 2 5
    // Scheme 0 has one function, and the parts of the other schemes are empty.
    o.optionTexts[textFunctions] = QStringLiteral("a\x04\x03\x03");
    // The middle preset belongs to scheme 2: no tank, one pipeline, one flow meter, no vehicle.
    o.optionTexts[textContainers] = QString(3, C4) + C3 + C4 + tok(QStringLiteral("管1")) + C4 + tok(QStringLiteral("表A")) + C4 + C3
                                    + QString(3, C4);
    {
        auto f = editor(1);
        EXPECT_TRUE(f->Option1[16]->isChecked()) << "rows 5 and 6 clear: the function";
        EXPECT_TRUE(f->Check5->isChecked());
        EXPECT_FALSE(f->schemeEditable);
        EXPECT_FALSE(f->List2[0]->isEnabled());
        // isEnabledTo looks no further up than the tab frame. isEnabled would be false here for
        // another reason, since the frames of tabs not shown are disabled themselves.
        EXPECT_FALSE(f->Frame2->isEnabledTo(f->Frame3[2]));
        // The code 6 is what the list is matched by; as a position it would lie beyond its four
        // entries.
        EXPECT_EQ(f->Combo4[1]->currentText(), QStringLiteral("6 钢膨修正函数"));
        EXPECT_EQ(f->schemeFunctionSlots[4], QStringLiteral("[管线钢膨系数函数]")) << "an empty part gives the defaults";
        EXPECT_EQ(f->Text3->text(), QStringLiteral("常用"));
        EXPECT_EQ(f->Label4[0]->text(), QStringLiteral("保存到(&S):"));
        EXPECT_FALSE(f->schemeEdited);
        EXPECT_EQ(f->List2[0]->entries()->text(0), QStringLiteral("无罐号")) << "no capacity tables";
    }
    {
        auto f = editor(2);
        ASSERT_EQ(f->List2[1]->count(), 2);
        EXPECT_TRUE(f->List2[1]->entries()->ticked(0));
        EXPECT_FALSE(f->List2[1]->entries()->ticked(1));
        // One of the two pipelines is ticked. The only flow meter is ticked, which makes its group
        // full, and the vehicle is not.
        EXPECT_EQ(f->Check3[1]->checkState(), Qt::PartiallyChecked) << "some pipelines: grey";
        EXPECT_EQ(f->Check3[2]->checkState(), Qt::Checked);
        EXPECT_EQ(f->Check3[3]->checkState(), Qt::Unchecked);
        EXPECT_EQ(f->Combo4[1]->currentText(), QStringLiteral("5 轴径向修正（7：1）")) << "code 5 of scheme 2";
        EXPECT_TRUE(f->Text3->isEnabled());
    }
    {
        auto f = editor(0, {}, QStringLiteral("当前记录计算方案内容"));
        EXPECT_FALSE(f->Check5->isChecked());
        EXPECT_TRUE(f->schemeEditable);
        // Containers are assigned to presets, so for the current scheme the list stays empty and
        // disabled.
        EXPECT_EQ(f->List2[0]->count(), 0);
        EXPECT_FALSE(f->List2[0]->isEnabled());
        EXPECT_FALSE(f->Text3->isEnabled());
        EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("ship3.dat")))) << "a missing name list is made empty";
    }
}

// optOK and the protection box, one case a row: what is set up, the
// answers given, and what must follow.
TEST_F(SchemeEditor, CommitAndProtectionCases)
{
    // prepare changes the store before the editor loads it, act works in the open window, then the
    // target is chosen and OK pressed. An answer is a button number with the text typed into an
    // input box; no text there stands for cancelling it.
    struct Case {
        const char* what;
        // The scheme opened and the entry of the save-to list, which may differ.
        int edited, target;
        std::function<void(OptionState&)> prepare;
        std::function<void(Form22&)> act;
        QList<common::ScriptedAnswer> answers;
        bool result;
        // before is the store as it was once the window had loaded, not as prepare found it.
        std::function<void(const OptionState& before, const OptionState& after, const QStringList& boxes)> check;
    };
    const QString pw = QStringLiteral("Secret-7");
    const Case cases[] = {
        {"into a protected 备用1方案", 1, 2, [](OptionState& o) { o.method(20, 2) = true; }, {}, {}, false,
         [](const OptionState& b, const OptionState& a, const QStringList& boxes) {
             // The refusal comes before anything is written, so texts and methods are both
             // compared with the start.
             EXPECT_EQ(boxes, QStringList {QStringLiteral("“备用1方案”已被保护，无法保存到该方案！")});
             EXPECT_EQ(a.optionTexts, b.optionTexts);
             EXPECT_EQ(a.schemeMethods, b.schemeMethods);
         }},
        {"into an unprotected 备用1方案", 1, 2,
         [&](OptionState& o) {
             // Saving over a scheme copies its content but not its protection: rows 20 and 21 stay
             // those of the target, while its old unlock password is cleared.
             o.method(21, 2) = true;
             o.optionTexts[textUnlock0 + 2] = pw;
             o.method(3, 1) = true;
             o.optionTexts[textRemark0 + 1] = QStringLiteral("常用说明");
         },
         {}, {{1, {}}}, true,
         [](const OptionState&, const OptionState& a, const QStringList& boxes) {
             EXPECT_EQ(boxes, QStringList {QStringLiteral("将常用计算方案内容保存到“备用1方案”？")});
             EXPECT_EQ(common::shownBoxes()[0].captions.value(0), QStringLiteral("保存"));
             EXPECT_TRUE(a.method(3, 2));
             EXPECT_FALSE(a.method(20, 2));
             EXPECT_TRUE(a.method(21, 2)) << "the lock row keeps its value";
             EXPECT_EQ(a.optionTexts[textUnlock0 + 2], QString());
             // Choosing another target adds that scheme's remark below the edited one. The remark
             // here is empty, so just the heading and its line breaks are added.
             EXPECT_EQ(a.optionTexts[textRemark0 + 2], QStringLiteral("常用说明\x07\x07★保存到：\x07\x07"))
                 << "choosing the target appended its remark";
         }},
        {"the question cancelled", 1, 3, {}, {}, {{2, {}}}, false,
         [](const OptionState& b, const OptionState& a, const QStringList&) { EXPECT_EQ(a.optionTexts, b.optionTexts); }},
        {"常用 as the name of 备用2方案", 3, 3, {}, [](Form22& f) { fill(f.Text3, QStringLiteral("常用")); }, {}, false,
         [](const OptionState& b, const OptionState& a, const QStringList& boxes) {
             // The name belongs to the common scheme; the refusal keeps the editor open and the
             // stored name as it was.
             EXPECT_EQ(boxes, QStringList {QStringLiteral("备用2方案不能命名为“常用”")});
             EXPECT_EQ(a.optionTexts[textSpare2Name], b.optionTexts[textSpare2Name]);
         }},
        {"protected for the first time, no password", 2, 2, {}, [](Form22& f) { EXPECT_EQ(uitest::clicked(f.Check5), QString()); }, {{1, std::nullopt}},
         true,
         [](const OptionState&, const OptionState& a, const QStringList& boxes) {
             // Cancelling the password box does not cancel the protection. It is stored without a
             // password, and a later unlock then asks for none.
             EXPECT_TRUE(a.method(20, 2));
             EXPECT_EQ(a.optionTexts[textUnlock0 + 2], QString());
             EXPECT_TRUE(boxes.value(0).startsWith(QStringLiteral("您选择了“方案保护”。")));
         }},
        {"a password with a comma is refused and asked again", 3, 3, {}, [](Form22& f) { EXPECT_EQ(uitest::clicked(f.Check5), QString()); },
         {{1, QStringLiteral("a,b")}, {1, {}}, {1, QStringLiteral("  ok1  ")}}, true,
         [](const OptionState&, const OptionState& a, const QStringList& boxes) {
             // Blanks around the password are trimmed before it is stored.
             EXPECT_EQ(a.optionTexts[textUnlock0 + 3], QStringLiteral("ok1"));
             // The question, the refusal of the comma, and the question once more. The empty
             // second answer in the script belongs to the refusal.
             EXPECT_EQ(boxes.size(), 3) << boxes.join(u'|').toStdString();
             EXPECT_EQ(boxes.value(1), QStringLiteral("不能输入英文逗号。"));
         }},
        {"a two-line remark with a comma", 1, 1, {},
         [](Form22& f) { EXPECT_EQ(uitest::typedOver(f.Text2, QStringLiteral("第一行\n第二,行")), QString()); }, {}, true,
         [](const OptionState&, const OptionState& a, const QStringList&) {
             // The store is a comma-separated line, so a typed comma becomes the full-width one
             // and a line end becomes code 7.
             EXPECT_EQ(a.optionTexts[textRemark0 + 1], QStringLiteral("第一行\x07第二，行"));
         }},
        {"a comma typed inside the remark", 1, 1, [](OptionState& o) { o.optionTexts[textRemark0 + 1] = QStringLiteral("第一行"); },
         [](Form22& f) { EXPECT_EQ(uitest::typedInside(f.Text2, 1, QStringLiteral(",二")), QString()); }, {}, true,
         [](const OptionState&, const OptionState& a, const QStringList&) {
             // Replacing the comma must leave the cursor where it was; if it jumped to an end of
             // the text, the next character would land there instead of after the comma.
             EXPECT_EQ(a.optionTexts[textRemark0 + 1], QStringLiteral("第，二一行"));
         }},
        {"a comma and parentheses typed inside the name of 备用2方案", 3, 3,
         [](OptionState& o) { o.optionTexts[textSpare2Name] = QStringLiteral("甲乙"); },
         [](Form22& f) { EXPECT_EQ(uitest::typedInside(f.Text3, 1, QStringLiteral("a,(b)")), QString()); }, {}, true,
         [](const OptionState&, const OptionState& a, const QStringList&) {
             // Five characters typed one after the other between the two old ones, three of them
             // replaced on the way, and the order must hold.
             EXPECT_EQ(a.optionTexts[textSpare2Name], QStringLiteral("甲a，（b）乙"));
         }},
        {"containers: locked in protected 备用1, moved out of 备用2", 1, 1,
         [](OptionState& o) {
             // Pipeline 1 sits in the protected spare scheme 1 and pipeline 2 in the open spare
             // scheme 2. Ticking both for the common scheme may move only the second.
             o.method(20, 2) = true;
             o.optionTexts[textContainers] = QString(3, C4) + C3 + C4 + tok(QStringLiteral("管1")) + C4 + C4 + C3 + C4
                                             + tok(QStringLiteral("管2")) + C4 + C4;
         },
         [](Form22& f) {
             f.List2[1]->entries()->setTicked(0, true);
             f.List2[1]->entries()->setTicked(1, true);
         },
         {}, true,
         [](const OptionState&, const OptionState& a, const QStringList& boxes) {
             // Pipeline 2 has left the third preset for the first, and pipeline 1 has stayed in
             // the second, so each is still assigned once.
             EXPECT_EQ(a.optionTexts[textContainers], C4 + tok(QStringLiteral("管2")) + C4 + C4 + C3 + C4 + tok(QStringLiteral("管1"))
                                                          + C4 + C4 + C3 + QString(3, C4));
             EXPECT_EQ(boxes, QStringList {QStringLiteral(" 管1 已被锁定在备用1计算方案中，无法重新预设 管1 的计算方案。\n")});
         }},
        {"nothing ticked: four empty lists", 3, 3, {}, {}, {}, true,
         [](const OptionState&, const OptionState& a, const QStringList&) {
             // The separators must be written even without a tick, or the position of the lists
             // within the preset would be lost.
             EXPECT_EQ(a.optionTexts[textContainers].split(C3).value(2), QString(3, C4));
         }},
        {"the current scheme, edited", 0, 0, [](OptionState& o) { o.method(20, 0) = true; },
         [](Form22& f) { EXPECT_EQ(uitest::clicked(f.Option1[13]), QString()); }, {}, true,
         [](const OptionState& b, const OptionState& a, const QStringList&) {
             EXPECT_EQ(a.optionTexts[textContainers], b.optionTexts[textContainers]);
             // Option index and method row are different numbers: option 13 is stored in row 15.
             EXPECT_TRUE(a.method(15, 0));
             EXPECT_TRUE(a.method(20, 0)) << "velk6's detail-table flag stays";
         }},
        {"the common scheme into 当前方案 asks and clears nothing else", 1, 0, {}, {}, {{1, {}}}, true,
         [](const OptionState& b, const OptionState& a, const QStringList& boxes) {
             EXPECT_EQ(boxes.size(), 1);
             // Scheme 0 as target has no password of its own, and the password of the edited
             // scheme must not be touched in its place.
             EXPECT_EQ(a.optionTexts[textUnlock0 + 1], b.optionTexts[textUnlock0 + 1]);
         }},
        {"unlock: a wrong password keeps the lock", 2, 2,
         [&](OptionState& o) {
             o.method(20, 2) = true;
             o.optionTexts[textUnlock0 + 2] = pw;
         },
         [](Form22& f) {
             EXPECT_EQ(uitest::clicked(f.Check5), QString());
             // The click unticks the box, and the wrong password must put the tick back.
             EXPECT_TRUE(f.Check5->isChecked());
             EXPECT_FALSE(f.schemeEditable);
         },
         {{1, QStringLiteral("guess")}}, true,
         [&](const OptionState&, const OptionState& a, const QStringList& boxes) {
             EXPECT_EQ(boxes, (QStringList {QStringLiteral("请输入解锁口令："), QStringLiteral("口令错误！")}));
             // The commit still succeeds, because a protected scheme may be saved into itself;
             // lock and password come out as they went in.
             EXPECT_EQ(a.optionTexts[textUnlock0 + 2], pw);
             EXPECT_TRUE(a.method(20, 2));
         }},
        {"unlock: the right password clears it at once", 2, 2,
         [&](OptionState& o) {
             o.method(20, 2) = true;
             o.optionTexts[textUnlock0 + 2] = pw;
         },
         [](Form22& f) {
             EXPECT_EQ(uitest::clicked(f.Check5), QString());
             EXPECT_FALSE(f.Check5->isChecked());
             EXPECT_TRUE(f.schemeEditable);
             EXPECT_TRUE(f.Frame2->isEnabledTo(f.Frame3[2]));
         },
         {{1, pw}}, true,
         [](const OptionState&, const OptionState& a, const QStringList& boxes) {
             EXPECT_EQ(boxes, (QStringList {QStringLiteral("请输入解锁口令："), QStringLiteral("写保护已解除。")}));
             // The password is dropped together with the lock, so protecting the scheme again
             // starts with a new one.
             EXPECT_EQ(a.optionTexts[textUnlock0 + 2], QString());
             EXPECT_FALSE(a.method(20, 2));
         }},
        {"unlock without a stored password asks nothing", 3, 3, [](OptionState& o) { o.method(20, 3) = true; },
         [](Form22& f) { EXPECT_EQ(uitest::clicked(f.Check5), QString()); }, {}, true,
         [](const OptionState&, const OptionState&, const QStringList& boxes) {
             EXPECT_EQ(boxes, QStringList {QStringLiteral("写保护已解除。")});
         }},
    };
    state.currentSchemeAvailable = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // editor() works on the fixture's state, so a fresh one is swapped in for the case and the
        // original is parked in fresh. The swap at the end of the loop puts it back, which keeps
        // one case from affecting the next.
        PlanbayState fresh;
        fresh.programFolder = state.programFolder;
        fresh.options = state.options;
        fresh.currentSchemeAvailable = true;
        std::swap(fresh, state);
        if (c.prepare)
            c.prepare(state.options);
        // Boxes raised by the loading are kept apart: the second scriptAnswers below starts the
        // record over, so check sees those of the case alone.
        common::scriptAnswers({});
        auto f = editor(c.edited, {}, QStringLiteral("常用计算方案内容"));
        const OptionState before = state.options;
        common::scriptAnswers(c.answers);
        if (c.act)
            c.act(*f);
        // Chosen only if it differs, since choosing a target changes the remark.
        if (f->Combo1->currentIndex() != c.target)
            choose(f->Combo1, c.target);
        EXPECT_EQ(ok(*f), c.result);
        c.check(before, state.options, boxTexts());
        std::swap(fresh, state);
    }
    // The passwords typed never reach the dialog log.
    QFile log(common::dialogLogPath());
    const QString logged = log.open(QIODevice::ReadOnly) ? text::fromGbk(log.readAll()) : QString();
    EXPECT_FALSE(logged.contains(pw));
    EXPECT_FALSE(logged.contains(QStringLiteral("ok1")));
}

// Each explanation is built from the control's name and index, the three Combo4 selections, the
// totals text and the six function slots. No text at all is different from an empty one, so the
// helper shows it as a marker.
TEST(SchemeExplanations, TheTextsAreExactToTheCharacter)
{
    // The slots cover the three forms: a function name in brackets, an expression in braces, and
    // an empty slot.
    const std::array<QString, 6> functionTexts {QStringLiteral("[标准体积函数]"), QStringLiteral("{1+'油温_℃'}"), QString(),
                                        QStringLiteral("[罐钢膨系数函数]"), QString(), QString()};
    // A selection of -1 means that nothing is chosen in that list.
    const auto text = [&](const char* name, int index, std::array<int, 3> combo4 = {-1, -1, -1}, const QString& totals = {}) {
        return explanationFor(QString::fromLatin1(name), index, combo4, totals, functionTexts).text.value_or(QStringLiteral("<none>"));
    };
    const QString crlf = QStringLiteral("\r\n");
    EXPECT_EQ(text("Option1", 13), QStringLiteral("    桶数 = 油量t / b") + crlf + QStringLiteral("　　——公式中：b =( 0.158984 × 15.6℃密度 × 空气浮力系数F )"));
    EXPECT_EQ(text("Option1", 0), QStringLiteral("　　在查标准密度和体积修正系数时，不论密度还是温度， 只要介于两个相邻表载值之间，都使用内插法。"));
    const QString totals = text("Combo3", 1, {-1, -1, -1}, QStringLiteral("罐量 + 管线量 "));
    EXPECT_EQ(totals.split(crlf).value(1), QStringLiteral("　　合计毛量_t = 罐毛量_t + 管线毛量_t "));
    EXPECT_EQ(totals.split(crlf).value(4), QStringLiteral("　　合计净桶 = 罐净桶 + 管线净桶 "));
    // The text for no total has nothing to rename and is taken as it is. Label3(1) explains the
    // same thing as Combo3(1).
    EXPECT_EQ(text("Label3", 1, {-1, -1, -1}, QStringLiteral("无 ")).split(crlf).value(2), QStringLiteral("　　合计净量_t = 无 "));
    // Entry 6 of the tank list is its function, which is kept in slot 3.
    EXPECT_EQ(text("Combo4", 0, {6, -1, -1}),
              QStringLiteral("　　罐壁钢体热膨胀修正系数 = [罐钢膨系数函数]") + crlf
                  + QStringLiteral("　　——公式中[罐钢膨系数函数]为用户在选录栏中输入的函数名。若选该项，计算时会自动采用选录栏中名为[罐钢膨系数函数]的函数值作为钢膨系数。")
                  + crlf + QStringLiteral("　　(右击选项名称或按住F2可修改自定义函数名)"));
    const QStringList expression = text("Option1", 17).split(crlf);
    // Option 17 uses slot 1. Braces mark an expression, so the wording speaks of the content of
    // the function instead of its name.
    EXPECT_EQ(expression.value(0), QStringLiteral("　　静压力修正值 = {1+'油温_℃'}"));
    EXPECT_TRUE(expression.value(1).contains(QStringLiteral("为用户在选项卡中输入的函数内容")));
    EXPECT_EQ(expression.value(2), QStringLiteral("　　(右击选项名称或按住F2可修改自定义函数内容)"));
    const QStringList empty = text("Option1", 18).split(crlf);
    // Option 18 uses the empty slot 2. The sentences are built all the same, with nothing where
    // the name would stand.
    EXPECT_EQ(empty.value(0), QStringLiteral("　　桶吨系数 = "));
    EXPECT_EQ(empty.value(1), QStringLiteral("　　——公式中为用户在选录栏中输入的函数名。若选该项，计算时会自动采用选录栏中名为的函数值作为桶吨系数。"));
    EXPECT_EQ(text("Check1", 2), QStringLiteral("　　流量计体积压力系数"));
    EXPECT_EQ(text("Check1", 4), QStringLiteral("　　计算盘点量、末次收付量之后,提示更新一个明细表的汇总量及汇总表合计量。"));
    // The selection is a position, not a code: position 3 of the pipeline list is code 6, the
    // function, which is kept in slot 4.
    EXPECT_EQ(text("Label5", 1, {-1, 3, -1}).split(crlf).value(0), QStringLiteral("　　管壁钢体热膨胀修正系数 = ")) << "an empty slot";
    EXPECT_EQ(text("Combo4", 2, {-1, -1, 2}).split(crlf).size(), 4);
    EXPECT_EQ(text("Label5", 0, {3, -1, -1}).split(crlf).value(1),
              QStringLiteral("　　——公式中：t壁为罐壁温度，有保温时t壁=计量温度；无保温时t壁=(计量温度+环境温度)/2　　若环境温度被输入空值则默认为等于计量温度。"));
    // Indexes and names that explain nothing.
    for (const auto& [name, index] : {std::pair {"Check1", 0}, {"Label3", 0}, {"Option1", 19}, {"Option1", 20}, {"Combo3", 0}})
        EXPECT_FALSE(explanationFor(QString::fromLatin1(name), index, {-1, -1, -1}, {}, functionTexts).text) << name << index;
    EXPECT_FALSE(explanationFor(QStringLiteral("Combo4"), 0, {-1, -1, -1}, {}, functionTexts).text) << "no selection";
}

// Explaining a control also decides what F2 does. If it explains a function, Timer1 runs and
// currentFunctionSlot names the slot; for other controls the timer stops.
TEST_F(SchemeEditor, MarksTooltipsAndTheF2Shortcut)
{
    // The fifth group is 0623, so scheme 1 has vehicle code 6, the function entry with slot 5.
    state.options.optionTexts[textDigits] = QStringLiteral("01230123012301230623");   // vehicle code of scheme 1: 6
    state.options.method(20, 1) = true;
    auto f = editor(1);
    EXPECT_TRUE(f->Timer1->isActive()) << "the last combo set by the loading shows its function";
    EXPECT_EQ(f->currentFunctionSlot, 5);
    EXPECT_EQ(f->Combo4[2]->toolTip(), QStringLiteral("右击选项名称或按住F2可编辑函数"));
    EXPECT_TRUE(f->Text1->toPlainText().startsWith(QStringLiteral("　　舱壁钢体热膨胀修正系数 = [车船钢膨系数函数]")));

    // A locked scheme: the explained control is red and disabled, the next call gives it back.
    f->选项提示(QStringLiteral("Option1"), 6, false);
    const QWidget* tab = f->Frame3[1];
    // Checked against the tab frame, as tabs not shown are disabled as a whole.
    EXPECT_FALSE(f->Option1[6]->isEnabledTo(tab));
    EXPECT_FALSE(f->Timer1->isActive());
    f->选项提示(QStringLiteral("Option1"), 7, false);
    EXPECT_TRUE(f->Option1[6]->isEnabledTo(tab));
    EXPECT_FALSE(f->Option1[7]->isEnabledTo(tab));
    EXPECT_EQ(f->Option1[7]->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    // The label is explained in place of the list beside it, so the list is the control that gets
    // marked.
    f->选项提示(QStringLiteral("Label3"), 1, false);
    EXPECT_FALSE(f->Combo3->isEnabledTo(tab));
    EXPECT_TRUE(f->Option1[7]->isEnabledTo(tab));

    // F2: opens the input once per press on the slot last explained, never twice at once.
    const struct {
        const char* what;
        const char* option;
        int index;
        bool down;
        int slot;   // -1: nothing opens
    } steps[] = {
        {"after a plain option", "Option1", 3, true, -1},
        {"after 静压力函数", "Option1", 17, true, 1},
        {"F2 up", "Option1", 17, false, -1},
        {"after the tank list's function", "Combo4", 0, true, -1},   // Combo4(0) shows no function entry
    };
    int opened = -1;
    int depth = 0;
    const auto input = [&](QDialog& d) {
        ++depth;
        // Checks re-entry: the timer goes on while the input is open, and with F2 still held a
        // further tick could open a second one on top.
        f->Timer1_Timer();   // a tick while it is open opens nothing more
        EXPECT_TRUE(d.findChild<QLineEdit*>(QStringLiteral("Text1(0)")));
        // With the scheme locked the user may look at the function through F2 but not change it.
        EXPECT_FALSE(d.findChild<QLineEdit*>(QStringLiteral("Text1(0)"))->isEnabled()) << "the F2 route of a locked scheme";
        opened = f->currentFunctionSlot;
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        opened = -1;
        depth = 0;
        f->选项提示(QString::fromLatin1(s.option), s.index, false);
        f->f2Down = s.down;
        // The tick may block inside a modal dialog, so the checks run from the callback. If no
        // dialog opens, the callback does not run and opened stays -1.
        testsupport::whileModal([&] { f->Timer1_Timer(); }, input);
        EXPECT_EQ(opened, s.slot);
        EXPECT_LE(depth, 1);
    }
    // The key filter sees F2 wherever it is pressed.
    QTest::keyPress(f.get(), Qt::Key_F2);
    EXPECT_TRUE(f->f2Down);
    QTest::keyRelease(f.get(), Qt::Key_F2);
    EXPECT_FALSE(f->f2Down);
}

// A digit key sets the decimals of the selected entry, plus and minus step them, and other keys
// are ignored. A right click brings up the spin box for the entry.
TEST_F(SchemeEditor, DecimalsListKeysAndSpin)
{
    state.options.optionTexts[textDecimals0 + 1] = QString(53, u'3');
    auto f = editor(1);
    // The starting digit is 3. At 9 a plus changes nothing more but still counts as an edit, while
    // the unknown key x does not.
    const struct {
        int entry;
        QChar key;
        QChar digit;
        bool edited;
    } cases[] = {{0, u'5', u'5', true}, {0, u'x', u'5', false}, {1, u'+', u'4', true},
                 {2, u'-', u'2', true}, {3, u'9', u'9', true},  {3, u'+', u'9', true}};
    for (const auto& c : cases) {
        // Reset for each key, so the flag shows what this key did and not an earlier one.
        f->schemeEdited = false;
        ASSERT_EQ(uitest::clickedEntry(f->List1, c.entry), QString());
        QTest::keyClick(f->List1, char(c.key.unicode()));
        EXPECT_TRUE(f->List1->item(c.entry)->text().endsWith(c.digit)) << c.entry << " " << int(c.key.unicode());
        EXPECT_EQ(f->schemeEdited, c.edited) << int(c.key.unicode());
    }
    // The store order again: entries 0 to 2 give 5, 4 and 2, then position 4 takes the untouched 3
    // of entry 4, and position 5 the 9 of entry 3.
    EXPECT_EQ(decimalsText(f->view().decimals).left(5), QStringLiteral("54239"));
    f->schemeEdited = false;
    ASSERT_EQ(uitest::clickedEntry(f->List1, 2), QString());
    // The right click must move the selection from entry 2 to entry 4 first, or the spin box would
    // change the wrong entry.
    ASSERT_EQ(uitest::clickedEntry(f->List1, 4, Qt::RightButton), QString());
    EXPECT_EQ(f->List1->currentRow(), 4);
    EXPECT_TRUE(f->UpDown1->isVisible());
    EXPECT_EQ(f->UpDown1->value(), 3);
    EXPECT_TRUE(f->schemeEdited) << "the spin took the entry's own digit";
    // The spin stepped up four times with the keyboard.
    ASSERT_EQ(uitest::clicked(f->UpDown1), QString());
    // From 3, four steps up give 7, and the list entry has to follow along.
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(f->UpDown1, Qt::Key_Up);
    EXPECT_TRUE(f->List1->item(4)->text().endsWith(u'7'));

    // A locked scheme refuses keys.
    state.options.method(20, 1) = true;
    // A second editor over the same state. It shows 3 again because the changes of the first one
    // were not committed.
    auto locked = editor(1);
    common::scriptAnswers({});
    ASSERT_EQ(uitest::clickedEntry(locked->List1, 0), QString());
    QTest::keyClick(locked->List1, '1');
    ASSERT_EQ(boxTexts(), QStringList {QStringLiteral("锁定了，禁止修改！")});
    EXPECT_TRUE(locked->List1->item(0)->text().endsWith(u'3'));
}

// A head box ticks its members when clicked, and shows full, empty or grey when they change. The
// two directions must not feed each other, or a grey head would tick or clear the remaining
// members.
TEST_F(SchemeEditor, GroupBoxesFollowTheirMembers)
{
    auto f = editor(1);
    // Boxes 2 to 7 belong to head 0, boxes 8 to 15 to head 1.
    for (int i = 2; i <= 7; ++i)
        tick(f->Check2[size_t(i)], false);
    EXPECT_EQ(f->Check2[0]->checkState(), Qt::Unchecked);
    ASSERT_EQ(uitest::clicked(f->Check2[0]), QString());
    for (int i = 2; i <= 7; ++i)
        EXPECT_TRUE(f->Check2[size_t(i)]->isChecked());
    tick(f->Check2[3], false);
    EXPECT_EQ(f->Check2[0]->checkState(), Qt::PartiallyChecked);
    // Unticking box 3 turned the head grey; box 2 must have kept its tick.
    EXPECT_FALSE(f->Check2[2]->isChecked() == false) << "the grey head passes nothing back";
    for (int i = 8; i <= 15; ++i)
        tick(f->Check2[size_t(i)], i < 13);
    EXPECT_EQ(f->Check2[1]->checkState(), Qt::PartiallyChecked) << "five of eight";
    // A setting the window keeps hidden, which only the load sets: outside the group.
    f->Check2[16]->setChecked(!f->Check2[16]->isChecked());
    EXPECT_EQ(f->Check2[1]->checkState(), Qt::PartiallyChecked);
    // The group tick of the pipelines clicked as the user clicks it (the
    // click gives it the focus, which lets it tick its list).
    ASSERT_EQ(uitest::clicked(f->Check3[1]), QString());
    EXPECT_TRUE(f->List2[1]->entries()->ticked(0));
    EXPECT_TRUE(f->List2[1]->entries()->ticked(1));
    // With one of the two pipelines unticked again the head goes grey, this time through the list.
    EXPECT_EQ(uitest::toggledTick(f->List2[1], 0), QString());
    EXPECT_EQ(f->Check3[1]->checkState(), Qt::PartiallyChecked);
    // Tabs: only the frame shown is enabled.
    QTest::mouseClick(f->SSTab1->tabBar(), Qt::LeftButton, {}, f->SSTab1->tabBar()->tabRect(2).center());
    EXPECT_FALSE(f->Frame3[0]->isEnabled());
    EXPECT_TRUE(f->Frame3[2]->isEnabled());
    f->hide();
}

// The first character of the slot decides the mode: a brace means an expression, anything else a
// function name. The form shows the text without its enclosing characters and puts them back on
// OK.
TEST(SchemeFunctionInput, TextsOfTheTwoModes)
{
    ensureApp();
    // Enclosing characters typed by the user may not stay in the text: brackets are dropped from a
    // name, while brackets and braces in an expression become parentheses. An emptied box gives an
    // empty slot, not an empty pair of brackets.
    const struct {
        QString slot;
        bool expressionMode;
        QString shown;
        std::optional<QString> typed;   // nullopt: unchanged
        QString stored;
    } cases[] = {
        {QStringLiteral("[罐钢膨系数函数]"), false, QStringLiteral("罐钢膨系数函数"), std::nullopt, QStringLiteral("[罐钢膨系数函数]")},
        {QStringLiteral("{'a'*2}"), true, QStringLiteral("'a'*2"), std::nullopt, QStringLiteral("{'a'*2}")},
        {QString(), false, QString(), QStringLiteral("a[b]c"), QStringLiteral("[abc]")},
        {QStringLiteral("{x}"), true, QStringLiteral("x"), QStringLiteral("max({a},[b])"), QStringLiteral("{max((a),(b))}")},
        {QStringLiteral("[x]"), false, QStringLiteral("x"), QString(), QString()},
        {QStringLiteral("abc"), false, QStringLiteral("abc"), std::nullopt, QStringLiteral("[abc]")},
    };
    // Typed over the box's text: clicked, all selected, typed.
    auto typeOver = [](QWidget* box, const QString& text) {
        ASSERT_EQ(uitest::clicked(box), QString());
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        // Typing an empty text presses no key, so the selected text has to be deleted explicitly.
        if (text.isEmpty())
            QTest::keyClick(box, Qt::Key_Delete);
        uitest::type(box, text);
    };
    for (const auto& c : cases) {
        // The form is given this variable and writes the result into it, so it must outlive the
        // form.
        QString handOver = c.slot;
        Form3 f(handOver);
        EXPECT_EQ(f.Option1[1]->isChecked(), c.expressionMode) << c.slot.toStdString();
        // isVisibleTo answers for a form that is not shown itself, where isVisible would be false
        // in both modes.
        EXPECT_EQ(f.Frame1[1]->isVisibleTo(&f), c.expressionMode);
        EXPECT_EQ(c.expressionMode ? f.expressionBox->toPlainText() : f.nameBox->text(), c.shown);
        if (c.typed)
            typeOver(c.expressionMode ? static_cast<QWidget*>(f.expressionBox) : f.nameBox, *c.typed);
        EXPECT_EQ(uitest::clicked(f.Command1[1]), QString());
        EXPECT_EQ(handOver, c.stored) << c.slot.toStdString();
    }
    QString kept = QStringLiteral("[k]");
    Form3 cancelled(kept);
    typeOver(cancelled.nameBox, QStringLiteral("changed"));
    // Button 0 cancels and button 1 accepts. After cancelling, the string handed over keeps its
    // old value in spite of the typing.
    EXPECT_EQ(uitest::clicked(cancelled.Command1[0]), QString());
    EXPECT_EQ(kept, QStringLiteral("[k]"));
    QString switched = QString();
    Form3 modes(switched);
    typeOver(modes.nameBox, QStringLiteral("name"));
    EXPECT_EQ(uitest::clicked(modes.Option1[1]), QString());
    EXPECT_EQ(uitest::clicked(modes.Command1[1]), QString());
    // The name typed before switching is ignored, and the expression box is empty, hence an empty
    // slot.
    EXPECT_EQ(switched, QString()) << "only the chosen mode's box counts";
}

// Follows one scheme file through its life: made by the manager from the common scheme, taken over
// as the current scheme, saved unchanged, renamed, and finally deleted. The refusals of bad names
// come in between.
TEST_F(SchemeEditor, SchemeFilesFromTheManagerAndTheEditor)
{
    // The default name is built from the clock as year, month, day, hour, minute and second with
    // two digits each, so the time has to stand still: 261214113005.
    text::clock::setFixed(QDateTime(QDate(2026, 12, 14), QTime(11, 30, 5)));
    OptionState& o = state.options;
    o.method(3, 1) = true;
    o.method(17, 1) = true;
    o.optionTexts[textDigits] = QStringLiteral("01230123012303230123");
    o.optionTexts[textRemark0 + 1] = QStringLiteral("\"常用\"说明\x07第二行");
    // Scheme 1 has a function with each of the escapes: code 7 for a comma, 0x17 for a line end
    // and 5 for a quote. The literal is split before the b, which would otherwise count as a hex
    // digit of the escape.
    o.optionTexts[textFunctions] = QStringLiteral("\x03{f(a\x07" "b)\x17\x05x\x05}\x04\x04\x04\x04\x04\x04\x03\x03\x03");
    // 新建 with the default name.
    Form4 manager(state);
    common::scriptAnswers({{1, QStringLiteral("非自动261214113005")}});
    EXPECT_EQ(uitest::clicked(manager.Command1[0]), QString());
    // A single box, the question for the name; a free and valid name raises no other.
    ASSERT_EQ(common::shownBoxes().size(), 1);
    EXPECT_EQ(common::shownBoxes()[0].defaultInput, QStringLiteral("非自动261214113005"));
    const QString made = common::schemeFilePath(dir.path(), QStringLiteral("非自动261214113005"));
    ASSERT_TRUE(QFile::exists(made));
    // The new file is selected at once, and with a selection the second button becomes usable.
    EXPECT_EQ(manager.List1->currentRow(), 0);
    EXPECT_TRUE(manager.Command1[1]->isEnabled());
    const auto file = common::readSchemeFile(made);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->remark(), o.optionTexts[textRemark0 + 1]);
    EXPECT_EQ(file->functionLine(), o.optionTexts[textFunctions].split(C3)[1]);
    // The codes of scheme 1, one from each group of four: from 0123 0123 0123 0323 0123 the second
    // digits are 1, 1, 1, 3, 1.
    EXPECT_EQ(file->line(40), QStringLiteral("11131"));
    EXPECT_EQ(file->line(41), QString(53, u'1'));
    // Run at once in velk6: the current scheme becomes the common scheme.
    OptionState run = o;
    QString decimals0 = run.optionTexts[textDecimals0];
    // The decimals are handed over on their own, so the result is in decimals0 and not among the
    // texts of run.
    common::takeIntoCurrentScheme(*file, run.schemeMethods, run.schemeInputs, run.optionTexts[textFunctions], run.optionTexts[textDigits],
                                  decimals0);
    for (int r = 1; r <= 21; ++r)
        EXPECT_EQ(run.method(r, 0), o.method(r, 1)) << r;
    // Only the part of scheme 0 is replaced within the functions text; the comparison picks the
    // parts out by their separator.
    EXPECT_EQ(run.optionTexts[textFunctions].split(C3)[0], o.optionTexts[textFunctions].split(C3)[1]);
    EXPECT_EQ(decimals0, o.optionTexts[textDecimals0 + 1]);

    // The editor loads it and saves it unchanged: the same bytes.
    QFile before(made);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    // Bytes and not parsed content are compared, so a change in quoting, line ends or encoding
    // would be noticed as well.
    const QByteArray bytes = before.readAll();
    before.close();
    {
        auto f = editor(kFileScheme, QStringLiteral("非自动261214113005"));
        EXPECT_EQ(f->schemeFunctionSlots[0], QStringLiteral("{f(a,b)\r\n'x'}")) << "the store's escapes undone";
        // In a remark code 7 is a line break, although the same code is a comma in the function
        // text above.
        EXPECT_EQ(f->Text2->toPlainText(), QStringLiteral("\"常用\"说明\n第二行"));
        common::scriptAnswers({});
        EXPECT_EQ(uitest::clicked(f->Command1[0]), QString());
        EXPECT_EQ(boxTexts(), QStringList {QStringLiteral("非自动方案“非自动261214113005”保存完毕")});
        QFile after(made);
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        EXPECT_EQ(after.readAll(), bytes);
    }
    // Renamed in the editor: Y.cp rewritten, X.cp gone, no question.
    {
        // Changing the name while the target entry stays the same is a rename: the file under the
        // new name is written and the old one removed.
        auto f = editor(kFileScheme, QStringLiteral("非自动261214113005"));
        fill(f->Text3, QStringLiteral("改名"));
        common::scriptAnswers({});
        EXPECT_EQ(uitest::clicked(f->Command1[0]), QString());
        EXPECT_EQ(boxTexts(), QStringList {QStringLiteral("非自动方案“改名”保存完毕")});
        EXPECT_FALSE(QFile::exists(made));
        EXPECT_TRUE(QFile::exists(common::schemeFilePath(dir.path(), QStringLiteral("改名"))));
    }
    // A clash, a protected target, names that are no file names.
    ASSERT_TRUE(common::writeSchemeFile(common::schemeFilePath(dir.path(), QStringLiteral("保护")), [] {
        common::SchemeContent c;
        // Row 20 protects a scheme file in the same way as a scheme of the store.
        c.methods[20] = true;
        return c;
    }()));
    {
        auto f = editor(kFileScheme, QStringLiteral("改名"));
        // One editor serves all rows, which works because a refused save leaves it open for the
        // next try.
        const struct {
            QString entry, name, message;
        } refusals[] = {
            {QStringLiteral("改名"), QStringLiteral("常用方案"), QStringLiteral("不能改名为“常用方案”与其它非自动方案重名！")},
            {QStringLiteral("保护"), QStringLiteral("保护"), QStringLiteral("“保护”已被保护，无法保存到该方案！")},
            {QStringLiteral("改名"), QStringLiteral("../x"), QStringLiteral("方案名称不能含有“/”、“..”或控制字符。")},
            {QStringLiteral("改名"), QStringLiteral("a/b"), QStringLiteral("方案名称不能含有“/”、“..”或控制字符。")},
        };
        for (const auto& r : refusals) {
            choose(f->Combo1, f->Combo1->findText(r.entry));
            fill(f->Text3, r.name);
            common::scriptAnswers({});
            EXPECT_EQ(uitest::clicked(f->Command1[0]), QString());
            EXPECT_EQ(boxTexts(), QStringList {r.message}) << r.name.toStdString();
            EXPECT_FALSE(f->isHidden() && f->result() == QDialog::Accepted);
        }
    }
    // The manager refuses the same names and an existing one; nothing leaves the folder.
    for (const QString& name : {QStringLiteral("../x"), QStringLiteral("a/b"), QStringLiteral("改名")}) {
        common::scriptAnswers({{1, name}});
        EXPECT_EQ(uitest::clicked(manager.Command1[0]), QString());
        // Two boxes for each name: the question and the refusal. The record then holds those of
        // the last name, the one that exists already.
        ASSERT_EQ(common::shownBoxes().size(), 2) << name.toStdString();
    }
    EXPECT_EQ(common::shownBoxes()[1].text, QStringLiteral("方案《 改名 》已经存在，请换一个名字！"));
    // Looks in the parent of the program folder, where a name taken literally as a path would have
    // put the file.
    EXPECT_FALSE(QFile::exists(QDir(dir.path()).absoluteFilePath(QStringLiteral("../x.cp"))));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("a/b.cp"))));
    // One order everywhere: the manager, the editor's save targets.
    Form4 fresh(state);
    QStringList managerNames;
    for (int i = 0; i < fresh.List1->count(); ++i)
        managerNames << fresh.List1->item(i)->text();
    EXPECT_EQ(managerNames, common::schemeNames(dir.path()));
    auto f = editor(1);
    QStringList targets;
    // The four schemes of the store take entries 0 to 3. The files follow, and the last entry of
    // the list is not one of them.
    for (int i = 4; i < f->Combo1->count() - 1; ++i)
        targets << f->Combo1->itemText(i);
    EXPECT_EQ(targets, managerNames);
    // 删除 the first of two: the next one moves up and is selected; a file
    // that cannot go stays listed.
    ASSERT_EQ(uitest::clickedEntry(fresh.List1, 0), QString());
    // Button 1 confirms the deletion. The script is set again for the second one, because an
    // answer is used up by its box.
    common::scriptAnswers({{1, {}}});
    EXPECT_EQ(uitest::clicked(fresh.Command1[2]), QString());
    EXPECT_EQ(fresh.List1->count(), 1);
    EXPECT_EQ(fresh.List1->currentRow(), 0);
    common::scriptAnswers({{1, {}}});
    EXPECT_EQ(uitest::clicked(fresh.Command1[2]), QString());
    EXPECT_EQ(fresh.List1->count(), 0);
    // With the list empty there is no selection, and the button that needs one must be disabled.
    EXPECT_FALSE(fresh.Command1[1]->isEnabled());
    EXPECT_TRUE(common::schemeNames(dir.path()).isEmpty());
}

// Goes the whole way from the settings block through the options dialog into the four editors and
// back out as a reply.
TEST_F(SchemeEditor, TheOptionsDialogOpensEachScheme)
{
    QString block(189, u'0');
    // Offset 41 is row 0 of scheme 0 and offset 61 its row 20, which is not a protection in this
    // scheme.
    block[41] = u'1';        // document open
    block[41 + 20] = u'1';   // a detail table shown
    block += u',';
    // Text 1 is the name of the first spare scheme. The second has none and must appear under its
    // default name.
    for (int i = 0; i < 45; ++i)
        block += (i == 1 ? QStringLiteral("甲") : QString()) + u',';
    state.options = parseSettingsBlock(block);
    Form1 form(state);
    form.Form_Load();
    form.sendReply = [](const QString&) {};
    QStringList captions;
    // Runs inside whichever dialog opens. It changes only the current scheme, whose editor has no
    // protection box to show.
    const auto look = [&](QDialog& d) {
        captions << d.windowTitle();
        if (auto* e = qobject_cast<Form22*>(&d)) {
            EXPECT_EQ(e->editedScheme(), markedScheme(state.options));
            if (e->editedScheme() == 0) {
                EXPECT_TRUE(e->Check5->isHidden());
                EXPECT_EQ(uitest::clicked(e->Option1[13]), QString());
                EXPECT_TRUE(ok(*e));
            }
        }
    };
    // The buttons open the common, the first spare, the second spare and the current scheme, in
    // this order.
    for (int i = 0; i < 4; ++i)
        testsupport::whileModal([&] { EXPECT_EQ(uitest::clicked(form.Command2[i]), QString()); }, look);
    EXPECT_EQ(captions, (QStringList {QStringLiteral("常用计算方案内容"), QStringLiteral("甲计算方案内容"), QStringLiteral("备用2计算方案内容"),
                                      QStringLiteral("当前记录计算方案内容")}));
    EXPECT_TRUE(state.currentSchemeEdited);
    QString reply;
    form.sendReply = [&](const QString& r) { reply = r; };
    EXPECT_EQ(uitest::clicked(form.Command1[1]), QString());
    ASSERT_FALSE(reply.isEmpty());
    // One place for the leading code 1, then 41 option flags. This digit is set by the accepted
    // edit of the current scheme.
    EXPECT_EQ(reply[1 + 41], u'1') << "row 0 of scheme 0: velk6 computes the current record again";
}

// Runs without the environment variable too: the windows are still drawn and their size checked,
// but no pictures are saved.
TEST_F(SchemeEditor, PicturesOfTheWindows)
{
    const QString out = qEnvironmentVariable("VELK_GRAB_DIR");
    state.options.optionTexts[textRemark0 + 1] = QStringLiteral("常用方案的说明\x07第二行");
    auto f = editor(1);
    f->show();
    for (int t = 0; t < 3; ++t) {
        QTest::mouseClick(f->SSTab1->tabBar(), Qt::LeftButton, {}, f->SSTab1->tabBar()->tabRect(t).center());
        // The second tab is taken with an explained option, so the picture shows the red mark and
        // the explanation text.
        if (t == 1)
            f->选项提示(QStringLiteral("Option1"), 4, false);
        const QImage image = f->grab().toImage();
        EXPECT_EQ(image.size(), f->size());
        if (!out.isEmpty())
            image.save(out + QStringLiteral("/planbay_form22_tab%1.png").arg(t));
    }
    QString handOver = QStringLiteral("{'液位_m'*2}");
    Form3 form3(handOver, f.get());
    form3.show();
    Form4 manager(state);
    // Entries put straight into the list; no files stand behind them, which is enough for a
    // picture.
    manager.List1->addItems({QStringLiteral("非自动261214113005"), QStringLiteral("夏季方案")});
    manager.show();
    QTest::qWait(0);
    if (!out.isEmpty()) {
        form3.grab().save(out + QStringLiteral("/planbay_form3.png"));
        manager.grab().save(out + QStringLiteral("/planbay_form4.png"));
    }
    f->hide();
}

// Failures are provoked with directories in place of scheme files, because file permissions would
// not hold back a test run as root.
TEST_F(SchemeEditor, FailuresAreReportedAndTheListsShowTheDisk)
{
    state.options.optionTexts[textRemark0 + 1] = QStringLiteral("第一行\x07第二行");
    // This file carries the two-line remark for the tip further down; the other one has default
    // content.
    ASSERT_TRUE(common::writeSchemeFile(common::schemeFilePath(dir.path(), QStringLiteral("甲")), fileContentOf(state.options, 1)));
    ASSERT_TRUE(common::writeSchemeFile(common::schemeFilePath(dir.path(), QStringLiteral("乙")), {}));
    // A file that cannot be written: the editor says so and stays open; no completion message.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("目录.cp")));
    auto f = editor(kFileScheme, QStringLiteral("甲"));
    fill(f->Text3, QStringLiteral("目录"));
    common::scriptAnswers({});
    EXPECT_EQ(uitest::clicked(f->Command1[0]), QString());
    ASSERT_EQ(boxTexts().size(), 1);
    EXPECT_TRUE(boxTexts()[0].startsWith(QStringLiteral("非自动方案“目录”无法写入："))) << boxTexts()[0].toStdString();
    // Nothing was saved, so the editor may not close as accepted, and the rename must not have
    // removed the old file.
    EXPECT_NE(f->result(), QDialog::Accepted);
    EXPECT_TRUE(QFile::exists(common::schemeFilePath(dir.path(), QStringLiteral("甲")))) << "the old name stays";

    Form4 manager(state);
    // The directory named like a scheme file is not listed as a scheme.
    ASSERT_EQ(manager.List1->count(), 2);
    // The row is looked up, so the test does not depend on how the two names are sorted.
    const int row = manager.List1->row(manager.List1->findItems(QStringLiteral("甲"), Qt::MatchExactly).value(0));
    ASSERT_GE(row, 0);
    // The remark of the entry under the pointer, rebuilt only for another entry.
    // The editor, done with, goes: the offscreen screen hands the pointer to
    // the window opened first where windows overlap, not to the one on top.
    f->hide();
    manager.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&manager));
    QWidget* entries = manager.List1->viewport();
    QTest::mouseMove(entries, manager.List1->visualItemRect(manager.List1->item(row)).center());
    EXPECT_EQ(manager.hoverItem, row);
    EXPECT_EQ(manager.tip->Title, QStringLiteral("非自动计算方案说明"));
    EXPECT_EQ(manager.tip->TipText, QStringLiteral("第一行\r\n第二行"));
    // The tip text is emptied by hand to make a rebuild visible: if the next move within the same
    // entry built it again, the text would be back.
    manager.tip->TipText.clear();
    QTest::mouseMove(entries, manager.List1->visualItemRect(manager.List1->item(row)).center() + QPoint(1, 0));
    EXPECT_TRUE(manager.tip->TipText.isEmpty()) << "the same entry: the tip stays";
    // Just above the bottom edge, below the two entries, where there is no entry under the
    // pointer.
    QTest::mouseMove(entries, QPoint(5, entries->height() - 2));
    EXPECT_EQ(manager.hoverItem, -1);
    // A file that cannot be deleted keeps its entry, and the box says why.
    const QString second = common::schemeFilePath(dir.path(), QStringLiteral("甲"));
    ASSERT_TRUE(QFile::remove(second));
    // The file is replaced by a directory of the same name, and the file put inside keeps it from
    // being removed as an empty one.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("甲.cp")));
    ASSERT_TRUE(QFile(dir.filePath(QStringLiteral("甲.cp/x"))).open(QIODevice::WriteOnly));
    ASSERT_EQ(uitest::clickedEntry(manager.List1, row), QString());
    common::scriptAnswers({{1, {}}});
    EXPECT_EQ(uitest::clicked(manager.Command1[2]), QString());
    // The question and then the failure; the second box begins with the program's sentence and
    // goes on with the reason.
    ASSERT_EQ(boxTexts().size(), 2) << boxTexts().join(u'|').toStdString();
    EXPECT_TRUE(boxTexts()[1].startsWith(QStringLiteral("非自动方案《 甲 》无法删除："))) << boxTexts()[1].toStdString();
    EXPECT_EQ(testsupport::englishWords(boxTexts()[1]), QStringList()) << "the reason is the system's, in Chinese";
    EXPECT_EQ(manager.List1->count(), 2);
    // Cancel in the name box changes nothing.
    common::scriptAnswers({{1, std::nullopt}});
    EXPECT_EQ(uitest::clicked(manager.Command1[0]), QString());
    EXPECT_EQ(manager.List1->count(), 2);
}
