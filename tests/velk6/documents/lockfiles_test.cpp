/*
 * Checks the lock file that stands beside a document and lists its openings, one line per opening:
 * the user name between blanks, the time, and a mark when the opening is exclusive. A test writes
 * such a file, lets the functions under test read it, decide, register or rewrite, and then
 * compares the lines left on disk. Message boxes are answered from a script set beforehand and
 * inspected afterwards, so nobody has to click. Where a second user matters, a separate peer
 * program plays that part, also in two races where both sides work on the same files at once.
 */
#include "velk6/program/docslot.h"
#include "velk6/documents/lockfiles.h"
#include "velk6/documents/sharedtextfile.h"

#include "common/filehold.h"
#include "common/msgbox.h"
#include "common/repairlock.h"
#include "platform/text/gbk.h"
#include "platform/winui/programfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

using namespace documents;

namespace {

const QChar X(1);   // the exclusive mark
// Two different times, because one user can be listed more than once and then only the time tells
// the openings apart.
const QString T1 = QStringLiteral("2024-05-06 07:08:09");
const QString T2 = QStringLiteral("2024-05-06 10:11:12");

// Hands a test a fresh folder, a document path and the matching lock path. The document itself is
// not created here; the functions are given its path and work on the files beside it.
class LockFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The program folder is global to the process, so TearDown has to reset it, or the next
        // test would start with a folder that has been deleted along with this fixture.
        winui::setProgramFolder(dir.path());
        // The name has Chinese characters, a blank and an apostrophe, so paths, peer arguments and
        // box texts built from it must carry all three unharmed.
        doc = dir.filePath(QStringLiteral("油罐 记录's.rcdf"));
        lock = lockFilePath(doc);
    }
    void TearDown() override
    {
        // Drops answers and recorded boxes that this test leaves behind, so they cannot be counted
        // in the next one.
        common::clearScript();
        winui::setProgramFolder({});
    }
    void writeLock(const QStringList& lines) const { writeRaw(sharedfile::encodeLines(lines)); }
    // Replaces the whole content, since WriteOnly truncates, and takes bytes as they are so that
    // garbled files can be made too. The file is closed on return, so readers see everything. A
    // failed ASSERT ends only this helper, not the test that called it.
    void writeRaw(const QByteArray& bytes) const
    {
        QFile f(lock);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // A missing file gives the line "<missing>" rather than an empty list, so a comparison can
    // tell "deleted" from "there but without lines"; the two mean different things to the
    // decision.
    QStringList lockLines() const
    {
        QFile f(lock);
        if (!f.open(QIODevice::ReadOnly))
            return {QStringLiteral("<missing>")};
        return sharedfile::decodeLines(f.readAll());
    }
    // The other user: a process of its own.
    static QString peer(const QStringList& args)
    {
        // The call blocks until the peer has ended, so its open files and locks are gone by then
        // and only what it wrote to disk remains. A peer that could not be started also comes back
        // as "<timeout>", because waitForFinished is false in that case as well.
        QProcess p;
        p.start(QStringLiteral(LOCKFILE_PEER), args);
        if (!p.waitForFinished(60000))
            return QStringLiteral("<timeout>");
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    // Reads the lock file afresh on every call, so a test can rewrite it and ask again. The
    // default user is the "me" of the tests.
    InUseDecision decide(bool shared, bool saving, const QString& user = QStringLiteral("张三")) const
    {
        return decideInUse(doc, readLockFile(lock), shared, saving, user);
    }

    QTemporaryDir dir;
    QString doc, lock;
};

TEST_F(LockFileTest, LineAndPathForms)
{
    // The suffix is added to the full name and does not replace the extension, so documents that
    // differ only in extension get separate lock files.
    EXPECT_EQ(lockFilePath(QStringLiteral("/d/a.rcdf")), QStringLiteral("/d/a.rcdf.ing"));
    EXPECT_EQ(saverFilePath(QStringLiteral("/d/a.rcdf")), QStringLiteral("/d/a.rcdf.svd"));
    // The exclusive mark follows the time directly, with no blank between them.
    EXPECT_EQ(inUseLine(QStringLiteral("李四"), T1, true), QStringLiteral(" 李四 ") + T1 + X);
    EXPECT_EQ(inUseLine(QStringLiteral("李四"), T1, false), QStringLiteral(" 李四 ") + T1);
}

TEST_F(LockFileTest, NoLockFileMeansFreeAndRegistrationWritesOneLine)
{
    // A missing lock file is the one state that gives 0 to an exclusive opening without any
    // question; an empty file does not, as the decision table shows.
    EXPECT_EQ(decide(false, false).result, 0);
    EXPECT_FALSE(decide(false, false).box);

    // The registration stays in scope to the end of the test, so the reads and the second opening
    // below run while the first opening still has the file open.
    Registration r = registerOpening(lock, inUseLine(QStringLiteral("张三"), T1, true));
    EXPECT_EQ(r.outcome, Registration::Outcome::Registered);
    EXPECT_TRUE(r.held.isOpen());
    EXPECT_EQ(lockLines(), QStringList{QStringLiteral(" 张三 ") + T1 + X});
    QFile f(lock);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Compares raw bytes, because lockLines would hide a mistake made the same way in encoding and
    // decoding: GBK text, the mark as the single byte 1, then CR LF.
    EXPECT_EQ(f.readAll(), text::toGbk(QStringLiteral(" 张三 ") + T1) + "\x01\r\n");

    // A second opening does not register; the file is unchanged.
    EXPECT_EQ(registerOpening(lock, inUseLine(QStringLiteral("李四"), T2, false)).outcome,
              Registration::Outcome::InUse);
    EXPECT_EQ(lockLines().size(), 1);
}

TEST_F(LockFileTest, UserListShowsLastLineFirstWithExclusiveNote)
{
    // A name with a blank, and none at all, keep the fields in their places;
    // the exclusive mark stays in the text, followed by "(独占)".
    writeLock({QStringLiteral(" 甲 ") + T1, QStringLiteral(" 乙 ") + T2 + X, QStringLiteral(" 丙 丁 ") + T2,
               QStringLiteral("  ") + T1 + X});
    // The lines go in as 甲, 乙, 丙 丁, nameless and must come out in the reverse order, so the latest
    // entry stands on top.
    const QString list = inUseUserList(readLockFile(lock).lines);
    const QString expected = QStringLiteral("\n    用户名：      打开时间： ") + T1 + X + QStringLiteral("(独占)\n")
                             + QStringLiteral("\n    用户名： 丙 丁     打开时间： ") + T2 + QStringLiteral("\n")
                             + QStringLiteral("\n    用户名： 乙     打开时间： ") + T2 + X + QStringLiteral("(独占)\n")
                             + QStringLiteral("\n    用户名： 甲     打开时间： ") + T1 + QStringLiteral("\n");
    EXPECT_EQ(list, expected);
    EXPECT_EQ(list.count(X), 2);
    // A line without the usual fields is shown whole between line breaks instead of being dropped,
    // so the user still sees that somebody is listed.
    EXPECT_EQ(inUseUserList({QStringLiteral("单独")}), QStringLiteral("\n单独\n"));

    // A repair of the document manager: its process stands after the time,
    // and an empty user name shifts nothing.
    const QString repair = common::repairMark() + QStringLiteral("4242@host");
    EXPECT_EQ(inUseUserList({QStringLiteral("  ") + T1 + X + repair}),
              QStringLiteral("\n    用户名：      打开时间： ") + T1 + X
                  + QStringLiteral("(独占)    文档管理器正在修复该文档（进程 4242@host）\n"));
    EXPECT_EQ(inUseUserList({QStringLiteral(" 甲 ") + T2 + X + repair}),
              QStringLiteral("\n    用户名： 甲     打开时间： ") + T2 + X
                  + QStringLiteral("(独占)    文档管理器正在修复该文档（进程 4242@host）\n"));
}

TEST_F(LockFileTest, AKilledRepairsLineAndLeftoversGoWhenTheDocumentIsOpened)
{
    // The process of a repair that was killed, and one that runs (this one).
    QProcess gone;
    gone.start(QStringLiteral("/bin/true"), {});
    ASSERT_TRUE(gone.waitForStarted());
    // QProcess reports 0 as the id once it has noticed the end, so the id is taken before waiting.
    // After the wait the process has been reaped and its number belongs to nothing that runs,
    // unless the system hands it out again.
    const qint64 gonePid = gone.processId();
    ASSERT_TRUE(gone.waitForFinished());
    // A process number means something only on its own machine, so the line carries the host as
    // well, and a repair can be judged dead only where the host matches.
    const QString host = QSysInfo::machineHostName();
    const QString deadLine = inUseLine(QString(), T1, true) + common::repairMark() + QString::number(gonePid)
                             + u'@' + host;
    const QString liveLine = inUseLine(QString(), T1, true) + common::repairMark() + QString::number(::getpid())
                             + u'@' + host;
    // The files checked below. rcdf.tmp is created with them but left off this list, because it
    // serves as the hold of a running repair, and no check here depends on whether it stays.
    const QStringList leftovers {QStringLiteral("被修复文件1.tmp"), QStringLiteral("被压缩文件2.tmp"),
                                 QStringLiteral("rcdf.tmp-journal")};
    auto leave = [&] {
        for (const QString& name : leftovers + QStringList {QStringLiteral("rcdf.tmp")}) {
            QFile f(dir.filePath(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
    };

    // Another host's repair, or a live one: the document stays refused and
    // nothing is touched.
    for (const QString& line : {liveLine, QString(deadLine).replace(u'@' + host, QStringLiteral("@另一台"))}) {
        leave();
        writeLock({line});
        // Setting a script also starts the record of shown boxes afresh, which the count of one
        // per round relies on.
        common::scriptAnswers({});
        OpeningLock refused = lockForOpening(nullptr, doc, false, QStringLiteral("张三"), T2);
        EXPECT_EQ(refused.result, 2);
        ASSERT_EQ(common::shownBoxes().size(), 1);
        EXPECT_TRUE(common::shownBoxes()[0].text.contains(QStringLiteral("文档管理器正在修复该文档")));
        // The refused opening has neither added its own line nor taken away the one of the repair.
        EXPECT_EQ(lockLines(), QStringList {line});
        for (const QString& name : leftovers)
            EXPECT_TRUE(QFile::exists(dir.filePath(name))) << name.toStdString();
    }

    // A killed repair's line goes, with what it left; the opening registers.
    // Another user's line stays.
    const QString other = QStringLiteral(" 李四 ") + T1;
    // The first round leaves nobody after the dead line is dropped, so the opening registers with
    // 0. In the second 李四 remains, and a shared opening gets 1 and is not written to the file.
    for (const QStringList& lines : {QStringList {deadLine}, QStringList {deadLine, other}}) {
        leave();
        writeLock(lines);
        common::scriptAnswers({});
        OpeningLock lock2 = lockForOpening(nullptr, doc, true, QStringLiteral("张三"), T2);
        for (const QString& name : leftovers)
            EXPECT_FALSE(QFile::exists(dir.filePath(name))) << name.toStdString();
        if (lines.size() == 1) {
            EXPECT_EQ(lock2.result, 0);
            EXPECT_TRUE(common::shownBoxes().isEmpty());
            // The opening asked for shared use, so its line has no exclusive mark; the last part
            // of this test opens exclusively and expects the mark.
            EXPECT_EQ(lockLines(), QStringList {inUseLine(QStringLiteral("张三"), T2, false)});
            // Closed before removal, so the next round starts with neither an open registration
            // nor its line.
            lock2.held.close();
            QFile::remove(lock);
        } else {
            EXPECT_EQ(lock2.result, 1) << "the other user is asked about";
            EXPECT_EQ(lockLines(), QStringList {other});
        }
    }

    // A repair running in the folder (it holds rcdf.tmp) keeps its files,
    // while the line of a killed one still goes.
    leave();
    writeLock({deadLine});
    {
        // Taking the exclusive hold in this same process is enough to look like a repair at work.
        // It lasts to the end of the block, which is why the leftovers are checked inside it.
        common::FileHold running = common::FileHold::exclusive(dir.filePath(QStringLiteral("rcdf.tmp")));
        ASSERT_TRUE(running.held());
        common::scriptAnswers({});
        OpeningLock lock3 = lockForOpening(nullptr, doc, false, QStringLiteral("张三"), T2);
        // The two checks are independent: the line is judged by its process, which is dead, and
        // the leftover files by the hold on rcdf.tmp, which is taken. So the opening succeeds and
        // the files stay.
        EXPECT_EQ(lock3.result, 0);
        lock3.held.close();
        for (const QString& name : leftovers)
            EXPECT_TRUE(QFile::exists(dir.filePath(name))) << name.toStdString();
    }
    EXPECT_EQ(lockLines(), QStringList {inUseLine(QStringLiteral("张三"), T2, true)});
}

TEST_F(LockFileTest, DecisionTable)
{
    const QString head = QStringLiteral("《") + doc + QStringLiteral("》\n");
    const QString exclusiveText = QStringLiteral("以上文档已被其他用户以  “独占”  方式打开，您无法进入。");
    const QString readOnlyText = QStringLiteral("以上文档已被其他用户打开，您只能以只读方式打开！可另存为其它名。");
    const QString savingText = QStringLiteral("以上文档已被其他用户打开，保存会覆盖已有数据！可另存为其它名。");
    const QString busyText = QStringLiteral("这个文档下列用户正在使用，您无法以独占方式打开。");
    // One row of the table: the lines in the lock file, how the document is wanted, and the answer
    // expected for the user 张三.
    struct Case {
        const char* name;
        QStringList lines;
        bool shared, saving;
        int result;            // without a box; with a box: 2 (refused) or the OK result
        QString textStart;     // "" = no box
        int style;
        QString caption;
    };
    const QString me = QStringLiteral(" 张三 ");
    const QString other = QStringLiteral(" 李四 ");
    // An exclusive line of another user refuses everything, a save included. A plain line refuses
    // an exclusive opening and offers read-only to a shared one. When saving, a single line of the
    // user's own is taken as the opening being saved: 张三 once beside a plain 李四 gives 0 without a
    // question, while 张三 twice gives a warning and 1 on OK.
    const QList<Case> cases = {
        {"exclusive line refuses exclusive", {other + T1 + X}, false, false, 2, head + exclusiveText, 16, "知道了"},
        {"exclusive line refuses shared", {other + T1 + X}, true, false, 2, head + exclusiveText, 16, "知道了"},
        {"plain line refuses exclusive", {other + T1}, false, false, 2, head + busyText, 16, "知道了"},
        {"plain line offers read-only", {other + T1}, true, false, 1, head + readOnlyText, 49, "只读方式"},
        {"saving, me listed once", {me + T1, other + T2}, true, true, 0, {}, 0, {}},
        {"saving, me twice", {me + T1, me + T2}, true, true, 1, head + savingText, 49, "继续"},
        {"saving, me once, my own exclusive", {me + T1 + X}, true, true, 0, {}, 0, {}},
        // A save as never overwrites a document another user holds exclusively.
        {"saving, me once, other exclusive", {me + T1, other + T2 + X}, true, true, 2, head + exclusiveText, 16,
         "知道了"},
        {"empty file refuses exclusive", {}, false, false, 2, head + busyText, 16, "知道了"},
        {"empty file offers read-only", {}, true, false, 1, head + readOnlyText, 49, "只读方式"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty list still creates the file, and an existing file without lines counts as in
        // use by someone unknown, unlike a missing one.
        writeLock(c.lines);
        const InUseDecision d = decide(c.shared, c.saving);
        // Without a box the answer is final and stands in result. With a box it depends on the
        // button, so the checks below look at resultOnOk instead: 2 where OK merely acknowledges a
        // refusal, 1 where it agrees to go on.
        if (c.textStart.isEmpty()) {
            EXPECT_EQ(d.result, c.result);
            EXPECT_FALSE(d.box);
            continue;
        }
        ASSERT_TRUE(d.box);
        EXPECT_TRUE(d.box->text.startsWith(c.textStart)) << d.box->text.toStdString();
        EXPECT_EQ(d.box->style, c.style);
        EXPECT_EQ(d.box->caption1, c.caption);
        EXPECT_EQ(d.box->resultOnOk, c.result);
    }
}

TEST_F(LockFileTest, NoteNamesTheUserOnlyWhenListedBetweenBlanks)
{
    const QString including = QStringLiteral("以上用户(包括您本人)");
    writeLock({QStringLiteral(" 张三 ") + T1});
    InUseDecision d = decide(true, false);
    ASSERT_TRUE(d.box);
    // The user is listed, so the words that include him appear at both places of the note where
    // the listed users are mentioned.
    EXPECT_EQ(d.box->text.count(including), 2);
    EXPECT_TRUE(d.box->text.endsWith(QStringLiteral("\n若不需还原，请") + including + QStringLiteral("使用“全部关闭”即可消除本提示。】")));

    // 张三丰 begins with 张三, so a plain search for the name would match. The name counts only with a
    // blank on both sides, and the note then speaks of the listed users alone.
    writeLock({QStringLiteral(" 张三丰 ") + T1});
    d = decide(true, false);
    ASSERT_TRUE(d.box);
    EXPECT_FALSE(d.box->text.contains(including));
    EXPECT_TRUE(d.box->text.contains(QStringLiteral("【如果以上用户打开该文档后未正常关闭")));
}

TEST_F(LockFileTest, UnreadableOrGarbledLockFileCountsAsHeldByNobodyKnown)
{
    // Bytes that are not text.
    writeRaw(QByteArray(" \x00\x81 x", 5));
    LockFileRead r = readLockFile(lock);
    // Unknown is a state apart from a missing file, and the decision treats it like an empty one:
    // exclusive use is refused and read-only offered. Taking it for free would let two users write
    // the same document.
    EXPECT_EQ(r.state, LockFileRead::State::Unknown);
    InUseDecision d = decideInUse(doc, r, false, false, QStringLiteral("张三"));
    ASSERT_TRUE(d.box);
    EXPECT_TRUE(d.box->text.contains(QStringLiteral("您无法以独占方式打开")));
    d = decideInUse(doc, r, true, false, QStringLiteral("张三"));
    ASSERT_TRUE(d.box);
    EXPECT_EQ(d.box->caption1, QStringLiteral("只读方式"));

    // A lock file that cannot be read at all (here: a folder of that name).
    QFile::remove(lock);
    // A folder cannot be opened as a file even by a user with full rights, so this failure does
    // not depend on the account that runs the tests.
    ASSERT_TRUE(QDir().mkdir(lock));
    EXPECT_EQ(readLockFile(lock).state, LockFileRead::State::Unknown);
    // Registering reports InUse as well, so a file error never passes for a successful
    // registration.
    EXPECT_EQ(registerOpening(lock, inUseLine(QStringLiteral("张三"), T1, true)).outcome,
              Registration::Outcome::InUse);
}

TEST_F(LockFileTest, LockHeldTooLongGivesUpInsteadOfWaiting)
{
    writeLock({QStringLiteral(" 李四 ") + T1});
    // Another open file description holding a write lock (as a writer in progress would).
    const int fd = ::open(QFile::encodeName(lock).constData(), O_RDWR);
    ASSERT_GE(fd, 0);
    // Zero start and length make the lock cover the whole file to its end, and an open file
    // description lock also requires l_pid to be 0.
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    // This kind of lock belongs to the open file description, not to the process. A classic record
    // lock would not conflict with the functions under test, since they run in this same process.
    ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &fl), 0);
    // The second argument limits the waiting. The content is valid here, so Unknown can only come
    // from the lock.
    const LockFileRead r = readLockFile(lock, 100);
    EXPECT_EQ(r.state, LockFileRead::State::Unknown);
    // A rewrite gives up too and says so in ok, instead of changing a file that another writer has
    // locked.
    EXPECT_FALSE(rewriteLockFile(lock, true, false, T1, QStringLiteral("李四"), {}).ok);
    ::close(fd);
    // Closing the descriptor released the lock, and the same file now reads as lines again.
    EXPECT_EQ(readLockFile(lock, 100).state, LockFileRead::State::Lines);
}

TEST_F(LockFileTest, InUseTestShowsTheBoxAndMapsTheAnswer)
{
    writeLock({QStringLiteral(" 李四 ") + T1});
    // The same question is asked twice: the first answer, 1, accepts read-only and returns 1; the
    // second, 2, declines and returns 2.
    common::scriptAnswers({{1, {}}, {2, {}}});
    EXPECT_EQ(inUseTest(nullptr, doc, true, false, QStringLiteral("张三")), 1);
    EXPECT_EQ(inUseTest(nullptr, doc, true, false, QStringLiteral("张三")), 2);
    ASSERT_EQ(common::shownBoxes().size(), 2);
    EXPECT_EQ(common::shownBoxes()[0].title, QStringLiteral("文档运行测试"));
    EXPECT_EQ(common::shownBoxes()[0].style, 49);

    QFile::remove(lock);
    EXPECT_EQ(inUseTest(nullptr, doc, false, false, QStringLiteral("张三")), 0);
    // Still two boxes: with the lock file gone, the test answers 0 without showing anything.
    EXPECT_EQ(common::shownBoxes().size(), 2);
}

TEST_F(LockFileTest, OpeningRegistersOrAsksOtherUserInAnotherProcess)
{
    // The other user registers first, from a process of its own.
    EXPECT_EQ(peer({QStringLiteral("register"), doc, QStringLiteral("李四"), T1, QStringLiteral("shared")}),
              QStringLiteral("R"));
    // The peer has already ended, yet its line still counts, because being in use is decided by
    // the line in the file. Both boxes are answered with 1, but the exclusive opening stays
    // refused with 2, as its OK only acknowledges.
    common::scriptAnswers({{1, {}}, {1, {}}});
    OpeningLock exclusive = lockForOpening(nullptr, doc, false, QStringLiteral("张三"), T2);
    EXPECT_EQ(exclusive.result, 2);
    OpeningLock shared = lockForOpening(nullptr, doc, true, QStringLiteral("张三"), T2);
    EXPECT_EQ(shared.result, 1);
    // An opening that goes on as read-only is not registered: it holds no file and adds no line.
    EXPECT_FALSE(shared.held.isOpen());
    EXPECT_EQ(lockLines(), QStringList{QStringLiteral(" 李四 ") + T1});

    // Once the other user has gone, this opening registers.
    EXPECT_EQ(peer({QStringLiteral("remove"), doc, QStringLiteral("李四"), T1}), QStringLiteral("ok"));
    // The line removed was the last one, and the file goes with it, so the document counts as free
    // again.
    EXPECT_FALSE(QFile::exists(lock));
    OpeningLock mine = lockForOpening(nullptr, doc, false, QStringLiteral("张三"), T2);
    EXPECT_EQ(mine.result, 0);
    EXPECT_TRUE(mine.held.isOpen());
    // This opening is still in scope and holds the file while the peer tries next.
    EXPECT_EQ(lockLines(), QStringList{QStringLiteral(" 张三 ") + T2 + X});
    // And the other user's exclusive opening is refused.
    EXPECT_EQ(peer({QStringLiteral("register"), doc, QStringLiteral("李四"), T1, QStringLiteral("excl")}),
              QStringLiteral("U"));
}

TEST_F(LockFileTest, ClosingRemovesOnlyThatOpeningsLine)
{
    writeLock({QStringLiteral(" 张三 ") + T1 + X, QStringLiteral(" 李四 ") + T1, QStringLiteral(" 张三 ") + T2});
    // The same user closes the opening of T2 on another machine.
    EXPECT_EQ(peer({QStringLiteral("remove"), doc, QStringLiteral("张三"), T2}), QStringLiteral("ok"));
    // The line to remove is found by name and time together: 张三 with T1 and 李四 with T1 both stay,
    // and only 张三 with T2 has gone.
    EXPECT_EQ(lockLines(), (QStringList{QStringLiteral(" 张三 ") + T1 + X, QStringLiteral(" 李四 ") + T1}));

    // Closing all documents removes every line of the user; the last line deletes the file.
    ASSERT_TRUE(rewriteLockFile(lock, true, false, T2, QStringLiteral("张三"), {}).ok);
    // T2 was passed but the line of 张三 that was left had T1: with the second argument true, the
    // time is not compared.
    EXPECT_EQ(lockLines(), QStringList{QStringLiteral(" 李四 ") + T1});
    const LockRewrite last = rewriteLockFile(lock, false, false, T1, QStringLiteral("李四"), {});
    EXPECT_TRUE(last.ok);
    // linesLeft tells the caller that the file was deleted, so there is nothing left to hold open.
    EXPECT_FALSE(last.linesLeft);
    EXPECT_FALSE(QFile::exists(lock));
}

TEST_F(LockFileTest, RenameReplacesTheNameBetweenBlanksInEveryLine)
{
    writeLock({QStringLiteral(" 张三 ") + T1 + X, QStringLiteral(" 李四 张三 ") + T2, QStringLiteral(" 张三丰 ") + T2});
    EXPECT_EQ(peer({QStringLiteral("rename"), doc, QStringLiteral("张三"), QStringLiteral("王五")}),
              QStringLiteral("ok"));
    // In the second line 张三 is the latter part of a name with a blank in it, and is replaced since
    // blanks stand on both sides. 张三丰 is a different name and stays, and times and marks are
    // untouched.
    EXPECT_EQ(lockLines(), (QStringList{QStringLiteral(" 王五 ") + T1 + X, QStringLiteral(" 李四 王五 ") + T2, QStringLiteral(" 张三丰 ") + T2}));
}

TEST_F(LockFileTest, UpdateLockFileKeepsTheSlotHoldingTheRewrittenFile)
{
    writeLock({QStringLiteral(" 张三 ") + T1 + X, QStringLiteral(" 李四 ") + T2});
    DocSlot slot;
    // The slot's opening time picks the line to remove, so it must equal the time written in the
    // file.
    slot.openTime = T1;
    ASSERT_TRUE(slot.lockFile.open(lock));
    updateLockFile(nullptr, lock, false, false, slot, QStringLiteral("张三"), {});
    EXPECT_EQ(lockLines(), QStringList{QStringLiteral(" 李四 ") + T2});
    // Another user's line is left, so the slot must come out of the rewrite with the file open.
    EXPECT_TRUE(slot.lockFile.isOpen());

    slot.openTime = T2;
    updateLockFile(nullptr, lock, false, false, slot, QStringLiteral("李四"), {});
    EXPECT_FALSE(QFile::exists(lock));
    // 李四 was the last one listed, so the file is deleted and the slot must not keep it open.
    EXPECT_FALSE(slot.lockFile.isOpen());
}

TEST_F(LockFileTest, UpdateLockFileReportsAFileError)
{
    ASSERT_TRUE(QDir().mkdir(lock));   // cannot be opened for writing
    DocSlot slot;
    // One answer for the error box; the function reports the failure to the user itself and
    // returns nothing.
    common::scriptAnswers({{1, {}}});
    updateLockFile(nullptr, lock, false, false, slot, QStringLiteral("张三"), {});
    ASSERT_EQ(common::shownBoxes().size(), 1);
    EXPECT_EQ(common::shownBoxes()[0].title, QStringLiteral("文档运行信息处理"));
    EXPECT_TRUE(common::shownBoxes()[0].text.startsWith(lock + u'\n'));
    EXPECT_EQ(common::shownBoxes()[0].style, 16);
}

TEST_F(LockFileTest, SaveAsAppendsToTheNewNamesLockFile)
{
    writeLock({QStringLiteral(" 李四 ") + T1});
    // Unlike registerOpening, appending does not stop at lines already there: 李四 is listed and the
    // line is added after his.
    Registration r = appendToLockFile(lock, inUseLine(QStringLiteral("张三"), T2, false));
    EXPECT_EQ(r.outcome, Registration::Outcome::Registered);
    EXPECT_TRUE(r.held.isOpen());
    EXPECT_EQ(lockLines(), (QStringList{QStringLiteral(" 李四 ") + T1, QStringLiteral(" 张三 ") + T2}));
}

TEST_F(LockFileTest, SaverFile)
{
    // No saver file gives an empty name, not an error.
    EXPECT_EQ(readSaverName(doc), QString());
    EXPECT_TRUE(writeSaverFile(doc, QStringLiteral("张三")));
    QFile f(saverFilePath(doc));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), text::toGbk(QStringLiteral("张三")) + "\r\n");
    f.close();
    EXPECT_EQ(readSaverName(doc), QStringLiteral("张三"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text::toGbk(QStringLiteral("王五,x\r\n李四\r\n")));
    f.close();
    // Only the first line counts, and only up to the comma: "王五,x" gives 王五, and 李四 in the second
    // line is ignored.
    EXPECT_EQ(readSaverName(doc), QStringLiteral("王五"));
    deleteSaverFile(doc);
    EXPECT_FALSE(QFile::exists(saverFilePath(doc)));
}

// Two processes register the same document exclusively at the same instant,
// round after round: exactly one of them wins every round.
TEST_F(LockFileTest, SimultaneousExclusiveOpeningsNeverBothSucceed)
{
    const int rounds = 300;
    QProcess a, b;
    const QStringList common = {QStringLiteral("race"), dir.path()};
    // The peers differ only in their letter and share the folder, so in a given round both go for
    // the same document.
    a.start(QStringLiteral(LOCKFILE_PEER), common + QStringList{QStringLiteral("a"), QString::number(rounds)});
    b.start(QStringLiteral(LOCKFILE_PEER), common + QStringList{QStringLiteral("b"), QString::number(rounds)});
    ASSERT_TRUE(a.waitForFinished(120000));
    ASSERT_TRUE(b.waitForFinished(120000));
    const QString ra = QString::fromUtf8(a.readAllStandardOutput());
    const QString rb = QString::fromUtf8(b.readAllStandardOutput());
    // A peer prints one character per round, so position r in both outputs speaks of the same
    // document. A missing character would shift the comparison, hence the check of the lengths
    // first.
    ASSERT_EQ(ra.size(), rounds) << ra.toStdString();
    ASSERT_EQ(rb.size(), rounds) << rb.toStdString();
    int bothWon = 0, noneWon = 0;
    for (int r = 0; r < rounds; ++r) {
        // Both counts are needed: two winners would mean a broken exclusion, and no winner that
        // the two had refused each other.
        bothWon += ra[r] == u'R' && rb[r] == u'R';
        noneWon += ra[r] != u'R' && rb[r] != u'R';
        const QString ing = lockFilePath(dir.filePath(QStringLiteral("doc%1.rcdf").arg(r)));
        QFile f(ing);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // The loser must not leave a line either, so the file of round r holds just the winner's.
        EXPECT_EQ(sharedfile::decodeLines(f.readAll()).size(), 1) << r;
    }
    EXPECT_EQ(bothWon, 0);
    EXPECT_EQ(noneWon, 0);
}

// Two processes add and remove their own lines in one lock file at the same
// time: no rewrite loses the other's lines.
TEST_F(LockFileTest, ConcurrentRewritesLoseNoLine)
{
    const int count = 200;
    QProcess a, b;
    a.start(QStringLiteral(LOCKFILE_PEER), {QStringLiteral("churn"), lock, QStringLiteral("甲"), QString::number(count)});
    b.start(QStringLiteral(LOCKFILE_PEER), {QStringLiteral("churn"), lock, QStringLiteral("乙"), QString::number(count)});
    ASSERT_TRUE(a.waitForFinished(120000));
    ASSERT_TRUE(b.waitForFinished(120000));
    EXPECT_EQ(QString::fromUtf8(a.readAllStandardOutput()), QStringLiteral("ok"));
    EXPECT_EQ(QString::fromUtf8(b.readAllStandardOutput()), QStringLiteral("ok"));
    const QStringList lines = lockLines();
    int ofA = 0, ofB = 0;
    for (const QString& l : lines) {
        ofA += l.startsWith(QStringLiteral(" 甲 "));
        ofB += l.startsWith(QStringLiteral(" 乙 "));
    }
    // A run with 200 leaves 100 lines of its own, so a smaller count means that a line was
    // overwritten by the other process.
    EXPECT_EQ(ofA, count / 2);
    EXPECT_EQ(ofB, count / 2);
    // The total also catches stray lines that begin with neither name, which the two counts would
    // miss.
    EXPECT_EQ(lines.size(), count);
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QFileInfo(lock).fileName()});
}

} // namespace
