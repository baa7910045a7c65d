// Opening documents through velk6's own main window: the boxes of an opening
// named on the command line stand in front of the main window, and a version
// of the document put in its place while the password prompt is up is never
// saved over without a question.
#include "tests/common/filedialogs.h"
#include "tests/velk6/app/deskfixture.h"

#include "common/passwordkeys.h"
#include "platform/db/connection.h"
#include "platform/db/container.h"
#include "velk6/app/assemble.h"
#include "velk6/documents/passworddialog.h"
#include "velk6/shell/mdiform1.h"
#include "velk6/shell/velk6app.h"
#include "velk6/tablewindow/form12.h"
#include "velk6/tablewindow/recordgrid.h"

#include <QApplication>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <optional>
#include <gtest/gtest.h>

namespace desktest {
namespace {

const QString kPassword = QStringLiteral("abc");

// A record document made from the shipped template with `batches` summary
// rows and the given password field.
void makeDocument(const QString& templatePath, const QString& path, int batches, const QByteArray& password)
{
    QTemporaryDir scratch;
    const QString work = scratch.filePath(QStringLiteral("w.tmp"));
    const auto header = db::extractContainer(templatePath, work);
    ASSERT_TRUE(header.ok());
    {
        db::Connection c;
        ASSERT_TRUE(c.open(work));
        db::Transaction t(c);
        for (int i = 0; i < batches; ++i)
            ASSERT_TRUE(c.execute(QStringLiteral("insert into 汇总 (汇总号, 结束时间) values (?, ?)"),
                                  {QStringLiteral("B2024%1").arg(i, 10, 10, QLatin1Char('0')),
                                   QDateTime(QDate(2024, 6, 1), QTime(8, 0))}));
        ASSERT_TRUE(t.commit());
    }
    ASSERT_TRUE(db::writeContainer(path, db::makeHeader(5, header->headerText(), password), work));
}

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class DocumentStart : public Desk {};

// Watches for the document password prompt; once it is up, `atPrompt` sees
// it, then the password is typed and confirmed as a user does.
void answerPasswordPrompt(QTimer& poll, const std::function<void(QWidget* prompt)>& atPrompt)
{
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&poll, atPrompt] {
        auto* dlg = documents::PasswordFrame::loaded(documents::PasswordPrompt);
        if (!dlg || !dlg->isVisible())
            return;
        poll.stop();
        atPrompt(dlg);
        QTest::keyClicks(dlg->findChild<QLineEdit*>(QStringLiteral("Text2")), kPassword);
        QTest::mouseClick(dlg->findChild<QPushButton*>(QStringLiteral("Command1(1)")), Qt::LeftButton);
    });
    poll.start();
}

} // namespace

// A document of over 20,000 rows opened: its warning comes up with velk6's
// main window shown behind it, the box its own, whether the document was
// named on the command line or picked with 打开.
TEST_F(DocumentStart, ALargeTablesWarningStandsInFrontOfTheMainWindow)
{
    const QString doc = docs + QStringLiteral("/大表.rcdf");
    makeDocument(programFile(QStringLiteral("rcdf.modl")), doc, 20001, QByteArray(8, ' '));
    const auto warnedInFront = [&](const char* how, const std::function<void()>& open) {
        QStringList texts;
        QList<bool> behind;
        withRealBoxes(open, [&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            texts << box->text();
            QWidget* owner = box->parentWidget() ? box->parentWidget()->window() : nullptr;
            behind << (owner == &form() && form().isVisible());
            QTest::keyClick(box, Qt::Key_Return);
        });
        ASSERT_EQ(texts.size(), 1) << how << ": " << texts.join(u'|').toStdString();
        EXPECT_TRUE(texts[0].contains(QStringLiteral("超过2万个"))) << how << ": " << texts[0].toStdString();
        EXPECT_TRUE(behind[0]) << how << ": the box stood alone on the screen";
        ASSERT_TRUE(current()) << how;
        EXPECT_EQ(current()->DataGrid1->recordCount(), 20001) << how;
    };
    app = std::make_unique<velk6::Velk6App>();
    velk6::assembleVelk6(*app);
    warnedInFront("the command line", [&] {
        ASSERT_EQ(app->Main({QStringLiteral("velk6"), doc}), velk6::Velk6App::Start::Running);
    });
    pick({"File_文件", "File_全部关闭"});
    ASSERT_FALSE(current());
    testsupport::FileDialogAnswers opening({doc});
    warnedInFront("打开", [&] { pick({"File_文件", "File_打开"}); });
    EXPECT_EQ(opening.shown().size(), 1);
}

