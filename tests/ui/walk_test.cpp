// The windows of a clerk's day at 1024×768 and at 1280×1024: velk6 with a
// document (grid, entry bar, edit bar, status bar), its open-file dialog and
// print dialog, and the companions' main windows. Every visible label,
// button, check box, radio button, group title, column header and status
// panel must show its whole text, no caption a literal "&", no control
// character a glyph box, and no standard text Qt's English. Each window is
// grabbed to VELK_UI_SHOTS/<size>-<name>.png for a person to look at.
#include "tests/common/filedialogs.h"
#include "tests/common/menuinput.h"
#include "tests/ui/textfit.h"
#include "tests/velk6/shell/shellfixture.h"

#include "common/msgbox.h"
#include "common/qttranslations.h"
#include "askbox/velkdialogimpl.h"
#include "docshelf/form4.h"
#include "docwarden/form1.h"
#include "equiplist/form1.h"
#include "infopane/formmsg.h"
#include "planbay/form1.h"
#include "planbay/program.h"
#include "platform/text/gbk.h"
#include "platform/text/clock.h"
#include "platform/workbook/cellops.h"
#include "platform/workbook/workbook.h"
#include "platform/workbook_ui/previewwindow.h"
#include "platform/winui/programfolder.h"
#include "rptcraft/scripteditor/designerwindow.h"
#include "safekeep/form10.h"
#include "sqlbench/form3.h"
#include "velk6/app/assemble.h"
#include "velk6/shell/mdiform1.h"
#include "velk6/shell/velk6app.h"
#include "velk6/program/docslot.h"
#include "welcome/form1.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <functional>

#include <sqlite3.h>

#include <gtest/gtest.h>

namespace {

QString built(const char* name)
{
    return QStringLiteral(VELK_PROGRAM_DIR_BUILD) + QLatin1Char('/') + QString::fromLatin1(name);
}

// Runs look(dialog) on the first modal dialog that shows up while show()
// runs, then closes it.
void whileModal(const std::function<void()>& show, const std::function<void(QDialog&)>& look, bool* seen)
{
    *seen = false;
    // show() does not return while its dialog is open, so the look has to happen from a timer tick
    // inside the dialog's own event loop. The callback holds references to this function's locals,
    // which is sound because the timer is a local too and ends with them.
    QTimer timer;
    timer.setInterval(30);
    QObject::connect(&timer, &QTimer::timeout, &timer, [&] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!d || !d->isVisible())
            return;
        // Stopped before look runs: look processes events, and a further tick would enter it again
        // for the same dialog. It also leaves a second dialog opened from within look to a nested
        // whileModal.
        timer.stop();
        *seen = true;
        look(*d);
        // Closing the dialog ends its event loop, which lets show() return.
        d->reject();
    });
    timer.start();
    show();
    // Matters when no dialog came up: *seen is then still false, and no later dialog is caught by
    // this timer.
    timer.stop();
}

