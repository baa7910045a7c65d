// The boxes of failing documents speak Chinese: what the database engine or
// the system says in English goes to the dialog log beside the box, never
// into it.
#include "docfixture.h"

#include "tests/common/englishtext.h"

#include "platform/db/container.h"

#include <QFile>
#include <QFileInfo>
#include <functional>
#include <QTest>
#include <gtest/gtest.h>

using namespace docstest;
using namespace documents;
using testsupport::dialogLogLines;
using testsupport::englishWords;

namespace {

class Messages : public ::testing::Test {
protected:
    World w;
};

void overwrite(const QString& path, qint64 at, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.seek(at));
    f.write(bytes);
}

} // namespace

TEST_F(Messages, FailingDocumentsAreToldInChineseWithTheEngineDetailInTheLog)
{
    // A document whose database pages are overwritten: it opens with a warning.
    const QString damaged = w.folders.doc(QStringLiteral("损坏.rcdf"));
    makePaddedDocument(damaged, 400, 0);
    overwrite(damaged, QFileInfo(damaged).size() - 2000, QByteArray(1500, '\xff'));
    // A document whose header length runs far past its end.
    const QString badHeader = w.folders.doc(QStringLiteral("头坏.rcdf"));
    makeDocument(badHeader, 1);
    overwrite(badHeader, 10, "987654321 ");
    // A document whose working copy is no database by the time it is saved.
    const QString unsaved = w.folders.doc(QStringLiteral("存不了.rcdf"));
    makeDocument(unsaved, 1);

    struct Case {
        const char* what;
        QString path;
        std::function<void()> run;
        QString boxStart;
        bool engineDetail;   // the log holds the engine's own words
    };
    const Case cases[] = {
        {"damaged pages", damaged,
         [&] {
             ASSERT_EQ(w.rd.loadDocument(damaged, QString(), false, false), Opened);
             ASSERT_TRUE(QTest::qWaitFor([] { return !boxTexts().isEmpty(); }, 20000));
         },
         QStringLiteral("下面的记录文档没有通过数据库快速检查，可能已经损坏：\n"), true},
        {"absurd header length", badHeader,
         [&] { EXPECT_EQ(w.rd.loadDocument(badHeader, QString(), false, false), NotOpened); },
         QStringLiteral("VELK记录文件的文档头已损坏,无法打开：\n") + badHeader, false},
        {"working copy not a database", unsaved,
         [&] {
             ASSERT_EQ(w.rd.loadDocument(unsaved, QString(), false, false), Opened);
             QFile work(w.current().workPath);
             ASSERT_TRUE(work.open(QIODevice::WriteOnly | QIODevice::Truncate));
             work.write(QByteArray(8192, 'x'));
             work.close();
             w.current().modified = true;
             EXPECT_FALSE(w.rd.saveDocument(false, false));
         },
         QStringLiteral("保存"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(common::dialogLogPath());
        answerBoxes({});
        c.run();
        ASSERT_EQ(boxTexts().size(), 1) << boxTexts().join(u'\n').toStdString();
        const QString box = boxTexts().first();
        EXPECT_TRUE(box.startsWith(c.boxStart)) << box.toStdString();
        EXPECT_EQ(englishWords(box, {c.path, w.folders.prog, w.folders.docs}), QStringList()) << box.toStdString();
        const QStringList details = dialogLogLines(QStringLiteral("【错误详情】"));
        if (c.engineDetail) {
            ASSERT_EQ(details.size(), 1);
            EXPECT_FALSE(englishWords(details.first()).isEmpty()) << "the engine's words are kept in the log";
        }
    }
}
