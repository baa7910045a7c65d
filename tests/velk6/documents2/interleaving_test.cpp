// Openings and saves that meet other openings, other processes and crashes:
// an open request while a box of an opening or a save is up, a kill while the
// password prompt is up, two copies of velk6 opening in one program folder at
// the same moment, and the temporary files of saves that were cut off.
#include "docfixture.h"

#include "common/passwordkeys.h"
#include "platform/db/container.h"
#include "platform/db/recordtables.h"
#include "platform/text/gbk.h"
#include "platform/text/seqfile.h"
#include "velk6/documents/containerwrite.h"
#include "velk6/documents/documentwindow.h"
#include "velk6/documents/fopenuse.h"
#include "velk6/documents/headertext.h"
#include "velk6/documents/jetdocuments.h"
#include "tests/common/jetsamples.h"
#include "velk6/documents/passworddialog.h"
#include "velk6/documents/workcopy.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include "common/lockfile.h"
#include <gtest/gtest.h>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#include <atomic>
#include <thread>

using namespace docstest;
using namespace documents;
namespace pw = common::passwords;

namespace {

QByteArray passwordField(const QString& clear) { return pw::scrambleDocumentPassword(clear, 3)->toLatin1(); }

QString headerWith(const QString& fieldNote)
{
    DocumentSettings s;
    s.texts[9] = fieldNote;
    return headerText(s, 5);
}

QString fieldNoteOf(const QString& doc)
{
    const auto header = db::readContainerHeader(doc);
    DocumentSettings read;
    if (header)
        readHeaderText(header->headerText(), 5, read);
    return read.texts[9];
}

// Answers the document password prompt while it is up: each entry of
// `typed` is entered in turn and confirmed; afterwards the prompt is
// cancelled. What the prompt said after each entry is kept.
class PromptAnswers {
public:
    explicit PromptAnswers(QStringList typed) : m_typed(std::move(typed))
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start();
    }
    QStringList prompts;

private:
    void poll()
    {
        auto* dlg = qobject_cast<Form_openPWD*>(PasswordFrame::loaded(PasswordPrompt));
        if (!dlg || !dlg->isVisible())
            return;
        if (m_typed.isEmpty()) {
            dlg->Command1_Click(0);
            return;
        }
        dlg->findChild<QLineEdit*>(QStringLiteral("Text2"))->setText(m_typed.takeFirst());
        dlg->Command1_Click(1);
        prompts << dlg->prompt();
    }
    QStringList m_typed;
    QTimer m_timer;
};

class Interleaving : public ::testing::Test {
protected:
    World w;
    QString a = w.folders.doc(QStringLiteral("甲 罐区.rcdf"));
    QString b = w.folders.doc(QStringLiteral("乙 罐区.rcdf"));
};

} // namespace

// A document handed over while the early-format box of a protected document
// is up: it takes a slot of its own (the table grows under the first
// opening), and the first opening still asks and checks its own password.
TEST_F(Interleaving, AnOpenRequestDuringAnOpeningsBoxLeavesThatOpeningItsOwnSlot)
{
    makeDocument(a, 1, 4, passwordField(QStringLiteral("abc")), headerWith(QStringLiteral("甲")));
    makeDocument(b, 2, 5, QByteArray(8, ' '), headerWith(QStringLiteral("乙")));
    int handedOver = -1;
    common::setBoxHook([&](const common::ShownBox& box) {
        if (box.title == QStringLiteral("打开文档") && handedOver < 0)
            handedOver = w.rd.loadDocument(b, QString(), false, false);
        return common::ScriptedAnswer {6, std::nullopt};   // 直接打开, then OK
    });
    PromptAnswers answers({QString(), QStringLiteral("abc")});

    const int result = w.rd.loadDocument(a, QString(), false, false);
    common::setBoxHook({});

    EXPECT_EQ(handedOver, Opened);
    ASSERT_EQ(result, Opened);
    // The empty password was refused: the prompt checked the first document's password.
    ASSERT_EQ(answers.prompts.size(), 2);
    EXPECT_EQ(answers.prompts[0], QStringLiteral("错误！请重输口令："));
    EXPECT_EQ(w.docs.slotCount(), 2);
    const DocSlot& sa = w.docs.slot(1);
    const DocSlot& sb = w.docs.slot(2);
    EXPECT_EQ(sb.fullPath, b);
    EXPECT_EQ(sa.fullPath, a);
    EXPECT_EQ(sa.formatVersion, 4);
    EXPECT_EQ(sa.passwordField.toLatin1(), passwordField(QStringLiteral("abc")));
    EXPECT_NE(sa.workPath, sb.workPath);
    EXPECT_EQ(batchCount(sa.workPath), 1);
    EXPECT_EQ(batchCount(sb.workPath), 2);
    EXPECT_EQ(w.caption(1), a + QStringLiteral("  (独占)"));
    EXPECT_EQ(w.caption(2), b + QStringLiteral("  (独占)"));
    EXPECT_EQ(w.rd.window(1)->viewSettings().texts[9], QStringLiteral("甲"));
    EXPECT_EQ(w.rd.window(2)->viewSettings().texts[9], QStringLiteral("乙"));
}

