/*
 * Builds a scratch desk for a test, runs velk6 on it as a separate process and drives it with
 * mouse and keys sent through m_x, while m_probe reports as JSON what velk6 shows. makeDesk() and
 * startX() come before startVelk6(), then showDocument() and the input steps, with endVelk6()
 * last. An input step takes a rect from a probe answer, clicks its middle and usually polls the
 * probe until the effect shows, because the click returns before velk6 has handled it. A fatal
 * assertion leaves only the function it stands in, so nested steps are wrapped in
 * ASSERT_NO_FATAL_FAILURE.
 */
#include "tests/velk6/realinput/velk6desk.h"

#include "tests/common/filebytes.h"
#include "tests/velk6/clerkday/freshfolder.h"

#include "platform/text/gbk.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <iostream>

namespace realinput {

namespace {

QString s(const char* utf8) { return QString::fromUtf8(utf8); }

// Asks once, without waiting. When the answer has no rect the result is an empty QRect, which
// settledRect() counts as not settled.
QRect cellNow(const Probe& probe, int row, int col)
{
    return rectOf(probe.ask(s("cell %1 %2").arg(row).arg(col)).value(s("rect")));
}

} // namespace

QProcessEnvironment Velk6Desk::companionsProbed()
{
    QProcessEnvironment env;
    env.insert(s("VELK_PROBE_PROGRAM"), s("velk6"));
    return env;
}

void Velk6Desk::makeProgramFolder()
{
    ASSERT_TRUE(m_dir.isValid());
    m_program = m_dir.filePath(s("program"));
    QDir().mkpath(m_dir.filePath(s("docs")));
    const QString failed = freshfolder::fill(m_program, QStringLiteral(VELK_PROGRAM_DIR_BUILD));
    ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
    // QFile::copy does not overwrite, so this also fails if the filled folder already holds an
    // Options.dat.
    ASSERT_TRUE(QFile::copy(m_program + s("/Options0.dat"), m_program + s("/Options.dat")));
}

void Velk6Desk::makeDesk(int batches, const QString& firstNote, const MoreInDocument& more)
{
    // The folder comes first: the document is made with m_program and written into the docs/
    // folder created there.
    ASSERT_NO_FATAL_FAILURE(makeProgramFolder());
    m_document = m_dir.filePath(s("docs/批次.rcdf"));
    ASSERT_NO_FATAL_FAILURE(makeBatchDocument(m_program, m_dir.filePath(s("made.db")), m_document, batches, firstNote, more));
}

void Velk6Desk::startX(QSize screen, const QString& typed)
{
    m_screen = screen;
    ASSERT_TRUE(m_x.start(screen, m_dir.path(), typed)) << m_x.why().toStdString();
}

void Velk6Desk::storeVelk6Settings(const QByteArray& ini) const
{
    // This is the velk folder under the XDG_CONFIG_HOME that XSession::environment() sets,
    // home/.config in the same scratch folder. The two paths must stay in step.
    const QString folder = m_dir.filePath(s("home/.config/velk"));
    QDir().mkpath(folder);
    ASSERT_NO_FATAL_FAILURE(testfiles::writeBytes(folder + s("/velkx.ini"), ini));
}

void Velk6Desk::startVelk6(const QProcessEnvironment& more)
{
    QProcessEnvironment env = m_x.environment(m_probe.socket());
    // Later inserts win: `more` can replace what the session set, but not the program folder and
    // the channel folder below.
    env.insert(more);
    env.insert(s("VELK_PROGRAM_FOLDER"), m_program);
    env.insert(s("VELK_CHANNEL_DIR"), m_dir.filePath(s("channel")));
    m_velk6.setProcessEnvironment(env);
    m_velk6.setStandardOutputFile(m_dir.filePath(s("velk6.out")));
    m_velk6.setStandardErrorFile(m_dir.filePath(s("velk6.err")));
    m_velk6.start(m_program + s("/velk6"), {m_document});
    ASSERT_TRUE(m_velk6.waitForStarted(10000));
    // Until velk6 listens on its socket the probe gives an empty object, so the list of windows is
    // empty and the polling goes on.
    ASSERT_TRUE(waitFor([&] { return !m_probe.windows().value(s("windows")).toArray().isEmpty(); }, kStartWaitMs))
        << "velk6 showed no window";
}

void Velk6Desk::showDocument(int rows)
{
    ASSERT_TRUE(waitFor([&] { return m_probe.grid().value(s("rows")).toInt() == rows; }, kStartWaitMs))
        << "the document's rows are not shown";
    // Boxes must be gone before the cell is measured, as the settling below also asks that
    // MDIForm1 is the active window.
    ASSERT_TRUE(waitFor([&] { return m_probe.modal().isEmpty(); }));
    const QRect cell = settledRect([&] { return cellNow(m_probe, 0, 1); },
                                   [&] { return m_probe.activeName() == s("MDIForm1"); });
    ASSERT_FALSE(cell.isEmpty()) << "the main window never settled";
}

void Velk6Desk::grabOnFailure() const
{
    if (!testing::Test::HasFailure())
        return;
    // A parameterized test has a slash in its name, which would be read as a folder:
    // "Opens/800x600" becomes "Opens_800x600".
    const QString test = s(testing::UnitTest::GetInstance()->current_test_info()->name()).replace(u'/', u'_');
    const QString shot = QStringLiteral(VELK_PROBE_PLUGIN_DIR "/../%1-%2-%3.png")
                             .arg(QString::fromLocal8Bit(program_invocation_short_name), test)
                             .arg(m_screen.width());
    // The picture is taken through velk6's own probe, so when velk6 has already ended there is no
    // answer and nothing is printed.
    if (m_probe.grab(shot))
        std::cerr << "screen at the failure: " << shot.toStdString() << "\n";
}

void Velk6Desk::endVelk6()
{
    // Must come before the kill, since a dead velk6 cannot answer the grab.
    grabOnFailure();
    if (m_velk6.state() != QProcess::NotRunning) {
        // A kill rather than a polite end, so an open box or unsaved document cannot hold up the
        // end of the test.
        m_velk6.kill();
        m_velk6.waitForFinished(5000);
    }
}

void Velk6Desk::clickAt(const QRect& r) const
{
    // A missing probe answer turns into an empty rect at 0,0; without this check the click would
    // land in the corner of the screen.
    ASSERT_FALSE(r.isEmpty());
    ASSERT_TRUE(m_x.click(r));
}

void Velk6Desk::menu(const QStringList& path) const
{
    for (const QString& item : path) {
        QJsonObject a;
        // The lambda keeps its last answer in `a`, so the rect clicked below belongs to the same
        // answer that said shown and enabled, and the failure message shows that answer too.
        ASSERT_TRUE(waitFor([&] {
            a = m_probe.action(item);
            return a.value(s("shown")).toBool() && a.value(s("enabled")).toBool();
        })) << "menu item " << item.toStdString() << " is not shown enabled: " << compact(a).toStdString();
        ASSERT_NO_FATAL_FAILURE(clickAt(rectOf(a.value(s("rect")))));
    }
}

void Velk6Desk::clickCell(int row, int col) const
{
    ASSERT_NO_FATAL_FAILURE(clickAt(cellRect(row, col)));
    ASSERT_TRUE(waitFor([&] {
        const QJsonObject g = m_probe.grid();
        return g.value(s("row")).toInt() == row && g.value(s("column")).toInt() == col;
    })) << "the click did not make the cell " << row << "," << col
        << " current: " << compact(m_probe.grid()).toStdString();
}

void Velk6Desk::clickEntry(const QString& caption) const
{
    // The entry is looked up once, without waiting, so the entry bar must already show it;
    // otherwise the empty rect fails in clickAt().
    ASSERT_NO_FATAL_FAILURE(clickAt(rectOf(m_probe.entryItem(caption).value(s("rect")))));
    ASSERT_TRUE(waitFor([&] { return m_probe.entryItem(caption).value(s("focus")).toBool(); }))
        << caption.toStdString() << " did not take the focus";
}

void Velk6Desk::expectCellMenuOnRightClick(int row, int col, const QString& shot) const
{
    const QRect target = cellRect(row, col);
    ASSERT_FALSE(target.isEmpty());
    ASSERT_TRUE(m_x.click(target.center(), 3));
    QJsonObject popup;
    // EXPECT rather than ASSERT from here to the Escape, so that a wrong menu is still closed and
    // does not cover the next step.
    EXPECT_TRUE(waitFor([&] { return !(popup = m_probe.windows().value(s("popup")).toObject()).isEmpty(); }))
        << "no menu came";
    EXPECT_EQ(popup.value(s("name")).toString(), s("RK_Cell_单元格编辑")) << compact(popup).toStdString();
    EXPECT_EQ(m_probe.grid().value(s("row")).toInt(), row);
    if (!shot.isEmpty())
        grab(shot);
    ASSERT_TRUE(m_x.key(s("Escape")));
    EXPECT_TRUE(waitFor([&] { return m_probe.windows().value(s("popup")).toObject().isEmpty(); }));
}

void Velk6Desk::choosePrintTask(const QString& task) const
{
    ASSERT_TRUE(m_x.key(s("alt+n")));
    // The focus is polled because the key press returns before the dialog has moved it; the click
    // below opens whichever combo box holds it.
    ASSERT_TRUE(waitFor([&] { return m_probe.ask(s("focus")).value(s("class")).toString() == s("QComboBox"); }))
        << "Alt+N put the focus on " << compact(m_probe.ask(s("focus"))).toStdString();
    ASSERT_NO_FATAL_FAILURE(clickAt(rectOf(m_probe.ask(s("focus")).value(s("rect")))));
    QJsonObject item;
    // The list is asked again until the task appears. If one answer holds the same text twice, the
    // last one is clicked.
    ASSERT_TRUE(waitFor([&] {
        for (const QJsonValue& v : m_probe.ask(s("items")).value(s("items")).toArray())
            if (v.toObject().value(s("text")).toString() == task)
                item = v.toObject();
        return !item.isEmpty();
    })) << "the task box does not list " << task.toStdString();
    ASSERT_NO_FATAL_FAILURE(clickAt(rectOf(item.value(s("rect")))));
    ASSERT_TRUE(waitFor([&] { return m_probe.ask(s("items")).value(s("items")).toArray().isEmpty(); }));
}

void Velk6Desk::clickBoxButton(const Probe& p, const QString& caption) const
{
    // The box is asked anew for each answer, so one that opens late or is still being placed is
    // waited for. With the "&" removed, "Save(&S)" reads "Save(S)" and matches the caption "Save".
    const QRect button = settledRect([&] {
        for (const QJsonValue& b : p.modal().value(s("buttons")).toArray())
            if (b.toObject().value(s("text")).toString().remove(u'&').startsWith(caption))
                return rectOf(b.toObject().value(s("rect")));
        return QRect();
    });
    ASSERT_FALSE(button.isEmpty()) << "no box with a button " << caption.toStdString() << ": "
                                   << compact(p.modal()).toStdString();
    ASSERT_NO_FATAL_FAILURE(clickAt(button));
}

QJsonObject Velk6Desk::windowNamed(const Probe& p, const QString& name)
{
    // One snapshot without a wait; a caller that expects the window to appear has to poll. The
    // first match is returned.
    for (const QJsonValue& w : p.windows().value(s("windows")).toArray())
        if (w.toObject().value(s("name")).toString() == name)
            return w.toObject();
    return {};
}

int Velk6Desk::column(const QString& caption) const
{
    const QJsonArray headers = m_probe.grid().value(s("headers")).toArray();
    for (int c = 0; c < headers.size(); ++c)
        if (headers[c].toString().trimmed() == caption)
            return c;
    // A failure that does not stop the test, as ASSERT cannot be used in a function that returns a
    // value. The 1 only lets the caller go on.
    ADD_FAILURE() << "no column " << caption.toStdString();
    return 1;
}

QRect Velk6Desk::cellRect(int row, int col) const
{
    return settledRect([&] { return cellNow(m_probe, row, col); });
}

QJsonArray Velk6Desk::boxesSaying(const QString& text) const
{
    QJsonArray out;
    // The texts are joined with line breaks, so a match cannot run from one into the next by
    // accident: "ab" and "cd" do not hold "bc".
    for (const QJsonValue& w : m_probe.windows().value(s("windows")).toArray())
        if (w.toObject().value(s("class")).toString() == s("QMessageBox")
            && w.toObject().value(s("texts")).toVariant().toStringList().join(u'\n').contains(text))
            out.append(w);
    return out;
}

int Velk6Desk::logged(const QString& text) const
{
    QFile log(m_program + s("/对话记录.txt"));
    // The log is decoded from GBK before counting, so `text` is compared as characters, not bytes.
    // A log that cannot be opened counts as 0.
    return log.open(QIODevice::ReadOnly) ? int(text::fromGbk(log.readAll()).count(text)) : 0;
}

namespace {

QString xpropLines(const XSession& x, const QStringList& args)
{
    QProcess xprop;
    // No probe socket is passed, so the probe's variables are not added for the tool.
    xprop.setProcessEnvironment(x.environment(QString()));
    xprop.start(QStringLiteral("xprop"), args);
    xprop.waitForFinished(kWaitMs);
    return QString::fromUtf8(xprop.readAllStandardOutput());
}

} // namespace

QString Velk6Desk::windowProperties(const QJsonObject& window, const QStringList& properties) const
{
    return xpropLines(m_x, QStringList {s("-id"), window.value(s("window")).toString()} + properties);
}

bool Velk6Desk::windowManagerFocuses(const QJsonObject& window) const
{
    // "_NET_ACTIVE_WINDOW(WINDOW): window id # 0x1a00007"
    const QString line = xpropLines(m_x, {s("-root"), s("_NET_ACTIVE_WINDOW")});
    bool ok = false;
    // Base 16 accepts the 0x prefix: 0x1a00007 reads as 27262983, while the probe gives its id in
    // decimal digits. If the line has no "#", the text is empty and ok becomes false.
    const qulonglong active = line.section(u'#', 1).trimmed().toULongLong(&ok, 16);
    // The check against 0 matters: "no active window" and a window object without an id would both
    // read as 0 and seem equal.
    return ok && active != 0 && active == window.value(s("window")).toString().toULongLong();
}

void Velk6Desk::grab(const QString& name) const
{
    // Unset and empty both mean no picture, and a failed grab does not fail the test. The
    // arguments fill in the file name before the folder is put in front, so a % in the folder's
    // path is left alone.
    if (const QByteArray dir = qgetenv("VELK_GRAB_DIR"); !dir.isEmpty())
        m_probe.grab(QString::fromLocal8Bit(dir) + s("/%1-%2.png").arg(name).arg(m_screen.width()));
}

} // namespace realinput