// The entry bar's cells: each caption whole in its cell up to the value box
// that shares its line (or in lines left of it), each value whole in its box
// unless `values` is false; the value under the caption `scrolled` may run
// past its box (which scrolls it).
QString entryBarCuts(velk6::MDIForm1& form, bool values = true, const QString& scrolled = {})
{
    // Gathers one line per misfit; an empty result means that everything checked fits.
    QStringList found;
    int captions = 0;
    // Caption and box are paired by the index in their object names, Label1(1) with Text1(1) and
    // so on. The walk ends at the first index where either is missing, so the numbering must start
    // at 1 and have no gaps.
    for (int i = 1;; ++i) {
        auto* label = form.Picture3[2]->findChild<QLabel*>(QStringLiteral("Label1(%1)").arg(i));
        auto* box = form.Picture3[2]->findChild<QLineEdit*>(QStringLiteral("Text1(%1)").arg(i));
        if (!label || !box)
            break;
        // A cell without a visible caption is passed over whole: its value is not measured either,
        // and it does not count as a caption.
        if (!label->isVisible() || label->text().isEmpty())
            continue;
        ++captions;
        const QFontMetrics lm(label->font());
        if (label->wordWrap()) {
            // A caption in lines: all of them within its room, left of its box.
            const QRect room = label->contentsRect().adjusted(label->indent(), 0, 0, 0);
            // The height of 100000 leaves the wrapping bound by the width alone, so need.height()
            // is the height of all lines. need.width() exceeds the room when a piece that cannot
            // be broken is wider than a line.
            const QRect need = lm.boundingRect(QRect(0, 0, room.width(), 100000),
                                               Qt::TextWordWrap | int(label->alignment()), label->text());
            if (need.width() > room.width() || need.height() > room.height())
                found << QStringLiteral("caption %1 「%2」 needs %3x%4 px, has %5x%6").arg(i).arg(label->text())
                             .arg(need.width()).arg(need.height()).arg(room.width()).arg(room.height());
            // Counts as an overlap when the caption's room reaches the left edge of the box and
            // the box starts above the room's lower edge. A box that begins below the caption may
            // share its columns.
            if (box->isVisible() && label->x() + room.right() >= box->x() && box->y() < label->y() + room.bottom())
                found << QStringLiteral("caption %1 「%2」 runs under its box").arg(i).arg(label->text());
        } else {
            const int top = label->y() + label->contentsRect().top();
            const int left = label->x() + label->contentsRect().left() + label->indent();
            const int right = left + lm.horizontalAdvance(label->text());
            // QRect::right() is the last pixel inside, hence the + 1 for an end that is outside.
            int end = label->x() + label->contentsRect().right() + 1;
            // The box shortens the room only if it starts above the bottom of the caption's line
            // and to the right of its first letter. With left 10, a text of 50 pixels and a box at
            // 55, right is 60 and end 55: the line says needs 50, has 45.
            if (box->isVisible() && box->y() < top + lm.lineSpacing() && box->x() > left)
                end = std::min(end, box->x());
            if (right > end)
                found << QStringLiteral("caption %1 「%2」 needs %3 px, has %4").arg(i).arg(label->text()).arg(right - left).arg(end - left);
        }
        // Five pixels of the box's width are not counted as room for text: a box of 69 pixels
        // holds 64, and a text of 65 is reported.
        if (values && label->text() != scrolled && box->isVisible() && QFontMetrics(box->font()).horizontalAdvance(box->text()) > box->width() - 5)
            found << QStringLiteral("cell %1 「%2」 needs %3 px, has %4")
                         .arg(i).arg(box->text()).arg(QFontMetrics(box->font()).horizontalAdvance(box->text()))
                         .arg(box->width() - 5);
    }
    // Without this line a bar that is hidden or empty would return no findings and pass for one
    // where everything fits.
    if (captions == 0)
        found << QStringLiteral("the entry bar shows no captions");
    return found.join(u'\n');
}

struct Window;

// The parameter is a screen size and an index into windows(). The members are public because the
// lambdas of that table drive the fixture from outside the class.
class Walk : public shelltest::ShellTest, public ::testing::WithParamInterface<std::tuple<QSize, int>> {
public:
    void SetUp() override
    {
        ShellTest::SetUp();
        // The static loads the translations once for the whole process and remembers the result,
        // so each test checks it again without installing them a second time.
        static bool translated = common::loadQtTranslations(*qApp);
        ASSERT_TRUE(translated);
        // From here a table entry that reads t.app must first call startVelk6WithDocument, which
        // makes a new one.
        app.reset();
        // The records' times come from the clock: fixed at one of the
        // longest texts a time has, so that every run sees the same texts.
        text::clock::setFixed(QDateTime(QDate(2026, 12, 28), QTime(20, 58, 58)));
        docs = m_dir.filePath(QStringLiteral("docs"));
        QDir().mkpath(docs);
        writeProgramFiles();
        // QFile::copy does not overwrite, so the program folder must not hold these two files yet.
        // A failed assertion in SetUp keeps the test body from running.
        ASSERT_TRUE(QFile::copy(built("rcdf.modl"), programFile(QStringLiteral("rcdf.modl"))));
        ASSERT_TRUE(QFile::copy(built("gaugetab.so"), programFile(QStringLiteral("gaugetab.so"))));
        QFile::copy(QStringLiteral(VELK_SHELL_DATA "/Options0.dat"), programFile(QStringLiteral("Options.dat")));
        shots = QStringLiteral(VELK_UI_SHOTS);
        QDir().mkpath(shots);
    }
    void TearDown() override
    {
        // The fixed time is shared by the whole process; left in place it would reach the tests
        // that run afterwards.
        text::clock::clearFixed();
        ShellTest::TearDown();
    }