// A document handed over while a save asks its question: the save goes on
// with its own slot, working copy and options.
TEST_F(Interleaving, AnOpenRequestDuringASavesBoxLeavesTheSaveItsOwnSlot)
{
    makeDocument(a, 1, 5, QByteArray(8, ' '), headerWith(QStringLiteral("甲")));
    makeDocument(b, 2, 5, QByteArray(8, ' '), headerWith(QStringLiteral("乙")));
    ASSERT_EQ(w.rd.loadDocument(a, QString(), false, false), Opened);
    addBatch(w.current().workPath, QStringLiteral("070102120000001"));
    w.current().modified = true;
    // Somebody else saved meanwhile: the save asks before it overwrites.
    setFileTime(a, QDateTime::currentDateTime().addSecs(-7200));
    const QByteArray bBefore = readAll(b);
    int handedOver = -1;
    common::setBoxHook([&](const common::ShownBox& box) {
        if (box.text.startsWith(QStringLiteral("这个文件被")) && handedOver < 0)
            handedOver = w.rd.loadDocument(b, QString(), false, false);
        return common::ScriptedAnswer {1, std::nullopt};
    });

    const bool saved = w.rd.saveDocument(false, false);
    common::setBoxHook({});

    EXPECT_EQ(handedOver, Opened);
    ASSERT_TRUE(saved);
    EXPECT_EQ(documentBatches(a), 2);
    EXPECT_EQ(fieldNoteOf(a), QStringLiteral("甲"));
    EXPECT_EQ(readAll(b), bBefore);
    EXPECT_FALSE(w.docs.slot(1).modified);
    EXPECT_EQ(w.docs.slot(1).fileTimeAtOpen, RecordDocuments::fileTimeText(a));
    EXPECT_EQ(w.rd.window(1)->viewSettings().texts[9], QStringLiteral("甲"));
    EXPECT_EQ(w.rd.window(2)->viewSettings().texts[9], QStringLiteral("乙"));
    // The document handed over is the active one, with its own options in the store.
    EXPECT_EQ(w.docs.currentSlot(), 2);
    EXPECT_EQ(w.host.settings.texts[9], QStringLiteral("乙"));
}

// velk6 killed while the password prompt of an exclusive opening is up: the
// opening registers itself only once the password is given, so it leaves no
// lock line and no fopen.use line. Another user opens the document at once,
// exclusively, and so does the same user afterwards.
TEST_F(Interleaving, AKillDuringThePasswordPromptLeavesNoLock)
{
    makeDocument(a, 1, 5, passwordField(QStringLiteral("abc")));
    for (const QString& next : {QStringLiteral("李四"), QStringLiteral("张三")}) {
        SCOPED_TRACE(next.toStdString());
        Peer peer;
        ASSERT_EQ(peer.start(w.folders.prog, a, false, QStringLiteral("张三")), QStringLiteral("prompt"));
        peer.kill();
        EXPECT_FALSE(QFile::exists(a + QStringLiteral(".ing")));
        EXPECT_TRUE(readOpenDocLines().isEmpty());

        w.host.user = next;
        answerBoxes({});
        PromptAnswers answers({QStringLiteral("abc")});
        ASSERT_EQ(w.rd.loadDocument(a, QString(), false, false), Opened);
        EXPECT_TRUE(boxTexts().isEmpty()) << boxTexts().join(u'|').toStdString();
        const int k = w.docs.currentSlot();
        EXPECT_EQ(w.caption(k), a + QStringLiteral("  (独占)"));
        const QStringList lines = common::readLockFile(a + QStringLiteral(".ing")).lines;
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines[0].startsWith(u' ' + next + u' ')) << lines[0].toStdString();
        EXPECT_EQ(readOpenDocLines().size(), 1);
        w.rd.closeWindow(k);
        EXPECT_FALSE(QFile::exists(a + QStringLiteral(".ing")));
        EXPECT_TRUE(readOpenDocLines().isEmpty());
    }
    w.host.user = QStringLiteral("张三");
}

