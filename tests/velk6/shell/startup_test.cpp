#include "shellfixture.h"

#include "common/ddeclient.h"
#include "platform/ipc/commandserver.h"
#include "platform/text/gbk.h"
#include "platform/text/seqfile.h"
#include "velk6/shell/startup.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QMenuBar>
#include <QProcess>
#include <QStyle>
#include <QTest>
#include <QToolButton>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace shelltest {
namespace {

class Startup : public ShellTest {
protected:
    velk6::Velk6App::Start start(const QStringList& arguments = {QStringLiteral("velk6")})
    {
        common::scriptAnswers({});
        return app->Main(arguments);
    }
    QByteArray record(int length, int lengthByte, int askByte)
    {
        QByteArray d0(length, '\0');
        d0.replace(0, 6, "secret");
        if (length > 26) {
            d0[11] = static_cast<char>(lengthByte);
            d0[26] = static_cast<char>(askByte);
        }
        return d0;
    }
};

TEST_F(Startup, MissingFilesGiveTheirMessagesInOrder)
{
    const QString a = QStringLiteral("错误|　　　警　　告\n\n无法设计报表，缺以下文件：\n");
    struct Case {
        QStringList missing;
        velk6::Velk6App::Start result;
        QStringList boxes;
    } cases[] = {
        {{}, velk6::Velk6App::Start::Running, {}},
        {{"rptcraft", "docshelf"}, velk6::Velk6App::Start::MissingFiles,
         {a + "%/rptcraft", "错误|错误！无法运行，原因是缺以下文件：\n\n%/docshelf"}},
        {{"docshelf", "d3.dll", "d0.dll"}, velk6::Velk6App::Start::MissingFiles,
         {"错误|错误！无法运行，原因是缺以下文件：\n\n%/docshelf\n%/d3.dll\n%/d0.dll"}},
        {{"safekeep"}, velk6::Velk6App::Start::Running,
         {"错误|　　　　警　　　　告\n\n不能进行数据导入导出，缺以下文件：\n%/safekeep"}},
        {{"tkdt6.tkb"}, velk6::Velk6App::Start::Running, {"警告|运行受限制，原因是缺以下文件：\n%/tkdt6.tkb"}},
    };
    for (const Case& c : cases) {
        app = std::make_unique<velk6::Velk6App>();
        app->setCapacityTableLibrary(std::make_unique<FakeTables>());
        app->services.documents = std::make_unique<FakeDocuments>(world);
        writeProgramFiles();
        for (const QString& f : c.missing)
            QFile::remove(programFile(f));
        EXPECT_EQ(start(), c.result) << c.missing.join(QLatin1Char(' ')).toStdString();
        QStringList expected;
        for (QString b : c.boxes)
            expected << b.replace(QLatin1Char('%'), m_program);
        EXPECT_EQ(boxes(), expected);
        EXPECT_EQ(app->state.reopenMarker.isEmpty(), c.result == velk6::Velk6App::Start::Running);
    }
    EXPECT_EQ(common::shownBoxes().first().style, 48);
}

TEST_F(Startup, AnUnreadableTankDatabaseIsNamed)
{
    writeProgramFiles();
    QByteArray damaged("SQLite format 3");
    damaged.append('\0').append(QByteArray(4000, 'x'));
    for (const QByteArray& bytes : {QByteArray("x"), damaged}) {
        app = std::make_unique<velk6::Velk6App>();
        app->setCapacityTableLibrary(std::make_unique<FakeTables>());
        app->services.documents = std::make_unique<FakeDocuments>(world);
        writeFile(QStringLiteral("tkdt6.tkb"), bytes);
        EXPECT_EQ(start(), velk6::Velk6App::Start::Running);
        ASSERT_EQ(boxes().size(), 1);
        EXPECT_TRUE(boxes().first().startsWith(QStringLiteral("警告|运行受限制，原因是以下文件不能读取，无法计算油罐容积：\n")
                                               + programFile(QStringLiteral("tkdt6.tkb")) + QLatin1Char('\n')))
            << boxes().first().toStdString();
    }
}

// The tank database is read on a thread while the main window is built; the
// box of a database that cannot be read keeps its place: before the start-up
// password's prompt, and before the boxes of the main window's load.
TEST_F(Startup, TheUnreadableTanksBoxKeepsItsPlaceBeforeThePromptAndTheLoad)
{
    struct Dialogs : FakeDialogs {
        using FakeDialogs::FakeDialogs;
        qsizetype boxesAtPrompt = -1;
        std::optional<bool> askPassword(const QString& caption) override
        {
            boxesAtPrompt = common::shownBoxes().size();
            return FakeDialogs::askPassword(caption);
        }
    };
    for (const bool prompt : {false, true}) {
        SCOPED_TRACE(prompt ? "with the prompt" : "without the prompt");
        app = std::make_unique<velk6::Velk6App>();
        auto tables = std::make_unique<FakeTables>();
        tables->createWorks = false;
        tables->worksAfterRegistering = false;
        app->setCapacityTableLibrary(std::move(tables));
        app->services.documents = std::make_unique<FakeDocuments>(world);
        auto dialogs = std::make_unique<Dialogs>(world);
        const Dialogs* seen = dialogs.get();
        app->services.dialogs = std::move(dialogs);
        world.passwordAnswer = true;
        writeProgramFiles();
        writeFile(QStringLiteral("tkdt6.tkb"), "x");
        if (prompt)
            writeFile(QStringLiteral("d0.dll"), record(1000, 3, 1));
        ASSERT_EQ(start(), velk6::Velk6App::Start::Running);
        const QStringList shown = boxes();
        ASSERT_EQ(shown.size(), 2) << shown.join(u'\n').toStdString();
        EXPECT_TRUE(shown[0].startsWith(QStringLiteral("警告|运行受限制，原因是以下文件不能读取"))) << shown[0].toStdString();
        EXPECT_TRUE(shown[1].startsWith(QStringLiteral("velk数据引用|自动注册引用失败"))) << shown[1].toStdString();
        EXPECT_EQ(seen->boxesAtPrompt, prompt ? 1 : -1);
    }
}

TEST_F(Startup, PermissionRecordLengthAndWelcome)
{
    writeProgramFiles();
    writeFile(QStringLiteral("welcome"), "x");
    writeFile(QStringLiteral("d0.dll"), QByteArray(999, '\0'));
    EXPECT_EQ(start(), velk6::Velk6App::Start::MissingFiles);
    EXPECT_EQ(boxes(), QStringList {"错误|以下文件错误：\n" + programFile(QStringLiteral("d0.dll"))});
    EXPECT_EQ(common::shownBoxes().first().style, 16);
    EXPECT_TRUE(QFile::exists(programFile(QStringLiteral("welcome"))));

    app = std::make_unique<velk6::Velk6App>();
    app->setCapacityTableLibrary(std::make_unique<FakeTables>());
    app->services.documents = std::make_unique<FakeDocuments>(world);
    writeFile(QStringLiteral("d0.dll"), QByteArray(1000, '\0'));
    EXPECT_EQ(start(), velk6::Velk6App::Start::Running);
    EXPECT_TRUE(boxes().isEmpty());
    EXPECT_FALSE(QFile::exists(programFile(QStringLiteral("welcome"))));
    EXPECT_TRUE(app->mainWindow().isVisible());
    EXPECT_FALSE(app->server().held());
}

// Writes into the program folder cut off by a crash (a save's temporary file,
// a list or lock file being replaced): the start removes those of this host
// whose process is gone, and leaves those of a running process.
TEST_F(Startup, TheStartRemovesTemporaryFilesOfEndedProcesses)
{
    writeProgramFiles();
    writeFile(QStringLiteral("d0.dll"), QByteArray(1000, '\0'));
    QProcess ended;
    ended.start(QStringLiteral("true"), {});
    ASSERT_TRUE(ended.waitForFinished());
    const QString host = QString::fromLatin1(text::hostToken());
    const QString gone = QStringLiteral(".flist.dat.%1.%2-3.tmp").arg(host).arg(ended.processId());
    const QString saving = QStringLiteral(".new1.rcdf.%1.%2-4.saving").arg(host).arg(ended.processId());
    const QString running = QStringLiteral(".fopen.use.%1.%2-5.tmp").arg(host).arg(::getpid());
    for (const QString& name : {gone, saving, running})
        writeFile(name, "x");
    EXPECT_EQ(start(), velk6::Velk6App::Start::Running);
    EXPECT_FALSE(QFile::exists(programFile(gone)));
    EXPECT_FALSE(QFile::exists(programFile(saving)));
    EXPECT_TRUE(QFile::exists(programFile(running)));
}

TEST_F(Startup, StoredPasswordAndTheStartPrompt)
{
    struct Case {
        int length, ask;
        std::optional<bool> answer;
        velk6::Velk6App::Start result;
        QString passwordText;
        bool asked;
    } cases[] = {
        {0, 1, true, velk6::Velk6App::Start::Running, "", false},
        {6, 0, true, velk6::Velk6App::Start::Running, "secret", false},
        {12, 0, true, velk6::Velk6App::Start::Running, QStringLiteral("secret") + QString(4, QChar(0)), false},
        {3, 1, true, velk6::Velk6App::Start::Running, "sec", true},
        {3, 1, false, velk6::Velk6App::Start::PasswordRefused, "sec", true},
        {3, 1, std::nullopt, velk6::Velk6App::Start::PasswordRefused, "sec", false},
    };
    for (const Case& c : cases) {
        app = std::make_unique<velk6::Velk6App>();
        app->setCapacityTableLibrary(std::make_unique<FakeTables>());
        app->services.documents = std::make_unique<FakeDocuments>(world);
        app->services.dialogs = std::make_unique<FakeDialogs>(world);
        world.log.clear();
        world.passwordAnswer = c.answer;
        writeProgramFiles();
        writeFile(QStringLiteral("d0.dll"), record(1000, c.length, c.ask));
        EXPECT_EQ(start(), c.result) << c.length << " " << c.ask;
        EXPECT_EQ(app->state.userPasswordText, c.passwordText);
        if (c.length > 0 && c.ask == 1)
            EXPECT_EQ(world.log.filter(QStringLiteral("askPassword")), QStringList {"askPassword(用户口令sec)"});
        else
            EXPECT_TRUE(world.log.filter(QStringLiteral("askPassword")).isEmpty());
        // Without the prompt the start ends with a message, never lets anyone in.
        EXPECT_EQ(boxes().size(), c.answer ? 0 : (c.ask == 1 && c.length > 0 ? 1 : 0));
        EXPECT_EQ(app->hasMainWindow() && app->mainWindow().isVisible(), c.result == velk6::Velk6App::Start::Running);
    }
}

TEST_F(Startup, SecondStartWhileADialogIsOpenShowsItsTitle)
{
    ipc::CommandServer running;
    ASSERT_EQ(running.claim(common::ddeService()), ipc::CommandServer::Claim::Owner);
    common::writeToolTmp(QStringLiteral("口令,附加"));
    EXPECT_EQ(start({QStringLiteral("velk6"), QStringLiteral("/数据/a.rcdf")}), velk6::Velk6App::Start::Refused);
    EXPECT_EQ(boxes(), QStringList {"打开文档|正在运行对话框《口令》此时不能打开文档！"});
    EXPECT_EQ(common::shownBoxes().first().style, 16);
    EXPECT_EQ(app->state.reopenMarker, QStringLiteral("REOPEN"));
    EXPECT_FALSE(app->hasMainWindow());
}

TEST_F(Startup, SecondStartHandsItsCommandLineToTheRunningCopy)
{
    ipc::CommandServer running;
    ASSERT_EQ(running.claim(common::ddeService()), ipc::CommandServer::Claim::Owner);
    QStringList received;
    running.setHandler([&](const ipc::ReceivedCommand& c) {
        received << c.text;
        return true;
    });
    // A relative path goes over as the full path from the folder of the start.
    const QString folder = m_dir.filePath(QStringLiteral("数据"));
    QDir().mkpath(folder + QStringLiteral("/子"));
    for (const QStringList& args : {QStringList {QStringLiteral("/数据/二号 罐.rcdf")}, QStringList {},
                                    QStringList {QStringLiteral("子/../三号.rcdf")}}) {
        QProcess second;
        second.setWorkingDirectory(folder);
        second.start(QStringLiteral(VELK6_PROGRAM), args);
        ASSERT_TRUE(QTest::qWaitFor([&] { return second.state() == QProcess::NotRunning; }, 15000));
        EXPECT_EQ(second.exitCode(), 0);
    }
    EXPECT_EQ(received, (QStringList {QStringLiteral("/数据/二号 罐.rcdf"), QString(), folder + QStringLiteral("/三号.rcdf")}));
}

TEST_F(Startup, TheFirstCopyOpensARelativePathAsAFullPath)
{
    writeProgramFiles();
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(m_dir.path()));
    const velk6::Velk6App::Start result = start({QStringLiteral("velk6"), QStringLiteral("油罐.rcdf")});
    QDir::setCurrent(before);
    ASSERT_EQ(result, velk6::Velk6App::Start::Running);
    EXPECT_EQ(app->state.commandLine, m_dir.filePath(QStringLiteral("油罐.rcdf")));
    EXPECT_EQ(velk6::documentArgument(QStringLiteral("  ")), QStringLiteral("  "));
    EXPECT_EQ(velk6::documentArgument(QStringLiteral("/a/./b.rcdf")), QStringLiteral("/a/b.rcdf"));
}