// A document named on the command line takes the clerk's keys and menus as
// soon as the start returns, before its event loop has run once: Ctrl+N adds
// a record to the grid shown, and the 视图 menu opened with the mouse hides
// the status bar.
TEST_F(DocumentStart, KeysAndMenusWorkTheMomentAStartWithADocumentReturns)
{
    const QString doc = docs + QStringLiteral("/罐区.rcdf");
    makeDocument(programFile(QStringLiteral("rcdf.modl")), doc, 3, QByteArray(8, ' '));
    app = std::make_unique<velk6::Velk6App>();
    velk6::assembleVelk6(*app);
    ASSERT_EQ(app->Main({QStringLiteral("velk6"), doc}), velk6::Velk6App::Start::Running);
    tablewindow::Form12* w = current();
    ASSERT_TRUE(w);
    ASSERT_EQ(w->DataGrid1->recordCount(), 3);
    if (const QByteArray dir = qgetenv("VELK_GRAB_DIR"); !dir.isEmpty()) {
        form().setGeometry(QRect(0, 0, 1024, 768));
        form().grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/start-document-1024.png"));
    }
    QApplication::setActiveWindow(&form());
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : w->DataGrid1->split(0), Qt::Key_N,
                    Qt::ControlModifier);
    EXPECT_EQ(w->DataGrid1->recordCount(), 4) << "Ctrl+N added no record";
    ASSERT_TRUE(form().StatusBar1->isVisible());
    pick({"View_视图", "View_状态栏"});
    EXPECT_FALSE(form().StatusBar1->isVisible());
}

// Counts the document windows (sub-windows of a document area) painted
// outside the main window, and those of them gone again.
class PaintedAside : public QObject {
public:
    explicit PaintedAside(const std::function<QWidget*()>& main) : m_main(main)
    {
        QApplication::instance()->installEventFilter(this);
    }
    ~PaintedAside() override { QApplication::instance()->removeEventFilter(this); }
    int painted = 0;
    int gone = 0;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && qobject_cast<QMdiSubWindow*>(o) && !m_seen.contains(o)) {
            QWidget* main = m_main();
            if (!main || !main->isAncestorOf(static_cast<QWidget*>(o))) {
                m_seen.insert(o);
                ++painted;
                connect(o, &QObject::destroyed, this, [this] { ++gone; });
            }
        }
        return false;
    }

private:
    std::function<QWidget*()> m_main;
    QSet<QObject*> m_seen;
};

// Documents a clerk opens at once after a start without one: the first with
// 打开 the moment the start returns, before the main window has painted
// (what a first opening needs is made ready only after that paint, a
// document window painted aside), the second once that was seen. Each opens
// with its grid; the document area holds the documents' windows alone, no
// window made ready is left, and the clerk's keys still reach the grid.
TEST_F(DocumentStart, DocumentsOpenedAtOnceAfterAStartOpenAsAnyOther)
{
    const QString first = docs + QStringLiteral("/甲.rcdf");
    const QString second = docs + QStringLiteral("/乙.rcdf");
    makeDocument(programFile(QStringLiteral("rcdf.modl")), first, 3, QByteArray(8, ' '));
    makeDocument(programFile(QStringLiteral("rcdf.modl")), second, 5, QByteArray(8, ' '));
    PaintedAside aside([this]() -> QWidget* { return app ? &form() : nullptr; });
    app = std::make_unique<velk6::Velk6App>();
    velk6::assembleVelk6(*app);
    ASSERT_EQ(app->Main({QStringLiteral("velk6")}), velk6::Velk6App::Start::Running);
    testsupport::FileDialogAnswers opening({first, second});
    QApplication::setActiveWindow(&form());
    pick({"File_文件", "File_打开"});
    ASSERT_TRUE(current());
    EXPECT_EQ(current()->DataGrid1->recordCount(), 3);
    QTRY_VERIFY_WITH_TIMEOUT(aside.painted > 0 && aside.gone == aside.painted, shelltest::kWaitMs);
    pick({"File_文件", "File_打开"});
    EXPECT_EQ(opening.shown().size(), 2);
    tablewindow::Form12* w = current();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->DataGrid1->recordCount(), 5);

    auto* area = form().findChild<QMdiArea*>();
    ASSERT_TRUE(area);
    const QList<QMdiSubWindow*> subs = area->subWindowList();
    ASSERT_EQ(subs.size(), 2);
    for (QMdiSubWindow* sub : subs)
        EXPECT_TRUE(qobject_cast<tablewindow::Form12*>(sub->widget()));
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<QMdiArea*>(top) || qobject_cast<QMdiSubWindow*>(top))
            << top->metaObject()->className() << " left as a window of its own";
    EXPECT_EQ(aside.gone, aside.painted);

    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : w->DataGrid1->split(0), Qt::Key_N,
                    Qt::ControlModifier);
    EXPECT_EQ(w->DataGrid1->recordCount(), 6) << "Ctrl+N added no record";
}