// A cancelled password or a refused document takes back what the opening
// wrote: no lock line, no fopen.use line, no working copy.
TEST_F(Interleaving, ACancelledOpeningTakesBackItsRegistration)
{
    makeDocument(a, 1, 5, passwordField(QStringLiteral("abc")));
    PromptAnswers answers({});
    EXPECT_EQ(w.rd.loadDocument(a, QString(), false, false), NotOpened);
    EXPECT_FALSE(QFile::exists(a + QStringLiteral(".ing")));
    EXPECT_TRUE(readOpenDocLines().isEmpty());
    EXPECT_FALSE(QFile::exists(w.folders.prog_(QStringLiteral("1.tmp"))));
    EXPECT_EQ(w.docs.currentSlot(), 0);
}

// Two copies of velk6 in one program folder open protected documents at the
// same moment, round after round: both are at their password prompts at
// once, and each binds a working copy of its own document.
TEST_F(Interleaving, TwoCopiesOpeningAtOnceNeverShareAWorkingCopy)
{
    // A folder in memory where there is one: 600 openings and closings need
    // not wait for the disk.
    QTemporaryDir shm(QStringLiteral("/dev/shm/velk6-race-XXXXXX"));
    const QString base = shm.isValid() ? shm.path() : w.folders.dir.path();
    const QString prog = base + QStringLiteral("/race");
    a = base + QStringLiteral("/甲.rcdf");
    b = base + QStringLiteral("/乙.rcdf");
    makeDocument(a, 1, 5, passwordField(QStringLiteral("abc")));
    makeDocument(b, 2, 5, passwordField(QStringLiteral("abc")));
    Racer first, second;
    ASSERT_TRUE(first.start(prog, a, 1));
    ASSERT_TRUE(second.start(prog, b, 2));
    QSet<int> numbers;
    QStringList misbound;
    constexpr int kRounds = 300;
    for (int round = 0; round < kRounds; ++round) {
        first.go();
        second.go();
        ASSERT_EQ(first.answer(), QStringLiteral("prompt"));
        ASSERT_EQ(second.answer(), QStringLiteral("prompt"));
        first.say(QStringLiteral("abc"));
        second.say(QStringLiteral("abc"));
        for (Racer* r : {&first, &second}) {
            const QString answer = r->answer();
            const QStringList parts = answer.split(u' ');
            ASSERT_EQ(parts.size(), 2) << answer.toStdString();
            if (parts[0] != QStringLiteral("ok"))
                misbound << answer;
            numbers.insert(parts[1].toInt());
        }
    }
    EXPECT_TRUE(misbound.isEmpty()) << misbound.size() << " of " << 2 * kRounds << ": " << misbound.mid(0, 5).join(u',').toStdString();
    EXPECT_EQ(numbers.size(), 2 * kRounds);
}