// velk6's dialog-log blocks name the active document from the start on.
TEST_F(Startup, DialogLogBlocksNameTheCurrentDocument)
{
    writeProgramFiles();
    ASSERT_EQ(start(), velk6::Velk6App::Start::Running);
    common::myMsgBox(nullptr, QStringLiteral("无文档"), QStringLiteral("甲"), 0);
    world.open(2).fullPath = QStringLiteral("/数据/二号.rcdf");
    common::myMsgBox(nullptr, QStringLiteral("有文档"), QStringLiteral("乙"), 0);
    const QStringList lines = text::fromGbk(readFile(QStringLiteral("对话记录.txt"))).split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines.filter(QStringLiteral("【工作文档】")),
              (QStringList {QStringLiteral("【工作文档】："), QStringLiteral("【工作文档】：/数据/二号.rcdf")}));
}

// A program folder where no file can be made stops the start with a message
// naming the folder. Tried as an unprivileged user where the test runs as root.
TEST_F(Startup, AReadOnlyProgramFolderIsNamed)
{
    writeProgramFiles();
    EXPECT_EQ(velk6::programFolderUnwritable(m_program), std::nullopt);
    EXPECT_EQ(QDir(m_program).entryList(QDir::Hidden | QDir::Files).filter(QStringLiteral("probe")), QStringList {});
    ASSERT_EQ(::chmod(QFile::encodeName(m_program).constData(), 0555), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(m_dir.path()).constData(), 0755), 0);
    bool unwritable = false;
    if (::geteuid() != 0) {
        unwritable = velk6::programFolderUnwritable(m_program).has_value();
    } else {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(2);
            ::_exit(velk6::programFolderUnwritable(m_program).has_value() ? 1 : 0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        unwritable = WEXITSTATUS(status) == 1;
    }
    ::chmod(QFile::encodeName(m_program).constData(), 0755);
    EXPECT_TRUE(unwritable);
    EXPECT_EQ(velk6::messageFolderReadOnly(m_program, QStringLiteral("Permission denied")),
              QStringLiteral("错误！无法运行，程序文件夹不能写入：\n") + m_program + QStringLiteral("\n\nPermission denied"));
}

