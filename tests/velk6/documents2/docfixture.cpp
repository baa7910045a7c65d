#include "docfixture.h"

#include "platform/db/connection.h"
#include "platform/db/container.h"
#include "platform/db/recordset.h"
#include "platform/db/recordtables.h"
#include "platform/text/clock.h"
#include "platform/text/vbdate.h"
#include "velk6/documents/doclist.h"
#include "velk6/documents/documentwindow.h"
#include "velk6/documents/fopenuse.h"
#include "velk6/documents/lockfiles.h"
#include "platform/text/gbk.h"
#include "platform/winui/programfolder.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace docstest {

void ensureApplication()
{
    static int argc = 1;
    static char name[] = "velk6_documents2_tests";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance())
        new QApplication(argc, argv);
}

TestHost::TestHost()
{
    ensureApplication();
    m_main = std::make_unique<QMainWindow>();
    m_area = new QMdiArea(m_main.get());
    m_main->setCentralWidget(m_area);
    m_main->resize(800, 600);
    m_main->show();
}

TestHost::~TestHost() = default;

QString TestHost::openFileDialog(QWidget*, const QString&, const QString& title)
{
    dialogTitles << title;
    toolTmpWhileDialog = common::readToolTmpTitle().has_value();
    return openAnswers.isEmpty() ? QString() : openAnswers.takeFirst();
}

QString TestHost::saveFileDialog(QWidget*, const QString&, const QString& title)
{
    dialogTitles << title;
    toolTmpWhileDialog = common::readToolTmpTitle().has_value();
    return saveAnswers.isEmpty() ? QString() : saveAnswers.takeFirst();
}

Folders::Folders()
{
    ensureApplication();
    prog = dir.path() + QStringLiteral("/prog");
    docs = dir.path() + QStringLiteral("/文档 docs");
    QDir().mkpath(prog);
    QDir().mkpath(docs);
    winui::setProgramFolder(prog);
    (void)documents::createListDatabase(documents::listDatabasePath());
    (void)db::writeTemplate(db::templatePath(prog));
    common::scriptAnswers({});
}

QString World::caption(int slot)
{
    documents::DocumentWindow* w = rd.window(slot);
    return w ? w->caption() : QString();
}

QByteArray makeDocument(const QString& path, int batches, int version, const QByteArray& password,
                        const QString& headerText)
{
    QTemporaryDir scratch;
    const QString modl = scratch.filePath(QStringLiteral("t.modl"));
    const QString work = scratch.filePath(QStringLiteral("t.tmp"));
    (void)db::writeTemplate(modl);
    (void)db::extractContainer(modl, work);
    for (int i = 0; i < batches; ++i)
        addBatch(work, QStringLiteral("0701011200%1").arg(i, 5, 10, QLatin1Char('0')));
    const QString header = headerText.isNull() ? db::templateHeaderText() : headerText;
    (void)db::writeContainer(path, db::makeHeader(version, header, password), work);
    return readAll(path);
}

void makePaddedDocument(const QString& path, int batches, int paddingBytes)
{
    QTemporaryDir scratch;
    const QString modl = scratch.filePath(QStringLiteral("t.modl"));
    const QString work = scratch.filePath(QStringLiteral("t.tmp"));
    (void)db::writeTemplate(modl);
    (void)db::extractContainer(modl, work);
    {
        db::Connection conn;
        (void)conn.open(work);
        db::Transaction t(conn);
        for (int i = 0; i < batches; ++i)
            (void)conn.execute(QStringLiteral("insert into 汇总 (汇总号, 结束时间, 备注) values (?, ?, ?)"),
                               {QStringLiteral("0701011200%1").arg(i, 5, 10, QLatin1Char('0')),
                                QDateTime(QDate(2007, 1, 1), QTime(12, 0)),
                                i == 0 ? QString(paddingBytes, u'x') : QString()});
        (void)t.commit();
    }
    (void)db::writeContainer(path, db::makeHeader(5, db::templateHeaderText(), QByteArray(8, ' ')), work);
}

void addBatch(const QString& workPath, const QString& key)
{
    db::Connection conn;
    if (!conn.open(workPath))
        return;
    (void)conn.execute(QStringLiteral("insert into 汇总 (汇总号, 结束时间) values (?, ?)"),
                       {key, QDateTime(QDate(2007, 1, 1), QTime(12, 0))});
}

int batchCount(const QString& workPath)
{
    db::Connection conn;
    if (!conn.open(workPath, db::Connection::Mode::ReadOnly))
        return -1;
    const auto n = conn.scalar(QStringLiteral("select count(*) from 汇总"));
    return n ? n->toInt() : -1;
}

