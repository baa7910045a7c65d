#pragma once
// What the X tests that run velk6 on a document of their own share: the
// template of the program folder with a number of batches in its summary
// table, saved as a document, and the screen kept when a test fails.
#include "tests/velk6/clerkday/freshfolder.h"
#include "tests/velk6/realinput/xsession.h"

#include "platform/db/connection.h"
#include "platform/db/container.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <functional>

#include <iostream>

#include <gtest/gtest.h>

namespace realinput {

// rcdf.modl of the program folder with `batches` batches of one day, each
// with its own ship name (长江1, 长江2, ...), saved as the document `path`;
// `work` is the scratch database; `firstNote`, when given, is the 备注 of
// the first batch; `more`, when given, writes more into the records and the
// header's text before the document is saved.
using MoreInDocument = std::function<void(db::Connection&, QString& headerText)>;
inline void makeBatchDocument(const QString& program, const QString& work, const QString& path, int batches,
                              const QString& firstNote = {}, const MoreInDocument& more = {})
{
    const auto extracted = db::extractContainer(program + QStringLiteral("/rcdf.modl"), work);
    ASSERT_TRUE(extracted) << extracted.error().description.toStdString();
    db::ContainerHeader header = *extracted;
    {
        db::Connection conn;
        ASSERT_TRUE(conn.open(work));
        ASSERT_TRUE(conn.beginTransaction());
        for (int n = 1; n <= batches; ++n) {
            const auto done = conn.execute(
                QString::fromUtf8("insert into 汇总 (汇总号, ★, 开始时间, 结束时间, 船名, 动向, 品名) values (?, '', ?, ?, ?, '收', '柴油')"),
                {QStringLiteral("B%1").arg(n, 14, 10, QLatin1Char('0')), QStringLiteral("2024-6-1 8:00:00"),
                 QStringLiteral("2024-6-1 8:00:00"), QString::fromUtf8("长江%1").arg(n)});
            ASSERT_TRUE(done) << done.error().description.toStdString();
        }
        if (!firstNote.isEmpty()) {
            const auto done = conn.execute(QString::fromUtf8("update 汇总 set 备注 = ? where 汇总号 = ?"),
                                           {firstNote, QStringLiteral("B%1").arg(1, 14, 10, QLatin1Char('0'))});
            ASSERT_TRUE(done) << done.error().description.toStdString();
        }
        if (more) {
            QString text = header.headerText();
            more(conn, text);
            header.setHeaderText(text);
        }
        ASSERT_TRUE(conn.commit());
    }
    ASSERT_TRUE(db::writeContainer(path, header, work));
}

// A fresh program folder under dir/program (its options the shipped ones)
// and a document of `batches` batches under dir/docs.
inline void makeBatchDesk(const QTemporaryDir& dir, int batches, QString* program, QString* document,
                          const QString& firstNote = {}, const MoreInDocument& more = {})
{
    ASSERT_TRUE(dir.isValid());
    *program = dir.filePath(QStringLiteral("program"));
    const QString docs = dir.filePath(QStringLiteral("docs"));
    QDir().mkpath(docs);
    const QString failed = freshfolder::fill(*program, QStringLiteral(VELK_PROGRAM_DIR_BUILD));
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
    ASSERT_TRUE(QFile::copy(*program + QStringLiteral("/Options0.dat"), *program + QStringLiteral("/Options.dat")));
    *document = docs + QString::fromUtf8("/批次.rcdf");
    ASSERT_NO_FATAL_FAILURE(makeBatchDocument(*program, dir.filePath(QStringLiteral("made.db")), *document, batches, firstNote, more));
}

// The program folder's Options.dat with the grid's cells edited in place
// (switch 25 on; one switch a line from switch 0).
inline void turnOnCellEditing(const QString& program)
{
    QFile f(program + QStringLiteral("/Options.dat"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QList<QByteArray> lines = f.readAll().split('\n');
    f.close();
    ASSERT_GT(lines.size(), 25);
    lines[25] = "True\r";
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(lines.join('\n'));
}

// velk6 of the program folder started on the X display with the document,
// its probe at `probe`, its output beside in dir; `more`: variables of its
// environment besides.
inline void startVelk6On(QProcess& velk6, const XSession& x, const Probe& probe, const QTemporaryDir& dir,
                         const QString& program, const QString& document,
                         const QProcessEnvironment& more = QProcessEnvironment())
{
    QProcessEnvironment env = x.environment(probe.socket());
    env.insert(more);
    env.insert(QStringLiteral("VELK_PROGRAM_FOLDER"), program);
    env.insert(QStringLiteral("VELK_CHANNEL_DIR"), dir.filePath(QStringLiteral("channel")));
    velk6.setProcessEnvironment(env);
    velk6.setStandardOutputFile(dir.filePath(QStringLiteral("velk6.out")));
    velk6.setStandardErrorFile(dir.filePath(QStringLiteral("velk6.err")));
    velk6.start(program + QStringLiteral("/velk6"), {document});
    ASSERT_TRUE(velk6.waitForStarted(10000));
    ASSERT_TRUE(waitFor([&] { return !probe.windows().value(QStringLiteral("windows")).toArray().isEmpty(); }, kStartWaitMs))
        << "velk6 showed no window";
}

// The index of the grid's column with this caption (a failure and 1 when
// there is none).
inline int gridColumn(const Probe& probe, const QString& caption)
{
    const QJsonArray headers = probe.grid().value(QStringLiteral("headers")).toArray();
    for (int c = 0; c < headers.size(); ++c)
        if (headers[c].toString().trimmed() == caption)
            return c;
    ADD_FAILURE() << "no column " << caption.toStdString();
    return 1;
}

// What a test of velk6 on a desk of its own holds: the scratch folder, the
// program folder and document made in it, the X session, velk6's probe and
// its process.
struct Velk6Desk {
    QTemporaryDir dir;
    QString program;
    QString document;
    XSession x;
    Probe probe {dir.filePath(QStringLiteral("velk6.probe"))};
    QProcess velk6;
};

// A click in the middle of r, which must not be empty.
inline void clickOn(const XSession& x, const QRect& r)
{
    ASSERT_FALSE(r.isEmpty());
    ASSERT_TRUE(x.click(r));
}

// Menu items (by their object names) clicked level by level, once each is
// shown and enabled.
inline void clickMenu(const XSession& x, const Probe& probe, const QStringList& path)
{
    for (const QString& item : path) {
        QJsonObject a;
        ASSERT_TRUE(waitFor([&] {
            a = probe.action(item);
            return a.value(QStringLiteral("shown")).toBool() && a.value(QStringLiteral("enabled")).toBool();
        })) << "menu item " << item.toStdString() << " is not shown enabled: "
            << QJsonDocument(a).toJson(QJsonDocument::Compact).toStdString();
        ASSERT_NO_FATAL_FAILURE(clickOn(x, rectOf(a.value(QStringLiteral("rect")))));
    }
}

// The screen into $VELK_GRAB_DIR as <name>-<width>.png, when that is set.
inline void grabIfAsked(const Probe& probe, const QString& name, int width)
{
    if (const QByteArray dir = qgetenv("VELK_GRAB_DIR"); !dir.isEmpty())
        probe.grab(QString::fromLocal8Bit(dir) + QStringLiteral("/%1-%2.png").arg(name).arg(width));
}

// The screen when the current test has failed, into `folder` as
// <prefix>-<test>-<width>.png, named on stderr.
inline void grabOnFailure(const Probe& probe, const QString& folder, const QString& prefix, int width)
{
    if (!testing::Test::HasFailure())
        return;
    const QString shot = QStringLiteral("%1/%2-%3-%4.png")
                             .arg(folder, prefix,
                                  QString::fromUtf8(testing::UnitTest::GetInstance()->current_test_info()->name())
                                      .replace(u'/', u'_'))
                             .arg(width);
    if (probe.grab(shot))
        std::cerr << "screen at the failure: " << shot.toStdString() << "\n";
}

// The document's `rows` rows shown, no box up, and the main window placed
// by the window manager (a click then lands where it was aimed).
inline void waitForDocumentShown(const Probe& probe, int rows)
{
    ASSERT_TRUE(waitFor([&] { return probe.grid().value(QStringLiteral("rows")).toInt() == rows; }, kStartWaitMs))
        << "the document's rows are not shown";
    ASSERT_TRUE(waitFor([&] { return probe.modal().isEmpty(); }));
    const QRect cell = settledRect([&] { return rectOf(probe.ask(QStringLiteral("cell 0 1")).value(QStringLiteral("rect"))); },
                                   [&] { return probe.activeName() == QStringLiteral("MDIForm1"); });
    ASSERT_FALSE(cell.isEmpty()) << "the main window never settled";
}

// At a test's end: the screen kept when it failed (see grabOnFailure) and
// velk6 ended when it still runs.
inline void endVelk6(QProcess& velk6, const Probe& probe, const QString& prefix, int width)
{
    grabOnFailure(probe, QStringLiteral(VELK_PROBE_PLUGIN_DIR "/.."), prefix, width);
    if (velk6.state() != QProcess::NotRunning) {
        velk6.kill();
        velk6.waitForFinished(5000);
    }
}

} // namespace realinput