TEST_F(Startup, TheRunningCopyOpensAHandedOverDocumentAfterItsLoad)
{
    writeProgramFiles();
    ASSERT_EQ(start(), velk6::Velk6App::Start::Running);
    QProcess second;
    second.start(QStringLiteral(VELK6_PROGRAM), {QStringLiteral("/数据/b.rcdf")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return second.state() == QProcess::NotRunning; }, 15000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return world.log.contains(QStringLiteral("openRecordFile(/数据/b.rcdf,0)")); }, kWaitMs));
}

// The image format plugins are looked up and loaded on a thread at the start;
// the images of the main thread read as before: the menu bar's extension
// button shows the style's own picture, and an image of every format the
// plugins write reads back.
TEST_F(Startup, ImagesReadAsBeforeWhenTheFormatsAreLookedUpOnAThread)
{
    writeProgramFiles();
    ASSERT_EQ(start(), velk6::Velk6App::Start::Running);
    QMenuBar* bar = app->mainWindow().menuBar();
    auto* extension = bar->findChild<QToolButton*>(QStringLiteral("qt_menubar_ext_button"));
    ASSERT_NE(extension, nullptr);
    const QIcon own = bar->style()->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton, nullptr, bar);
    ASSERT_FALSE(own.isNull());
    EXPECT_EQ(extension->icon().pixmap(16).toImage(), own.pixmap(16).toImage());

    QImage picture(5, 3, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QList<QByteArray> readable = QImageReader::supportedImageFormats();
    for (const QByteArray& format : QImageWriter::supportedImageFormats()) {
        SCOPED_TRACE(format.constData());
        QBuffer file;
        file.open(QIODevice::ReadWrite);
        ASSERT_TRUE(QImageWriter(&file, format).write(picture));
        if (!readable.contains(format))
            continue;
        file.seek(0);
        QImageReader reader(&file, format);
        const QImage back = reader.read();
        EXPECT_EQ(back.size(), picture.size()) << qPrintable(reader.errorString());
    }
}

} // namespace
} // namespace shelltest
