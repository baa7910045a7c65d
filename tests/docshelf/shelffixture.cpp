/*
 * Builds a throwaway program folder for each test and runs docshelf's list window on it inside the
 * test process. SetUp lays down the list database, the template and the reply listener; setList,
 * setHistory and writeFile then shape the data, and open() loads the window on it. Each database
 * helper opens a connection of its own and drops it on return. The program folder and the scripted
 * answers are set through free functions, so TearDown has to put them back.
 */
#include "shelffixture.h"

#include "platform/db/connection.h"
#include "platform/db/container.h"
#include "platform/db/recordset.h"
#include "platform/db/recordtables.h"
#include "platform/text/vbdate.h"
#include "platform/winui/programfolder.h"
#include "velk6/documents/doclist.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include <utime.h>

namespace shelftest {

void ensureApplication()
{
    if (!QApplication::instance()) {
        // QApplication takes argc by reference and keeps using argv, so both must live as long as
        // it does. The application is never deleted; later tests find it through instance().
        static int argc = 1;
        static char name[] = "docshelf_test";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
}

void Shelf::SetUp()
{
    ensureApplication();
    m_prog = m_dir.filePath(QStringLiteral("prog"));
    m_docs = m_dir.filePath(QStringLiteral("文档 docs"));
    QDir().mkpath(m_prog);
    QDir().mkpath(m_docs);
    // Set before listDatabasePath() is asked, so that the database made here is the flist.dat that
    // setList and listRows open under m_prog.
    winui::setProgramFolder(m_prog);
    ASSERT_TRUE(documents::createListDatabase(documents::listDatabasePath()));
    ASSERT_TRUE(db::writeTemplate(db::templatePath(m_prog)));
    common::setProfile(common::companionProfile(QString()));
    common::scriptAnswers({});
    listener = std::make_unique<testsupport::ReplyListener>();
    ASSERT_TRUE(listener->listening()) << listener->error().toStdString();
}

void Shelf::TearDown()
{
    // The window goes first, while its listener and program folder are still there.
    form.reset();
    listener.reset();
    common::clearScript();
    winui::setProgramFolder(QString());
}

void Shelf::writeFile(const QString& path, int size, const QDateTime& time)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QByteArray(size, 'x'));
    f.close();
    // Stamped after the close, as a later write would renew the time. Milliseconds are dropped; an
    // invalid time leaves the file as just written.
    if (time.isValid()) {
        struct utimbuf t {time.toSecsSinceEpoch(), time.toSecsSinceEpoch()};
        ::utime(QFile::encodeName(path).constData(), &t);
    }
}

void Shelf::setList(const QList<ListRow>& rows)
{
    db::Connection conn;
    ASSERT_TRUE(conn.open(prog(QStringLiteral("flist.dat"))));
    ASSERT_TRUE(conn.execute(QStringLiteral("delete from 列表")));
    // An empty time is stored as 1900-01-01 0:00; any other must be readable by parseDate, whose
    // result is dereferenced directly.
    for (const ListRow& r : rows)
        ASSERT_TRUE(conn.execute(QStringLiteral("insert into 列表 values (?, ?, ?, ?, ?, ?)"),
                                 {r.mark, r.folder, r.name, r.task,
                                  r.time.isEmpty() ? QVariant(QDateTime(QDate(1900, 1, 1), QTime(0, 0)))
                                                   : QVariant(*text::parseDate(r.time)),
                                  r.size}));
}

// A database that can't be opened gives an empty list, just as an empty table does.
QList<ListRow> Shelf::listRows() const
{
    QList<ListRow> out;
    db::Connection conn;
    if (!conn.open(prog(QStringLiteral("flist.dat"))))
        return out;
    db::Recordset rs(conn);
    if (!rs.open(QStringLiteral("select * from 列表"), db::CursorType::Static, db::LockType::ReadOnly))
        return out;
    for (; !rs.eof(); (void)rs.moveNext())
        out.append({rs.text(0), rs.text(1), rs.text(2), rs.text(3), rs.text(4), rs.value(5).toDouble()});
    return out;
}

void Shelf::setHistory(const QList<QPair<QString, int>>& rows)
{
    db::Connection conn;
    ASSERT_TRUE(conn.open(prog(QStringLiteral("flist.dat"))));
    ASSERT_TRUE(conn.execute(QStringLiteral("delete from 历史")));
    // Rows get rising times in the order given: the third is stored at 8:02. Past 60 rows the
    // minute leaves QTime's range.
    int minute = 0;
    for (const auto& [path, n] : rows)
        ASSERT_TRUE(conn.execute(QStringLiteral("insert into 历史 values (?, ?, ?, ?, ?, ?, ?)"),
                                 {path, QDateTime(QDate(2024, 5, 1), QTime(8, minute++)),
                                  QDateTime(QDate(1900, 1, 1), QTime(0, 0)), QDateTime(QDate(1900, 1, 1), QTime(0, 0)), n,
                                  QDateTime(QDate(2024, 5, 1), QTime(8, 0)), 1.0}));
}

// The returned reference holds until the next open() or TearDown, which destroy the window.
docshelf::Form4& Shelf::open(const QString& key, bool prepared)
{
    state.docListSortKey = key;
    std::future<docshelf::PreparedList> list;
    if (prepared)
        list = docshelf::prepareList(key);
    form = std::make_unique<docshelf::Form4>(state);
    if (prepared)
        form->setPreparedList(std::move(list));
    // Capturing this is fine because the fixture owns the window; ends keeps counting over
    // repeated open() calls.
    form->setEndHandler([this] { ++ends; });
    form->show();
    form->Form_Load();
    return *form;
}

void Shelf::press(const QList<int>& buttons)
{
    QList<common::ScriptedAnswer> a;
    for (int b : buttons)
        a.append({b, std::nullopt});
    common::scriptAnswers(a);
}

QStringList Shelf::boxes() const
{
    QStringList out;
    for (const common::ShownBox& b : common::shownBoxes())
        out << b.title + u'|' + b.text;
    return out;
}

// Unpacks a fresh template, runs the statements in one transaction and packs the result at path.
// EXPECT is used since gtest's ASSERT can't return from a function with a value.
QByteArray makeDocument(const QString& path, const QStringList& statements, const QString& headerText,
                        const QByteArray& password)
{
    QTemporaryDir scratch;
    const QString modl = scratch.filePath(QStringLiteral("t.modl"));
    const QString work = scratch.filePath(QStringLiteral("t.tmp"));
    EXPECT_TRUE(db::writeTemplate(modl));
    EXPECT_TRUE(db::extractContainer(modl, work));
    {
        // This scope closes the connection before writeContainer reads the work file.
        db::Connection conn;
        EXPECT_TRUE(conn.open(work));
        db::Transaction t(conn);
        for (const QString& sql : statements)
            EXPECT_TRUE(conn.execute(sql)) << sql.toStdString();
        EXPECT_TRUE(t.commit());
    }
    EXPECT_TRUE(db::writeContainer(path, db::makeHeader(5, headerText, password), work));
    return readAll(path);
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace shelftest
