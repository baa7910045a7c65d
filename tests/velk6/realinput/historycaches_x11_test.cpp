// velk6 as its own process on a document of two batches, on an X server
// with a window manager at 1024x768, its opening ended each way a clerk or
// the desktop ends a whole run: 文件 > 全部关闭, 文件 > 退出 and SIGTERM (the
// window's own close, Ctrl+F4, is tested on velk6 as its main builds it). Each opening takes the next number; its working copy
// (with the document's rows) and its header copy stay as its history cache,
// and its 历史 row alone holds its open and close times.
#include "tests/velk6/realinput/velk6desk.h"
#include "tests/velk6/shell/openingrows.h"

#include "platform/db/connection.h"
#include "platform/winui/programfolder.h"
#include "velk6/documents/doclist.h"
#include "velk6/documents/fopenuse.h"

#include <QFile>
#include <QFileInfo>

#include <csignal>

#include <gtest/gtest.h>

using namespace realinput;

namespace {

QString s(const char* utf8) { return QString::fromUtf8(utf8); }

class HistoryCachesX11 : public Velk6DeskTest<testing::Test> {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(makeDesk(2));
        ASSERT_NO_FATAL_FAILURE(startX(QSize(1024, 768)));
        winui::setProgramFolder(m_program);
    }
    void TearDown() override
    {
        endVelk6();
        winui::setProgramFolder({});
    }

    // velk6 started on the document, its batches shown, no box up, and a
    // click on the grid.
    void startOnDocument()
    {
        ASSERT_NO_FATAL_FAILURE(startVelk6());
        ASSERT_NO_FATAL_FAILURE(showDocument(2));
        ASSERT_NO_FATAL_FAILURE(clickAt(cellRect(0, 1)));
    }
    // The working copy's number of the document's opening in fopen.use.
    int registeredNumber() const
    {
        for (const QStringList& line : documents::readOpenDocLines())
            if (line.size() >= 2 && line[0] == m_document + s(".ing"))
                return QFileInfo(line[1]).completeBaseName().toInt();
        return 0;
    }
    QString cache(int n, const char* suffix) const { return m_program + u'/' + QString::number(n) + s(suffix); }
};

} // namespace

TEST_F(HistoryCachesX11, EachEndOfAnOpeningKeepsItsOwnHistoryCache)
{
    QFile saved(m_document);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray docBytes = saved.readAll();
    saved.close();

    enum class End { CloseAll, Exit, Sigterm };
    const struct {
        End end;
        const char* name;
    } ends[] = {{End::CloseAll, "全部关闭"}, {End::Exit, "退出"}, {End::Sigterm, "SIGTERM"}};
    int expected = 1;
    QStringList openTimes;
    for (const auto& e : ends) {
        SCOPED_TRACE(e.name);
        ASSERT_NO_FATAL_FAILURE(startOnDocument());
        int n = 0;
        ASSERT_TRUE(waitFor([&] { return (n = registeredNumber()) != 0; }));
        EXPECT_EQ(n, expected) << "the first free number";
        for (const QStringList& line : documents::readOpenDocLines())
            if (line.size() >= 3 && line[0] == m_document + s(".ing"))
                openTimes << line[2];
        switch (e.end) {
        case End::CloseAll:
            ASSERT_NO_FATAL_FAILURE(menu({s("File_文件"), s("File_全部关闭")}));
            ASSERT_NO_FATAL_FAILURE(clickBoxButton(s("全部关闭")));
            ASSERT_TRUE(waitFor([&] { return registeredNumber() == 0 && m_probe.modal().isEmpty(); }))
                << "全部关闭 left the document open";
            ASSERT_NO_FATAL_FAILURE(menu({s("File_文件"), s("File_退出")}));
            break;
        case End::Exit:
            ASSERT_NO_FATAL_FAILURE(menu({s("File_文件"), s("File_退出")}));
            ASSERT_NO_FATAL_FAILURE(clickBoxButton(s("退出软件")));
            break;
        case End::Sigterm:
            ASSERT_EQ(::kill(pid_t(m_velk6.processId()), SIGTERM), 0);
            break;
        }
        ASSERT_TRUE(m_velk6.waitForFinished(kWaitMs)) << "velk6 did not end";
        EXPECT_EQ(m_velk6.exitStatus(), QProcess::NormalExit);
        EXPECT_FALSE(QFileInfo::exists(m_document + s(".ing")));

        // The pair stays: the header copy is the document's header, the
        // working copy opens with the document's rows.
        QFile top(cache(n, ".top"));
        ASSERT_TRUE(top.open(QIODevice::ReadOnly));
        const QByteArray header = top.readAll();
        EXPECT_GT(header.size(), 28);
        EXPECT_TRUE(docBytes.startsWith(header));
        db::Connection conn;
        ASSERT_TRUE(conn.open(cache(n, ".tmp"), db::Connection::Mode::ReadOnly));
        EXPECT_EQ(conn.scalar(s("select count(*) from 汇总"))->toInt(), 2);
        ++expected;
    }
    for (int n = 1; n < expected; ++n) {
        EXPECT_TRUE(QFileInfo::exists(cache(n, ".tmp"))) << n;
        EXPECT_TRUE(QFileInfo::exists(cache(n, ".top"))) << n;
    }

    // One row per opening, with its own times: no later close reached it.
    openingrows::expectOwnTimes(m_document, 1, {1, 2, 3}, openTimes);
}