int documentBatches(const QString& docPath)
{
    QTemporaryDir scratch;
    const QString work = scratch.filePath(QStringLiteral("d.tmp"));
    if (!db::extractContainer(docPath, work))
        return -1;
    return batchCount(work);
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void setFileTime(const QString& path, const QDateTime& time)
{
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = time.toSecsSinceEpoch();
    times[0].tv_nsec = times[1].tv_nsec = 0;
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
}

QList<HistoryEntry> historyRows()
{
    // The rows as this process left them: its queued writes done.
    documents::waitForHistoryWrites();
    QList<HistoryEntry> rows;
    auto conn = documents::openListDatabase();
    if (!conn)
        return rows;
    db::Recordset rs(conn.value());
    if (!rs.open(QStringLiteral("select * from 历史 where 缓存号 > 0"), db::CursorType::Static, db::LockType::ReadOnly))
        return rows;
    for (; !rs.eof(); (void)rs.moveNext())
        rows.append({rs.field(0).text(), rs.field(1).text(), rs.field(2).text(), rs.field(3).text(),
                     rs.field(4).text().toInt()});
    return rows;
}

QStringList listedDocuments()
{
    QStringList rows;
    auto conn = documents::openListDatabase();
    if (!conn)
        return rows;
    db::Recordset rs(conn.value());
    if (!rs.open(QStringLiteral("select 路径, 文件名 from 列表 where 路径 <> ' '"), db::CursorType::Static,
                 db::LockType::ReadOnly))
        return rows;
    for (; !rs.eof(); (void)rs.moveNext())
        rows << rs.field(0).text() + u'/' + rs.field(1).text();
    return rows;
}

Peer::~Peer()
{
    if (m_process.state() != QProcess::NotRunning)
        kill();
}

QString Peer::start(const QString& programFolder, const QString& doc, bool shared, const QString& user)
{
    m_process.start(QStringLiteral(DOCS2_PEER),
                    {programFolder, doc, shared ? QStringLiteral("shared") : QStringLiteral("exclusive"), user});
    if (!m_process.waitForStarted(10000))
        return {};
    return readLine();
}

QString Peer::readLine()
{
    while (!m_process.canReadLine())
        if (!m_process.waitForReadyRead(20000))
            return {};
    return QString::fromUtf8(m_process.readLine()).trimmed();
}

QString Peer::command(const QString& line)
{
    m_process.write(line.toUtf8() + '\n');
    return readLine();
}

void Peer::kill()
{
    m_process.kill();
    m_process.waitForFinished(10000);
}

Racer::~Racer()
{
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(10000))
        m_process.kill();
}

bool Racer::start(const QString& programFolder, const QString& doc, int batches)
{
    m_process.start(QStringLiteral(DOCS2_PEER), {programFolder, doc, QStringLiteral("race"), QString::number(batches)});
    return m_process.waitForStarted(10000);
}

void Racer::go() { m_process.write("go\n"); }

void Racer::say(const QString& line) { m_process.write(line.toUtf8() + '\n'); }

QString Racer::answer()
{
    while (!m_process.canReadLine())
        if (!m_process.waitForReadyRead(20000))
            return {};
    return QString::fromUtf8(m_process.readLine()).trimmed();
}

qint64 goneProcessId()
{
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return pid;
}

void crashedOpening(const QString& doc, int n, const QString& openTime, const QString& user)
{
    const QString work = documents::RecordDocuments::workCopyPath(n);
    (void)db::extractContainer(doc, work, documents::RecordDocuments::headerCopyPath(n));
    addBatch(work, QStringLiteral("090101120000001"));
    setFileTime(doc, QDateTime::currentDateTime().addSecs(-3600));
    (void)documents::appendOpenDocLine(
        documents::openDocLine(doc + QStringLiteral(".ing"), QString::number(n) + QStringLiteral(".tmp"), openTime));
    QFile lock(doc + QStringLiteral(".ing"));
    lock.open(QIODevice::Append);
    lock.write(text::toGbk(documents::inUseLine(user, openTime, true) + QStringLiteral("\r\n")));
}

QStringList boxTexts()
{
    QStringList t;
    for (const common::ShownBox& b : common::shownBoxes())
        t << b.text;
    return t;
}

QStringList boxTitles()
{
    QStringList t;
    for (const common::ShownBox& b : common::shownBoxes())
        t << b.title;
    return t;
}

QStringList buttons(const common::ShownBox& box)
{
    static const QList<QList<int>> sets = {{1}, {1, 2}, {3, 4, 5}, {6, 7, 2}, {6, 7}, {4, 2}};
    const int set = (box.style % 256) % 16;
    QStringList shown;
    for (int id : set < sets.size() ? sets[set] : QList<int>())
        shown << box.captions.value(id - 1);
    return shown;
}

void answerBoxes(const QList<int>& buttons)
{
    QList<common::ScriptedAnswer> answers;
    for (int b : buttons)
        answers.append({b, std::nullopt});
    common::scriptAnswers(answers);
}

} // namespace docstest