// Notes whether a grid window (Form12) or a widget inside it has been painted.
class GridPaintSeen : public QObject {
public:
    GridPaintSeen() { QApplication::instance()->installEventFilter(this); }
    ~GridPaintSeen() override { QApplication::instance()->removeEventFilter(this); }
    bool seen = false;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Paint && o->isWidgetType()) {
            for (QWidget* w = static_cast<QWidget*>(o); w && !seen; w = w->parentWidget())
                seen = qobject_cast<tablewindow::Form12*>(w) != nullptr;
        }
        return false;
    }
};

// A damaged document named on the command line opens with its grid, and the
// warning of the whole-file check still comes, in front of the main window,
// once the document's window has been painted.
TEST_F(DocumentStart, ADamagedDocumentsWarningComesAfterItsWindowIsPainted)
{
    // Three batches, then tank rows with long remarks filling the file's
    // last pages, one of which is overwritten: the grid's batches read well.
    const QString doc = docs + QStringLiteral("/损坏.rcdf");
    {
        QTemporaryDir scratch;
        const QString work = scratch.filePath(QStringLiteral("w.tmp"));
        const auto header = db::extractContainer(programFile(QStringLiteral("rcdf.modl")), work);
        ASSERT_TRUE(header.ok());
        {
            db::Connection c;
            ASSERT_TRUE(c.open(work));
            db::Transaction t(c);
            for (int i = 0; i < 3; ++i)
                ASSERT_TRUE(c.execute(QStringLiteral("insert into 汇总 (汇总号, 结束时间) values (?, ?)"),
                                      {QStringLiteral("B2024%1").arg(i, 10, 10, QLatin1Char('0')),
                                       QDateTime(QDate(2024, 6, 1), QTime(8, 0))}));
            for (int i = 0; i < 400; ++i)
                ASSERT_TRUE(c.execute(QStringLiteral("insert into 罐明细 (明细号, 罐号, 备注) values (?, 'T1', ?)"),
                                      {QStringLiteral("B20240000000002-%1").arg(i, 4, 10, QLatin1Char('0')),
                                       QString(300, u'备')}));
            ASSERT_TRUE(t.commit());
        }
        ASSERT_TRUE(db::writeContainer(doc, db::makeHeader(5, header->headerText(), QByteArray(8, ' ')), work));
        QFile f(doc);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek(f.size() - 2000));
        f.write(QByteArray(1500, '\xff'));
    }
    app = std::make_unique<velk6::Velk6App>();
    velk6::assembleVelk6(*app);
    GridPaintSeen painted;
    QStringList texts;
    QList<bool> paintedFirst, inFront;
    withRealBoxes(
        [&] {
            ASSERT_EQ(app->Main({QStringLiteral("velk6"), doc}), velk6::Velk6App::Start::Running);
            EXPECT_TRUE(QTest::qWaitFor([&] { return !texts.isEmpty(); }, 30000)) << "no warning came";
        },
        [&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            texts << box->text();
            paintedFirst << painted.seen;
            inFront << (box->parentWidget() && box->parentWidget()->window() == &form() && form().isVisible());
            QTest::keyClick(box, Qt::Key_Return);
        });
    ASSERT_EQ(texts.size(), 1) << texts.join(u'|').toStdString();
    EXPECT_TRUE(texts[0].startsWith(QStringLiteral("下面的记录文档没有通过数据库快速检查，可能已经损坏：\n") + doc))
        << texts[0].toStdString();
    EXPECT_TRUE(paintedFirst[0]) << "the warning came before the document's window was painted";
    EXPECT_TRUE(inFront[0]) << "the warning stood alone on the screen";
    ASSERT_TRUE(current());
    EXPECT_EQ(current()->DataGrid1->recordCount(), 3);
}