    // velk6 as the program starts it, with a new document saved under docs/.
    void startVelk6WithDocument()
    {
        // The program is assembled before Main starts it, and the menu items are used only once it
        // reports Running. The function returns void because the ASSERT macros leave it with a
        // plain return.
        app = std::make_unique<velk6::Velk6App>();
        velk6::assembleVelk6(*app);
        ASSERT_EQ(app->Main({QStringLiteral("velk6")}), velk6::Velk6App::Start::Running);
        trigger("File_新建new");
        const QString doc = docs + QStringLiteral("/一号罐.rcdf");
        // The size is the number of dialogs answered: saving under a new name must ask for a file
        // exactly once.
        ASSERT_EQ(testsupport::answeringFileDialogs({doc}, [&] { trigger("File_另存为"); }).size(), 1);
        ASSERT_TRUE(QFile::exists(doc));
        // Every bar shows: the entry bar too.
        for (const char* bar : {"View_工具栏", "View_编辑栏", "View_记录清单", "View_状态栏"})
            if (!app->mainWindow().action(QString::fromUtf8(bar))->isChecked())
                trigger(bar);
    }
    void trigger(const char* name) { useItem(name); }

    // Shows the window at the size (a main window fills the screen), grabs
    // it and returns what cannot be read.
    QString look(QWidget& w, const QString& name, const QSize& screen, bool fill)
    {
        // A window that does not fill the screen keeps the size it gives itself, which is then
        // held against the screen at the end.
        if (fill)
            w.setGeometry(QRect(QPoint(0, 0), screen));
        // Handling one batch of events can post the next, as a resize does for the layouts inside,
        // so several rounds run before the window is measured.
        w.show();
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        const QString size = QStringLiteral("%1x%2").arg(screen.width()).arg(screen.height());
        // Size and name make the file name, for instance 1024x768-velk6.png. A second look under
        // the same name at the same size replaces the picture.
        w.grab().save(shots + QLatin1Char('/') + size + QLatin1Char('-') + name + QStringLiteral(".png"));
        // Hidden widgets are skipped there, so this covers only the tab pages now in front; the
        // loop below turns to the others.
        QString found = uitest::report(uitest::unreadableTexts(&w));
        // Every page of every tab widget.
        for (QTabWidget* tabs : w.findChildren<QTabWidget*>()) {
            // The search also returns tab widgets nested in pages that are not in front; turning
            // their pages would show nothing.
            if (!tabs->isVisible())
                continue;
            const int was = tabs->currentIndex();
            for (int i = 0; i < tabs->count(); ++i) {
                // The page in front has been read with the whole window, and a disabled page
                // cannot be opened by a user.
                if (i == was || !tabs->isTabEnabled(i))
                    continue;
                tabs->setCurrentIndex(i);
                QApplication::processEvents();
                w.grab().save(shots + QLatin1Char('/') + size + QLatin1Char('-') + name + QStringLiteral("-tab%1.png").arg(i));
                // Only the page is read again, not the window, or the texts around the tabs would
                // be reported once per page.
                const QString page = uitest::report(uitest::unreadableTexts(tabs->widget(i)));
                if (!page.isEmpty())
                    found += (found.isEmpty() ? QString() : QStringLiteral("\n")) + page;
            }
            // Puts the first page back, so that tab widgets still to come and the caller find the
            // window as it was.
            tabs->setCurrentIndex(was);
        }
        // A window that fills the screen was given its size above, so the comparison says
        // something only about the others.
        if (!fill && (w.width() > screen.width() || w.height() > screen.height()))
            found += QStringLiteral("\nlarger than the screen: %1x%2").arg(w.width()).arg(w.height());
        return found;
    }