// The temporary files of writes cut off by a crash carry their host and process:
// an opening or a save removes this host's at once when their process is gone,
// other hosts' (and those of the older name without a host) after ten minutes.
TEST_F(Interleaving, TemporaryFilesOfSavesWhoseProcessIsGoneAreRemoved)
{
    makeDocument(a, 1);
    makeDocument(b, 1);
    const qint64 gone = goneProcessId();
    ASSERT_GT(gone, 0);
    const QString host = QString::fromLatin1(text::hostToken());
    auto temp = [&](const QString& doc, const QString& middle, const QString& suffix, int ageSeconds) {
        const QString path = QFileInfo(doc).absolutePath() + QStringLiteral("/.") + QFileInfo(doc).fileName()
                             + u'.' + middle + u'.' + suffix;
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray(4096, 'x'));
        f.close();
        setFileTime(path, QDateTime::currentDateTime().addSecs(-ageSeconds));
        return path;
    };
    const QString p = QString::number(gone), me = QString::number(::getpid());
    struct Case { QString path; bool stays; };
    const Case cases[] = {
        {temp(a, host + u'.' + p + QStringLiteral("-7"), QStringLiteral("saving"), 0), false},
        {temp(a + QStringLiteral(".svd"), host + u'.' + p + QStringLiteral("-8"), QStringLiteral("tmp"), 0), false},
        {temp(b, host + u'.' + p + QStringLiteral("-9"), QStringLiteral("saving"), 0), false},
        {temp(a, host + u'.' + me + QStringLiteral("-10"), QStringLiteral("saving"), 3600), true},
        {temp(a, QStringLiteral("otherhost.") + me + QStringLiteral("-11"), QStringLiteral("saving"), 60), true},
        {temp(a, QStringLiteral("otherhost.") + p + QStringLiteral("-12"), QStringLiteral("saving"), 3600), false},
        {temp(a, p + QStringLiteral("-13"), QStringLiteral("saving"), 3600), false},
        {temp(a, p + QStringLiteral("-14"), QStringLiteral("saving"), 60), true},
    };

    answerBoxes({});
    ASSERT_EQ(w.rd.loadDocument(a, QString(), false, false), Opened);
    for (const Case& c : cases)
        EXPECT_EQ(QFile::exists(c.path), c.stays) << c.path.toStdString();

    const QString left = temp(a, host + u'.' + p + QStringLiteral("-15"), QStringLiteral("saving"), 0);
    ASSERT_TRUE(w.rd.saveDocument(false, false));
    EXPECT_FALSE(QFile::exists(left));
    EXPECT_TRUE(QFile::exists(cases[3].path));
    // The save's own temporary file is gone too: nothing but the documents is left.
    QStringList hidden = QDir(w.folders.docs).entryList(QDir::Files | QDir::Hidden);
    hidden.removeIf([](const QString& n) { return !n.startsWith(u'.'); });
    for (const Case& c : cases)
        if (c.stays)
            hidden.removeAll(QFileInfo(c.path).fileName());
    EXPECT_TRUE(hidden.isEmpty()) << hidden.join(u' ').toStdString();
}

