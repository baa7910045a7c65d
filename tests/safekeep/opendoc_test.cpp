// safekeep over a program folder in which velk6 has a record document open:
// the backup holds the document as last saved, a restore leaves the open
// document (and its working copy) alone and names who holds it while the
// other files come back, and velk6 saves as before afterwards. A repair of
// docshelf killed on the document holds it no longer.
#include "tests/common/menuinput.h"
#include "tests/velk6/documents2/docfixture.h"

#include "safekeep/form10.h"

#include "common/lockfile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>

#include <gtest/gtest.h>
#include <csignal>

using namespace docstest;

namespace {

void put(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// One run of safekeep's window in the mode, with the other folder typed in
// and 确定 answered through all its boxes; the box it ends with.
QString runSafekeep(safekeep::Mode mode, const QString& program, const QString& other)
{
    safekeep::Form10 form(mode, program);
    answerBoxes({1});
    QString why;
    EXPECT_TRUE(uitest::fillIn(form.Text1, other, &why)) << why.toStdString();
    answerBoxes({1, 1, 1});
    EXPECT_EQ(uitest::clicked(form, QStringLiteral("Command1")), QString());
    const QStringList texts = boxTexts();
    return texts.isEmpty() ? QString() : texts.last();
}

} // namespace

TEST(SafekeepOverAnOpenDocument, BackupAndRestoreAroundVelk6sOpenDocument)
{
    World w;
    const QString doc = w.folders.prog_(QStringLiteral("油库.rcdf"));
    makeDocument(doc, 1);
    put(w.folders.prog_(QStringLiteral("工作手册.txt")), "backed up notes");
    ASSERT_EQ(w.rd.loadDocument(doc, QString(), false, false), documents::Opened);
    const QString work = w.current().workPath;
    addBatch(work, QStringLiteral("070102120000001"));
    w.current().modified = true;
    answerBoxes({});
    ASSERT_TRUE(w.rd.saveDocument(false, false));
    ASSERT_EQ(documentBatches(doc), 2);
    // An edit not yet saved: the backup of the document must not carry it.
    addBatch(work, QStringLiteral("070102120000002"));
    w.current().modified = true;

    const QString backup = w.folders.dir.path() + QStringLiteral("/备份");
    ASSERT_TRUE(QDir().mkpath(backup));
    const QString exported = runSafekeep(safekeep::Mode::Export, w.folders.prog, backup);
    EXPECT_TRUE(exported.startsWith(QStringLiteral("数据导出完成"))) << exported.toStdString();
    EXPECT_EQ(documentBatches(backup + QStringLiteral("/油库.rcdf")), 2) << "the document as last saved, whole";
    EXPECT_EQ(readAll(backup + QStringLiteral("/油库.rcdf")), readAll(doc));
    // The working copy goes along as a consistent image, unsaved row and all.
    EXPECT_EQ(batchCount(backup + u'/' + QFileInfo(work).fileName()), 3);

    // Later work in the program folder that the restore takes back.
    put(w.folders.prog_(QStringLiteral("工作手册.txt")), "later notes");
    const QByteArray docBefore = readAll(doc);
    const QByteArray workBefore = readAll(work);

    const QString restored = runSafekeep(safekeep::Mode::Import, w.folders.prog, backup);
    const QStringList lines = restored.split(QChar(10), Qt::SkipEmptyParts);
    const QStringList docLines = lines.filter(QStringLiteral("“油库.rcdf”导入失败，"));
    ASSERT_EQ(docLines.size(), 1) << restored.toStdString();
    EXPECT_TRUE(docLines[0].contains(QStringLiteral("该文档已被下列用户打开：张三"))) << docLines[0].toStdString();
    for (const QString& line : lines)
        EXPECT_TRUE(line.contains(QStringLiteral("“油库.rcdf”")) || line.contains(QStringLiteral(".tmp”")))
            << "only the open document and its working copy are refused: " << line.toStdString();
    EXPECT_EQ(readAll(doc), docBefore);
    EXPECT_EQ(readAll(work), workBefore);
    EXPECT_EQ(readAll(w.folders.prog_(QStringLiteral("工作手册.txt"))), QByteArray("backed up notes"));

    // velk6 goes on: its next save writes the document with the unsaved row.
    answerBoxes({});
    ASSERT_TRUE(w.rd.saveDocument(false, false));
    EXPECT_EQ(boxTexts(), QStringList {QStringLiteral("保存完毕\n\n")});
    EXPECT_EQ(documentBatches(doc), 3);
}

TEST(SafekeepOverAnOpenDocument, RestoreOfABackupMadeBeforeTheOpening)
{
    // The backup was made before the document was opened: its document list
    // knows nothing of this opening, and the restore puts that list back.
    World w;
    const QString doc = w.folders.prog_(QStringLiteral("油库.rcdf"));
    makeDocument(doc, 1);
    const QString backup = w.folders.dir.path() + QStringLiteral("/备份");
    ASSERT_TRUE(QDir().mkpath(backup));
    ASSERT_TRUE(runSafekeep(safekeep::Mode::Export, w.folders.prog, backup).startsWith(QStringLiteral("数据导出完成")));

    ASSERT_EQ(w.rd.loadDocument(doc, QString(), false, false), documents::Opened);
    addBatch(w.current().workPath, QStringLiteral("070102120000001"));
    w.current().modified = true;
    const QString restored = runSafekeep(safekeep::Mode::Import, w.folders.prog, backup);
    EXPECT_EQ(restored.split(QChar(10), Qt::SkipEmptyParts).size(), 1) << restored.toStdString();
    EXPECT_TRUE(restored.startsWith(QStringLiteral("“油库.rcdf”导入失败，"))) << restored.toStdString();

    answerBoxes({});
    ASSERT_TRUE(w.rd.saveDocument(false, false));
    EXPECT_EQ(boxTexts(), QStringList {QStringLiteral("保存完毕\n\n")});
    EXPECT_EQ(documentBatches(doc), 2);
}

TEST(SafekeepOverAnOpenDocument, AKilledRepairKeepsNoRestoreOut)
{
    // docshelf's repair in a process of its own, killed while it compacts:
    // its lock line, its compaction target and its rcdf.tmp stay behind.
    World w;
    const QString doc = w.folders.prog_(QStringLiteral("油库.rcdf"));
    makePaddedDocument(doc, 2, 20'000'000);
    const QString backup = w.folders.dir.path() + QStringLiteral("/备份");
    ASSERT_TRUE(QDir().mkpath(backup));
    ASSERT_TRUE(runSafekeep(safekeep::Mode::Export, w.folders.prog, backup).startsWith(QStringLiteral("数据导出完成")));
    const QByteArray saved = readAll(backup + QStringLiteral("/油库.rcdf"));

    const QDir program(w.folders.prog);
    const QStringList leftoverNames = {QStringLiteral("被修复文件*"), QStringLiteral("被压缩文件*"),
                                       QStringLiteral("rcdf.tmp-journal")};
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELK_PROGRAM_FOLDER"), w.folders.prog);
    child.setProcessEnvironment(env);
    child.start(QStringLiteral(VELK_FAULTLOOPS), {QStringLiteral("repair-child"), w.folders.prog, doc});
    ASSERT_TRUE(child.waitForStarted());
    QElapsedTimer clock;
    clock.start();
    while (program.entryList({QStringLiteral("被压缩文件*")}, QDir::Files).isEmpty()
           && child.state() == QProcess::Running && clock.elapsed() < 60000) {
    }
    ::kill(pid_t(child.processId()), SIGKILL);
    ASSERT_TRUE(child.waitForFinished(60000));
    ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << "the repair ended before it was killed";
    ASSERT_EQ(common::readLockFile(common::lockFilePath(doc)).lines.size(), 1);
    ASSERT_FALSE(program.entryList(leftoverNames, QDir::Files).isEmpty());

    // The restore takes the document back as the backup holds it, and
    // nothing of the killed repair is left.
    const QString restored = runSafekeep(safekeep::Mode::Import, w.folders.prog, backup);
    EXPECT_TRUE(restored.startsWith(QStringLiteral("数据导入完成"))) << restored.toStdString();
    EXPECT_EQ(readAll(doc), saved);
    EXPECT_FALSE(QFile::exists(common::lockFilePath(doc)));
    EXPECT_EQ(program.entryList(leftoverNames, QDir::Files), QStringList());
}