    // docs is the folder the test document is saved in, which the open dialog is expected to show;
    // shots is where look() puts its pictures. SetUp sets both before any entry runs.
    QString docs, shots;
};

// The name also becomes part of the test's name, so two entries must still differ after each "-"
// has turned into "_".
struct Window {
    const char* name;
    std::function<QString(Walk&, const QSize&)> walk;   // what cannot be read, "" when all can
};

// Built on the first call and shared from then on. Building it opens no window, since the work
// waits in the lambdas until a test calls one. The position in the list is the test parameter, so
// an added entry is run at every screen size without further changes.
const QList<Window>& windows()
{
    static const QList<Window> table {
        {"velk6", [](Walk& t, const QSize& s) {
             t.startVelk6WithDocument();
             velk6::MDIForm1& form = t.app->mainWindow();
             QString found = t.look(form, QStringLiteral("velk6"), s, true);
             found += u'\n' + uitest::report(uitest::cutCells(&form));
             // The memory list above the edit box, never over it.
             if (form.Combo1->geometry().intersects(form.Text2->geometry()))
                 found += QStringLiteral("\nthe memory list covers the edit box");
             // The edit bar's buttons under the pointer keep their marks whole.
             for (QLabel* button : form.Label4) {
                 // Moving the pointer and handling the events puts the button into its hovered
                 // state before its text is measured.
                 QTest::mouseMove(button, button->rect().center());
                 QApplication::processEvents();
                 found += u'\n' + uitest::report(uitest::unreadableTexts(button));
             }
             // The parts are joined with line feeds even when they are empty. Without trimming, a
             // window with no findings would return bare line feeds and fail the test.
             return found.trimmed();
         }},
        {"velk6-tanks", [](Walk& t, const QSize& s) {
             t.startVelk6WithDocument();
             t.trigger("qUery_汇总明细(1)");
             velk6::MDIForm1& form = t.app->mainWindow();
             QString found = t.look(form, QStringLiteral("velk6-tanks"), s, true) + u'\n'
                             + uitest::report(uitest::cutCells(&form)) + u'\n' + entryBarCuts(form);
             // The entry bar as a clerk sets it: one-line cells, then two-line
             // and one-line cells in 14 columns.
             t.trigger("View_清单样式");
             found += u'\n' + t.look(form, QStringLiteral("velk6-tanks-line"), s, true) + u'\n' + entryBarCuts(form);
             // The menu item is a switch: used a second time, it brings the two-line cells back
             // before the number of columns changes.
             t.trigger("View_清单样式");
             // The answer has to be waiting before the menu item asks for the number of columns,
             // and it is cleared afterwards so that no later question takes it.
             common::scriptAnswers({{1, QStringLiteral("14")}});
             t.trigger("View_列数设定");
             common::clearScript();
             // Two-line cells in 14 columns at 1024: the layout leaves a
             // value box of 69 pixels, where the longest time
             // ("2026-12-28 20:58:58") needs 65 of text besides the box's
             // margins; the box scrolls the time. Every other value fits.
             const QString scrolled = s.width() < 1280 ? QStringLiteral("时间") : QString();
             found += u'\n' + t.look(form, QStringLiteral("velk6-tanks-14"), s, true) + u'\n' + entryBarCuts(form, true, scrolled);
             // One-line cells in 14 columns: a long caption takes lines left
             // of its box. The layout leaves a value box of a 14th of the
             // bar less 320 twips, halved, less 30 twips: 30 pixels of room at
             // 1024 and 39 at 1280, where a time ("2026-12-15 1:49:52") needs
             // 60 even at 5 points; the box scrolls its text, and the values
             // are not held to fit here.
             t.trigger("View_清单样式");
             found += u'\n' + t.look(form, QStringLiteral("velk6-tanks-14-line"), s, true) + u'\n'
                      + entryBarCuts(form, false);
             return found.trimmed();
         }},
        {"velk6-open", [](Walk& t, const QSize& s) {
             t.startVelk6WithDocument();
             // Brings the main window to the screen size behind the dialog. Its findings are
             // dropped here because the "velk6" entry reports them.
             t.look(t.app->mainWindow(), QStringLiteral("velk6"), s, true);
             QString found;
             bool seen = false;
             whileModal([&] { t.trigger("File_打开"); },
                        [&](QDialog& d) {
                            found = t.look(d, QStringLiteral("velk6-open"), s, false);
                            auto* f = qobject_cast<QFileDialog*>(&d);
                            // Readable texts are not enough: the dialog must be a QFileDialog and
                            // stand in the folder where the document was just saved. Both findings
                            // are appended, so they must come after look() has assigned found.
                            if (!f)
                                found += QStringLiteral("\nnot a file dialog");
                            else if (f->directory().absolutePath() != QDir(t.docs).absolutePath())
                                found += QStringLiteral("\nopens in ") + f->directory().absolutePath();
                        },
                        &seen);
             // An empty found alone could also mean that no dialog came up, so seen decides first.
             return seen ? found : QStringLiteral("no file dialog");
         }},
        {"velk6-print", [](Walk& t, const QSize& s) {
             t.startVelk6WithDocument();
             t.look(t.app->mainWindow(), QStringLiteral("velk6"), s, true);
             QString found;
             bool seen = false;
             whileModal([&] { t.trigger("File_打印"); },
                        [&](QDialog& d) { found = t.look(d, QStringLiteral("velk6-print"), s, false); }, &seen);
             return seen ? found : QStringLiteral("no print dialog");
         }},
        {"velk6-taskeditor", [](Walk& t, const QSize& s) {
             t.startVelk6WithDocument();
             t.look(t.app->mainWindow(), QStringLiteral("velk6"), s, true);
             QString found;
             bool printSeen = false, editorSeen = false;
             // Two modal dialogs, one inside the other. The outer timer has stopped by the time
             // its callback runs, so the editor opened by the click is caught by the inner one.
             // Closing the editor lets mouseClick return, and only then is the print dialog
             // closed.
             whileModal([&] { t.trigger("File_打印"); },
                        [&](QDialog& print) {
                            QPushButton* advanced = nullptr;
                            for (QPushButton* b : print.findChildren<QPushButton*>())
                                if (b->text() == QStringLiteral("高级(&A)"))
                                    advanced = b;
                            // The button is found by its raw caption, ampersand included. With
                            // another caption this returns early, editorSeen stays false and the
                            // entry reports that there is no task editor.
                            if (!advanced)
                                return;
                            whileModal([&] { QTest::mouseClick(advanced, Qt::LeftButton); },
                                       [&](QDialog& editor) {
                                           found = t.look(editor, QStringLiteral("velk6-taskeditor"), s, false);
                                       },
                                       &editorSeen);
                        },
                        &printSeen);
             return editorSeen ? found : QStringLiteral("no task editor");
         }},
        {"preview", [](Walk& t, const QSize& s) {
             workbook_ui::PreviewWindow w;
             auto book = std::make_unique<workbook::Workbook>();
             // The cell is filled before the workbook is handed over: after std::move the window
             // owns it and book is null.
             workbook::enterText(*book, book->sheet(0), {0, 0}, QStringLiteral("1234.567"));
             w.addWorkbook(std::move(book), QStringLiteral("预览"));
             return t.look(w, QStringLiteral("preview"), s, true);
         }},
        {"inputbox", [](Walk& t, const QSize& s) {
             QString found;
             bool seen = false;
             // Drops answers left over from an earlier script, as this entry needs the box itself
             // on the screen.
             common::clearScript();
             whileModal([] { common::plainInputBox(nullptr, QStringLiteral("请输入批次号："), QStringLiteral("输入")); },
                        [&](QDialog& d) { found = t.look(d, QStringLiteral("inputbox"), s, false); }, &seen);
             return seen ? found : QStringLiteral("no input box");
         }},
        {"planbay", [](Walk& t, const QSize& s) {
             planbay::PlanbayState state;
             // Builds the one string that startOptions takes: 189 digits, all 0 except a 1 at
             // index 41, then a comma, then 45 fields that each end in a comma. Only the second
             // field holds text, so the part after the digits begins ",,备用1方案,,".
             QString digits(189, u'0');
             digits[41] = u'1';
             QString block = digits + u',';
             for (int i = 0; i < 45; ++i)   // a spare scheme named as a clerk names it
                 block += (i == 1 ? QStringLiteral("备用1方案") : QString()) + u',';
             auto form = planbay::startOptions(state, block);
             form->sendReply = [](const QString&) {};
             return t.look(*form, QStringLiteral("planbay"), s, false);
         }},
        {"docshelf", [](Walk& t, const QSize& s) {
             t.startVelk6WithDocument();   // the list holds its document
             docshelf::ShelfState state;
             docshelf::Form4 form(state);
             form.setEndHandler([] {});
             form.show();
             form.Form_Load();
             return t.look(form, QStringLiteral("docshelf"), s, false);
         }},
        {"equiplist", [](Walk& t, const QSize& s) {
             // Seven fields, each ended by U+0001. The literal is split before A, B, 2 and 3
             // because a hex escape takes in every hex digit that follows: "\x01A" would be one
             // character, not a separator and a letter.
             const QString line = QStringLiteral("原油\x01柴油\x01汽油\x01" "A组\x01" "B组\x01" "2\x01" "3\x01");
             equiplist::Form1 form(t.m_program, *equiplist::parseMaintenanceArgs(line));
             form.Form_Load();
             return t.look(form, QStringLiteral("equiplist"), s, false);
         }},
        {"safekeep", [](Walk& t, const QSize& s) {
             safekeep::Form10 form(safekeep::Mode::Export, t.m_program);
             form.Form_Activate();
             return t.look(form, QStringLiteral("safekeep"), s, false);
         }},
        {"safekeep-import", [](Walk& t, const QSize& s) {
             safekeep::Form10 form(safekeep::Mode::Import, t.m_program);
             form.Form_Activate();
             return t.look(form, QStringLiteral("safekeep-import"), s, false);
         }},
        {"docwarden", [](Walk& t, const QSize& s) {
             docwarden::Form1 form;
             if (!form.Form_Load(*docwarden::parseAdminArgs(QStringLiteral("0"))))
                 return QStringLiteral("docwarden did not start");
             return t.look(form, QStringLiteral("docwarden"), s, false);
         }},
        {"rptcraft", [](Walk& t, const QSize& s) {
             rptcraft::DesignerWindow w;
             w.show();
             if (!w.start(*rptcraft::parseDesignerArgs(QString(QChar(1)))))
                 return QStringLiteral("rptcraft did not start");
             return t.look(w, QStringLiteral("rptcraft"), s, true);
         }},
        {"welcome", [](Walk& t, const QSize& s) {
             welcome::Form1 form(s);
             form.Form_Load(t.m_program, QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
             // The timer is stopped and its handler called once by hand. The window then shows the
             // state after exactly one tick, however long look() spends on events, and the fixed
             // date keeps its texts the same in each run.
             form.Timer1->stop();
             form.Timer1_Timer();
             return t.look(form, QStringLiteral("welcome"), s, true);
         }},
        {"infopane", [](Walk& t, const QSize& s) {
             common::scriptAnswers({});
             infopane::FormMsg form(QStringLiteral("6.0000.0"), t.m_program, s);
             form.Form_Load(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
             form.Timer1->stop();
             form.Timer1_Timer();
             const QString found = t.look(form, QStringLiteral("infopane"), s, true);
             // The empty script set at the top must not outlast this entry, so the result is kept
             // in a variable and returned after the clean-up.
             common::clearScript();
             return found;
         }},
        {"sqlbench", [](Walk& t, const QSize& s) {
             t.startVelk6WithDocument();
             // The hand-over of 自定义查询: the working copy and the document.
             const auto& slot = t.app->docTable.slot(t.app->docTable.currentSlot());
             QFile handOver(t.programFile(QStringLiteral("usercdf.tmp")));
             if (!handOver.open(QIODevice::WriteOnly | QIODevice::Truncate))
                 return QStringLiteral("no usercdf.tmp");
             // Two lines in GBK, each ended by CR LF: first the path of the working copy, then
             // that of the document. The file is closed before Form_Load so that nothing is left
             // in the buffer.
             handOver.write(text::toGbk(slot.workPath + QStringLiteral("\r\n") + slot.fullPath + QStringLiteral("\r\n")));
             handOver.close();
             sqlbench::Form3 form(t.m_program);
             form.Form_Load();
             return t.look(form, QStringLiteral("sqlbench"), s, false);
         }},
        {"askbox-font", [](Walk& t, const QSize& s) {
             askbox::FontRequest r;
             r.faceName = text::toGbk(QStringLiteral("宋体"));
             r.height = 16;
             QString found;
             bool seen = false;
             whileModal([&] { askbox::qtDialogRunner()->font(r); },
                        [&](QDialog& d) { found = t.look(d, QStringLiteral("askbox-font"), s, false); }, &seen);
             return seen ? found : QStringLiteral("no font dialog");
         }},
        {"askbox-colour", [](Walk& t, const QSize& s) {
             QList<uint32_t> custom(16, 0xFFFFFF);
             QString found;
             bool seen = false;
             whileModal([&] { askbox::qtDialogRunner()->colour(0, custom); },
                        [&](QDialog& d) { found = t.look(d, QStringLiteral("askbox-colour"), s, false); }, &seen);
             return seen ? found : QStringLiteral("no colour dialog");
         }},
        {"askbox-replace", [](Walk& t, const QSize& s) {
             // This dialog is not modal: findReplace returns while it is still open, so whileModal
             // cannot be used. The entry looks for a visible dialog among the top-level windows
             // and closes it itself. The runner is held in a variable for as long as its dialog is
             // in use.
             auto runner = askbox::qtDialogRunner();
             if (!runner->findReplace(0, true, QStringLiteral("罐"), QStringLiteral("槽")))
                 return QStringLiteral("no replace dialog");
             QDialog* shown = nullptr;
             for (QWidget* w : QApplication::topLevelWidgets())
                 if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible())
                     shown = d;
             if (!shown)
                 return QStringLiteral("no replace dialog");
             const QString found = t.look(*shown, QStringLiteral("askbox-replace"), s, false);
             shown->close();
             return found;
         }},
        {"rptcraft-sweep", [](Walk& t, const QSize& s) {
             rptcraft::DesignerWindow w;
             w.show();
             if (!w.start(*rptcraft::parseDesignerArgs(QString(QChar(1)))))
                 return QStringLiteral("rptcraft did not start");
             t.look(w, QStringLiteral("rptcraft"), s, true);
             // The action is looked up by its object name, not by the text in the menu.
             auto* sweep = w.findChild<QAction*>(QStringLiteral("所有重复的目标"));
             if (!sweep)
                 return QStringLiteral("no 所有重复的目标");
             common::clearScript();
             QString found;
             bool seen = false;
             whileModal([&] {
                            QString why;
                            // The item is used inside whileModal, so the result is judged only
                            // after the box has been closed. If the item cannot be used, why
                            // carries the reason into the message.
                            EXPECT_TRUE(uitest::useItem(w, sweep, &why)) << why.toStdString();
                        },
                        [&](QDialog& d) { found = t.look(d, QStringLiteral("rptcraft-sweep"), s, false); }, &seen);
             return seen ? found : QStringLiteral("no sweep box");
         }},
    };
    return table;
}

// Runs one entry of windows() at one screen size; its findings become the failure message, so a
// failed run lists each text that does not fit.
TEST_P(Walk, ShowsEveryTextWholeAndInChinese)
{
    const auto& [screen, index] = GetParam();
    const Window& w = windows()[index];
    const QString found = w.walk(*this, screen);
    EXPECT_TRUE(found.isEmpty()) << w.name << " at " << screen.width() << "x" << screen.height() << ":\n"
                                 << found.toStdString();
}

// Combine pairs each size with each index, which gives two tests per entry.
INSTANTIATE_TEST_SUITE_P(ClerksDay, Walk,
                         ::testing::Combine(::testing::Values(QSize(1024, 768), QSize(1280, 1024)),
                                            ::testing::Range(0, int(windows().size()))),
                         [](const ::testing::TestParamInfo<Walk::ParamType>& info) {
                             // Test names may hold only letters, digits and underscores, so
                             // "velk6-open" at 1024×768 becomes velk6_open_1024. The width alone
                             // tells the sizes apart; a further size of the same width would give
                             // a duplicate name.
                             const QSize screen = std::get<0>(info.param);
                             std::string name = windows()[std::get<1>(info.param)].name;
                             for (char& c : name)
                                 if (c == '-')
                                     c = '_';
                             return name + "_" + std::to_string(screen.width());
                         });

} // namespace