// Every name an opening, a save or an export writes on its way, as a kill at
// any moment leaves it: the next opening removes them, in the program folder
// and beside the document, and keeps what belongs to an opening still under
// way and the history caches.
TEST_F(Interleaving, EveryNameAKillLeavesGoesAtTheNextOpening)
{
    makeDocument(a, 1);
    const qint64 gone = goneProcessId();
    ASSERT_GT(gone, 0);
    const QString dead = QString::fromLatin1(text::hostToken()) + u'.' + QString::number(gone);
    auto make = [](const QString& path, qint64 bytes) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
        f.write(QByteArray(bytes, 'x'));
        return path;
    };
    auto aged = [](const QString& path) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadWrite));
        EXPECT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
        return path;
    };
    const QString prog = w.folders.prog, docs = w.folders.docs;
    // An opening of this process still on its way: its claim and its image.
    WorkClaim underWay = WorkClaim::claim();
    ASSERT_EQ(underWay.number(), 1);
    make(underWay.stagingPath(), 8192);
    const QStringList left = {
        // Killed between its claim and the working copy's move into place
        // (password prompt, lock box, questions): claim, image, header copy.
        make(prog + QStringLiteral("/7.tmp"), 0), make(prog + QStringLiteral("/7.tmp.new"), 8192),
        make(prog + QStringLiteral("/7.top"), 100),
        // Killed between the exchange and the removal of the empty claim.
        make(prog + QStringLiteral("/8.tmp.new"), 0),
        // The image on its way under the older name.
        make(prog + QStringLiteral("/9.tmp.part"), 8192),
        // Killed while writing the image, the header copy, fopen.use, the
        // backup before a save, a working copy for save as.
        make(prog + QStringLiteral("/.7.tmp.new.") + dead + QStringLiteral("-1.tmp"), 8192),
        make(prog + QStringLiteral("/.7.top.") + dead + QStringLiteral("-2.tmp"), 10),
        make(prog + QStringLiteral("/.fopen.use.") + dead + QStringLiteral("-3.tmp"), 10),
        make(prog + QStringLiteral("/.(备份)甲 罐区.rcdf.") + dead + QStringLiteral("-4.saving"), 8192),
        make(prog + QStringLiteral("/.12.tmp.") + dead + QStringLiteral("-5.saving"), 8192),
        // Killed while building the document list, with its journal, and
        // while taking the saved image out for a restore of a cell.
        make(prog + QStringLiteral("/.flist.dat.") + dead + QStringLiteral("-10.tmp"), 8192),
        make(prog + QStringLiteral("/.flist.dat.") + dead + QStringLiteral("-10.tmp-journal"), 512),
        make(prog + QStringLiteral("/.restoreCell.tmp.") + dead + QStringLiteral("-11.tmp"), 8192),
        make(prog + QStringLiteral("/.restoreCell.tmp.") + dead + QStringLiteral("-11.tmp-journal"), 512),
        // The restore's image under its older name, an hour old.
        aged(make(prog + QStringLiteral("/restoreCell.tmp.part"), 8192)),
        // Beside the document: a save's new file, the old file under its
        // second name, the lock and saver files rewritten.
        make(docs + QStringLiteral("/.甲 罐区.rcdf.") + dead + QStringLiteral("-6.saving"), 8192),
        make(docs + QStringLiteral("/.甲 罐区.rcdf.") + dead + QStringLiteral("-1000000001.saving"), 8192),
        make(docs + QStringLiteral("/.甲 罐区.rcdf.ing.") + dead + QStringLiteral("-7.tmp"), 10),
        make(docs + QStringLiteral("/.甲 罐区.rcdf.svd.") + dead + QStringLiteral("-8.tmp"), 10),
        // An export's sheet streamed beside its workbook.
        make(docs + QStringLiteral("/.甲 罐区.xlsx.") + dead + QStringLiteral("-1000001.tmp"), 8192),
    };
    // A save as (or an export) into a folder nobody lists: its new file and
    // the note that names the folder.
    const QString elsewhere = w.folders.dir.path() + QStringLiteral("/另存");
    QDir().mkpath(elsewhere);
    const QString note = prog + QStringLiteral("/.scratch.") + QString::fromLatin1(text::hostToken()) + u'.'
                         + QString::number(gone) + QStringLiteral(".places");
    {
        QFile f(note);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write((elsewhere + u'\n').toUtf8());
    }
    // The empty claim beside a written copy goes once it has been left a
    // minute (a newer one may be an opening's image on its way).
    setFileTime(prog + QStringLiteral("/8.tmp.new"), QDateTime::currentDateTime().addSecs(-120));
    const QStringList noted = {note, make(elsewhere + QStringLiteral("/.新名.rcdf.") + dead + QStringLiteral("-9.saving"), 8192)};
    // History caches stay: a written working copy and its header copy.
    // A restore of this process under way keeps its image, and a user's copy
    // of the list keeps its name.
    const QString alive = QString::fromLatin1(text::hostToken()) + u'.' + QString::number(QCoreApplication::applicationPid());
    const QStringList kept = {make(prog + QStringLiteral("/8.tmp"), 4096), make(prog + QStringLiteral("/8.top"), 100),
                              underWay.path(), underWay.stagingPath(),
                              make(prog + QStringLiteral("/.restoreCell.tmp.") + alive + QStringLiteral("-12.tmp"), 8192),
                              aged(make(prog + QStringLiteral("/flist.dat.backup"), 8192))};

    answerBoxes({});
    ASSERT_EQ(w.rd.loadDocument(a, QString(), false, false), Opened);

    for (const QString& f : left + noted)
        EXPECT_FALSE(QFile::exists(f)) << f.toStdString();
    for (const QString& f : kept)
        EXPECT_TRUE(QFile::exists(f)) << f.toStdString();
    // The claims of the killed openings are free again: the opening took 2.
    EXPECT_EQ(w.current().workPath, prog + QStringLiteral("/2.tmp"));
    underWay.giveUp();
    EXPECT_FALSE(QFile::exists(prog + QStringLiteral("/1.tmp.new")));
}