// A document with a password named on the command line: its prompt comes up
// in front of velk6's main window, shown behind it.
TEST_F(DocumentStart, APasswordPromptAtStartStandsInFrontOfTheMainWindow)
{
    const QString doc = docs + QStringLiteral("/罐区.rcdf");
    makeDocument(programFile(QStringLiteral("rcdf.modl")), doc, 1,
                 common::passwords::scrambleDocumentPassword(kPassword, 3)->toLatin1());
    app = std::make_unique<velk6::Velk6App>();
    velk6::assembleVelk6(*app);
    std::optional<bool> behind;
    QTimer poll;
    answerPasswordPrompt(poll, [&](QWidget* prompt) {
        behind = prompt->parentWidget() && prompt->parentWidget()->window() == &form() && form().isVisible();
    });
    ASSERT_EQ(app->Main({QStringLiteral("velk6"), doc}), velk6::Velk6App::Start::Running);
    ASSERT_TRUE(behind.has_value()) << "no password prompt";
    EXPECT_TRUE(*behind) << "the prompt stood alone on the screen";
    EXPECT_TRUE(current());
}

// Another user's save renamed over the document while its password prompt is
// up: velk6 shows the new content, or Ctrl+W asks before saving over it.
TEST_F(DocumentStart, CtrlWNeverSavesOverAVersionPutInPlaceDuringThePasswordPrompt)
{
    startAt(QSize(1024, 768));
    const QString doc = docs + QStringLiteral("/罐区.rcdf"), newer = docs + QStringLiteral("/另一用户.rcdf");
    const QByteArray field = common::passwords::scrambleDocumentPassword(kPassword, 3)->toLatin1();
    makeDocument(programFile(QStringLiteral("rcdf.modl")), doc, 1, field);
    makeDocument(programFile(QStringLiteral("rcdf.modl")), newer, 3, field);
    const QByteArray newerBytes = bytesOf(newer);

    QTimer poll;
    answerPasswordPrompt(poll, [&](QWidget*) {
        ASSERT_EQ(std::rename(QFile::encodeName(newer).constData(), QFile::encodeName(doc).constData()), 0);
    });
    EXPECT_EQ(testsupport::answeringFileDialogs({doc}, [&] { pick({"File_文件", "File_打开"}); }).size(), 1);
    tablewindow::Form12* w = current();
    ASSERT_TRUE(w);
    ASSERT_EQ(bytesOf(doc), newerBytes);
    const bool showsNewer = shownKeys(w).size() == 3;

    QStringList texts;
    QApplication::setActiveWindow(&form());
    clickCell(w, 1, u8("汇总号"));
    withRealBoxes([&] { QTest::keyClick(w->DataGrid1->split(0), Qt::Key_W, Qt::ControlModifier); },
                  [&](QWidget* box) {
                      texts << qobject_cast<QMessageBox*>(box)->text();
                      QTest::keyClick(box, Qt::Key_Escape);
                  });
    ASSERT_FALSE(texts.isEmpty()) << "Ctrl+W saved nothing";
    if (!showsNewer) {
        EXPECT_TRUE(texts[0].contains(QStringLiteral("确定保存吗？"))) << texts.join(u'|').toStdString();
        EXPECT_EQ(bytesOf(doc), newerBytes);
    }
}

} // namespace desktest