namespace {

// Borrows the setup and helpers of Walk but runs as a plain TEST_F with no parameter. GetParam
// must therefore not be called here, nor in any helper of Walk that this test uses.
class LockedCopy : public Walk {};

// Another process holds the working copy locked: the window's busy notice
// says so in Chinese and the engine's own words go to the dialog log only.
TEST_F(LockedCopy, DatabaseErrorShowsChineseAndLogsTheEngineDetail)
{
    startVelk6WithDocument();
    const QString work = app->docTable.slot(app->docTable.currentSlot()).workPath;
    // A second connection plays the other process, since SQLite's locks also hold between
    // connections within one process. Opening the file locks nothing yet; BEGIN EXCLUSIVE does,
    // and it must succeed before the command runs.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(work).constData(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    common::clearScript();
    common::scriptAnswers({});
    trigger("Edit_新建记录");
    // The lock is given up before the first check of the result, because a failed ASSERT leaves
    // the test at once and would keep the working copy locked during TearDown.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    const QStringList shown = boxes();
    // With no box at all, the loop below would check nothing and pass.
    ASSERT_FALSE(shown.isEmpty());
    // Three ASCII letters in a row count as English, so a short "OK" passes while any word of
    // "database is locked" with three letters or more fails.
    static const QRegularExpression english(QStringLiteral("[A-Za-z]{3,}"));
    for (const QString& box : shown)
        EXPECT_FALSE(box.contains(english)) << box.toStdString();
    EXPECT_TRUE(shown.join(u'\n').contains(QStringLiteral("文档正被其他程序占用"))) << shown.join(u'\n').toStdString();
    QFile log(common::dialogLogPath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The log is in GBK and has to be decoded before it is compared. "database is locked" is
    // SQLite's own message for a busy database: it must be found here, while the check above keeps
    // it out of the boxes.
    const QString logged = text::fromGbk(log.readAll());
    EXPECT_TRUE(logged.contains(QStringLiteral("【错误详情】：database is locked"))) << logged.toStdString();
}

} // namespace