// A document of the Windows system is read into a scratch database before
// its working copy is made. A kill while it is read leaves that scratch in
// the program folder under this process's name, where the next opening's
// sweeps take it, and nothing in the system's temporary folder, where no
// sweep looks. Kills come at random moments of a reading, and last while the
// reader surely works: the stalled reader, killed once it has begun.
TEST_F(Interleaving, AKillWhileAWindowsDocumentIsReadLeavesNothingPastTheNextOpening)
{
    ASSERT_TRUE(jetsamples::putReader(w.folders.prog));
    const QString doc = w.folders.doc(QStringLiteral("旧系统.rcdf"));
    {
        QFile sample(QStringLiteral(VELK_TEST_DATA_DIR "/jet/nwind.mdb"));
        ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
        QFile f(doc);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(db::makeHeader(5, db::templateHeaderText(), QByteArray(8, ' ')).headerCopyBytes() + sample.readAll());
    }
    const auto header = db::readContainerHeader(doc);
    ASSERT_TRUE(header.ok());
    QTemporaryDir systemTemp;
    const QByteArray tmpdir = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(systemTemp.path()));
    auto putBack = qScopeGuard([&] { qputenv("TMPDIR", tmpdir); });
    const QStringList before = QDir(w.folders.prog).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    // A file the reading has written into (the stalled reader writes a line).
    const auto begun = [&] {
        for (const QFileInfo& f : QDir(w.folders.prog).entryInfoList(QDir::Files | QDir::Hidden))
            if (!before.contains(f.fileName()) && f.size() > 0)
                return true;
        return false;
    };
    int caught = 0;
    for (int round = 0; round < 13; ++round) {
        SCOPED_TRACE(round);
        const bool stalled = round == 12;
        if (stalled) {
            ASSERT_TRUE(jetsamples::putStalledReader(w.folders.prog));
        }
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            (void)readJetDocumentImage(doc, *header);
            ::_exit(0);
        }
        int status = 0;
        bool ended = false;
        if (stalled) {
            while (!begun() && !(ended = ::waitpid(child, &status, WNOHANG) == child))
                ::usleep(2000);
            EXPECT_FALSE(ended) << "the reading ended before the reader began";
        } else {
            ::usleep(useconds_t(5000 + QRandomGenerator::global()->bounded(round < 4 ? 20000 : 120000)));
        }
        if (!ended) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
        }
        caught += QDir(w.folders.prog).entryList(QDir::Files | QDir::Hidden, QDir::Name) != before;
        EXPECT_EQ(QDir(systemTemp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
        // The sweeps an opening runs.
        (void)sweepWorkFolder();
        (void)text::removeLeftTemps(w.folders.prog);
        EXPECT_EQ(QDir(w.folders.prog).entryList(QDir::Files | QDir::Hidden, QDir::Name), before);
    }
    EXPECT_GT(caught, 0) << "no kill came while the document was read";
}

// Another copy of velk6 sweeps the program folder (at its start or opening)
// while this one puts its working copy in place: the sweep takes only what
// dead openings left, never the copy that has just taken its claimed name,
// nor its header copy.
TEST_F(Interleaving, ASweepBesideAnOpeningNeverTakesItsWorkingCopy)
{
    std::atomic<bool> done {false};
    std::thread sweeper([&] {
        while (!done.load())
            (void)sweepWorkFolder();
    });
    int lost = 0;
    constexpr int kOpenings = 3000;
    for (int i = 0; i < kOpenings; ++i) {
        WorkClaim claim = WorkClaim::claim();
        ASSERT_GT(claim.number(), 0);
        const QString top = RecordDocuments::headerCopyPath(claim.number());
        {
            QFile staged(claim.stagingPath());
            ASSERT_TRUE(staged.open(QIODevice::WriteOnly));
            staged.write(QByteArray(512, 'w'));
            QFile header(top);
            ASSERT_TRUE(header.open(QIODevice::WriteOnly));
            header.write("top");
        }
        ASSERT_TRUE(claim.putInPlace());
        const QString work = claim.path();
        claim.keep();
        if (QFileInfo(work).size() != 512 || !QFileInfo::exists(top))
            ++lost;
        QFile::remove(work);
        QFile::remove(top);
    }
    done = true;
    sweeper.join();
    EXPECT_EQ(lost, 0) << "of " << kOpenings << " openings";
}
