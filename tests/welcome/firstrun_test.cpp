// welcome's option file and pages: Options.dat rebuilt from Options0.dat at
// every run and read back by velk6 item for item, the install-problem line,
// the paging, and the gradient's state and bands.
#include "tests/common/menuinput.h"
#include "welcome/firstrun.h"
#include "welcome/form1.h"
#include "welcome/gradient.h"

#include "common/optionsfile.h"
#include "platform/text/gbk.h"
#include "velk6/program/optionstore.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>
#include <unistd.h>

namespace {

const QDateTime kRun(QDate(2024, 3, 5), QTime(14, 7, 9));

void ensureApp()
{
    static int argc = 1;
    static char name[] = "welcome_test";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance())
        new QApplication(argc, argv);
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST(FirstRun, OptionsFileFromTheDefaultsItemForItem)
{
    QTemporaryDir dir;
    // "user" exactly gets the stamp (every time); other spellings stay; a
    // quoted item keeps its comma and is written back quoted.
    writeBytes(dir.filePath("Options0.dat"),
               text::toGbk(QStringLiteral("True\r\nuser\r\nUser\r\nusers\r\n\"甲,乙\"\r\n\"带引号\"\r\nuser,12\r\n\r\n末")));
    writeBytes(dir.filePath("Options.dat"), "old,settings\r\n");
    EXPECT_TRUE(welcome::buildOptionsFile(dir.path(), kRun).isEmpty());
    const auto items = common::readOptionsFile(dir.filePath("Options.dat"));
    ASSERT_TRUE(items);
    EXPECT_EQ(*items, (QStringList {"True", "user240305140709", "User", "users", QStringLiteral("甲,乙"),
                                    QStringLiteral("带引号"), "user240305140709", "12", "", QStringLiteral("末")}));
    EXPECT_TRUE(readAll(dir.filePath("Options.dat")).endsWith("\r\n"));
}

TEST(FirstRun, Velk6ReadsTheShippedDefaultsBack)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QFile::copy(QStringLiteral(VELK_SHELL_DATA "/Options0.dat"), dir.filePath("Options0.dat")));
    EXPECT_TRUE(welcome::buildOptionsFile(dir.path(), kRun).isEmpty());
    velk6::OptionStore fromWelcome, fromDefaults;
    fromWelcome.readFile(dir.filePath("Options.dat"));
    fromDefaults.readFile(dir.filePath("Options0.dat"));
    EXPECT_EQ(fromWelcome.optionFlags, fromDefaults.optionFlags);
    EXPECT_EQ(fromWelcome.schemeMethods, fromDefaults.schemeMethods);
    EXPECT_EQ(fromWelcome.schemeInputs, fromDefaults.schemeInputs);
    for (size_t i = 0; i < fromWelcome.optionTexts.size(); ++i) {
        if (fromDefaults.optionTexts[i] == QLatin1String("user"))
            EXPECT_EQ(fromWelcome.optionTexts[i], QStringLiteral("user240305140709")) << i;
        else
            EXPECT_EQ(fromWelcome.optionTexts[i], fromDefaults.optionTexts[i]) << i;
    }
    EXPECT_EQ(fromWelcome.optionTexts[0], QStringLiteral("user240305140709")) << "the user name";
}

TEST(FirstRun, MissingDefaultsGiveAnEmptyFileAndBadBytesAreReplaced)
{
    QTemporaryDir dir;
    EXPECT_TRUE(welcome::buildOptionsFile(dir.path(), kRun).isEmpty());
    EXPECT_TRUE(QFile::exists(dir.filePath("Options0.dat")));
    EXPECT_TRUE(readAll(dir.filePath("Options.dat")).isEmpty());

    writeBytes(dir.filePath("Options0.dat"), QByteArray("a\xff") + "b\r\nuser\r\n");
    EXPECT_TRUE(welcome::buildOptionsFile(dir.path(), kRun).isEmpty());
    const auto items = common::readOptionsFile(dir.filePath("Options.dat"));
    ASSERT_TRUE(items);
    EXPECT_EQ(items->size(), 2);
    EXPECT_EQ(items->at(1), QStringLiteral("user240305140709"));
}

TEST(FirstRun, ReadOnlyFolderGivesTheInstallProblemLine)
{
    // A folder without write permission; for root, who writes anywhere on
    // a disk, a folder of a file system that takes no new files.
    QTemporaryDir dir;
    QString folder = dir.path();
    const bool root = ::geteuid() == 0;
    if (root) {
        folder = QStringLiteral("/proc/self");
    } else {
        writeBytes(dir.filePath("Options0.dat"), "user\r\n");
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    const QString failure = welcome::buildOptionsFile(folder, kRun);
    ensureApp();
    welcome::Form1 form(QSize(1024, 768));
    form.Form_Load(folder, kRun);
    if (!root)
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_FALSE(failure.isEmpty());
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/Options.dat")));
    const QString line = welcome::installProblemText(failure);
    EXPECT_TRUE(line.startsWith(QStringLiteral("安装有问题：") + failure.left(19) + QChar(10)));
    EXPECT_EQ(form.lines()[31], QStringLiteral("　") + line);
    EXPECT_TRUE(form.Command2->isEnabled());
}

TEST(FirstRun, InstallProblemBreaksAfterTheTwentyFifthCharacter)
{
    EXPECT_TRUE(welcome::installProblemText(QString()).isEmpty());
    EXPECT_EQ(welcome::installProblemText(QStringLiteral("短")), QStringLiteral("安装有问题：短"));
    const QString nineteen(19, QChar(u'错'));
    EXPECT_EQ(welcome::installProblemText(nineteen), QStringLiteral("安装有问题：") + nineteen);
    EXPECT_EQ(welcome::installProblemText(nineteen + QStringLiteral("尾")),
              QStringLiteral("安装有问题：") + nineteen + QChar(10) + QStringLiteral("尾"));
    const QStringList lines = welcome::welcomeLines(QString());
    EXPECT_EQ(lines.size(), 37);
    EXPECT_EQ(lines[31], QStringLiteral("　"));
    EXPECT_TRUE(lines[36].isEmpty());
}

TEST(Welcome, PagingFollowsTheButtons)
{
    ensureApp();
    QTemporaryDir dir;
    welcome::Form1 form(QSize(1024, 768));
    EXPECT_FALSE(form.Command2->isEnabled());
    form.Form_Load(dir.path(), kRun);
    EXPECT_TRUE(form.Command2->isEnabled());
    struct Step {
        int16_t button;
        int first, last;
        bool back, on;
    };
    for (const Step& s : {Step {0, 0, 12, false, true}, Step {1, 13, 25, true, true}, Step {1, 26, 36, true, false},
                          Step {0, 13, 25, true, true}, Step {0, 0, 12, false, true}}) {
        EXPECT_EQ(uitest::clicked(form.Command1[s.button]), QString());
        EXPECT_EQ(form.pageFirst(), s.first) << s.button;
        EXPECT_EQ(form.pageLast(), s.last);
        EXPECT_EQ(form.Command1[0]->isEnabled(), s.back);
        EXPECT_EQ(form.Command1[1]->isEnabled(), s.on);
    }
}

TEST(Welcome, ScaledFromTheDesignScreen)
{
    ensureApp();
    welcome::Form1 form(QSize(1280, 1024));
    EXPECT_DOUBLE_EQ(form.scale().sx, 1.25);
    EXPECT_DOUBLE_EQ(form.scale().sy, 1024.0 / 768.0);
    EXPECT_EQ(form.Command1[0]->geometry().left(), qRound(9240 * 1.25 / 15));
    EXPECT_EQ(form.Command2->geometry().top(), qRound(9720 * (1024.0 / 768.0) / 15));
    EXPECT_EQ(form.Label1[1]->geometry().top(), qRound(9360 * (1024.0 / 768.0) / 15));
    EXPECT_EQ(form.Label1[1]->geometry().left(), 0);
    EXPECT_EQ(form.Label1[0]->geometry().left(), 50 / 15);
    EXPECT_EQ(form.Label1[1]->font().pixelSize(), qRound(48 * (1024.0 / 768.0) * 4 / 3));
}

// The welcome text fits the screen both ways: no line runs past the right
// edge and a page of 13 lines ends above the title, on the design screen and
// on one whose height grows faster than its width.
TEST(Welcome, TextFitsTheScreen)
{
    ensureApp();
    QTemporaryDir folder;
    for (const QSize screen : {QSize(1024, 768), QSize(1280, 1024)}) {
        welcome::Form1 form(screen);
        form.Form_Load(folder.path(), QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
        form.Timer1->stop();
        const QFontMetrics metrics(form.textFont());
        for (const QString& line : form.lines())
            EXPECT_LT(metrics.horizontalAdvance(line), screen.width()) << screen.width() << ' ' << line.toStdString();
        EXPECT_LE(1000 / 15 + 13 * welcome::songLineHeight(form.textFont()), form.Label1[1]->geometry().top())
            << screen.width();
        // Not shrunk for nothing: within a few pixels of the design size on the design screen.
        if (screen == QSize(1024, 768)) {
            EXPECT_GE(form.textFont().pixelSize(), qRound(26.25 * 4 / 3) - 4);
        }
    }
}

// The text's font is fitted when the first page is printed, to the window
// as the load found it: a window that grew in between (maximised after the
// load) prints the page as one that did not, in the font fitted at its load.
TEST(Welcome, TextKeepsTheFontFittedToTheWindowAtItsLoad)
{
    ensureApp();
    QTemporaryDir folder;
    const QSize narrow(600, 768);
    welcome::Form1 atLoad(QSize(1024, 768)), grown(QSize(1024, 768));
    for (welcome::Form1* form : {&atLoad, &grown}) {
        form->resize(narrow);
        form->Form_Load(folder.path(), kRun);
        form->Timer1->stop();
    }
    const QFont fitted = atLoad.textFont();
    EXPECT_LT(fitted.pixelSize(), qRound(26.25 * 4 / 3));   // shrunk to the narrow window
    grown.resize(1024, 768);
    for (welcome::Form1* form : {&atLoad, &grown})
        EXPECT_EQ(uitest::clicked(form->Command1[1]), QString());
    EXPECT_EQ(grown.textFont().pixelSize(), fitted.pixelSize());
    EXPECT_TRUE(grown.textFont() == fitted);
    EXPECT_TRUE(grown.backing().copy(QRect(QPoint(), narrow)) == atLoad.backing()) << "the page printed differently";
}

TEST(Gradient, StateRunsThroughTheModes)
{
    welcome::GradientState s;
    QImage image(40, 30, QImage::Format_RGB32);
    welcome::paintGradient(image, s);
    // Mode 0 at level 0: grey, light at the top, dark at the bottom.
    const QRgb top = image.pixel(0, 0);
    EXPECT_GT(qRed(top), 240);
    EXPECT_EQ(qRed(top), qBlue(top));
    const QRgb bottom = image.pixel(0, 29);
    EXPECT_EQ(qRed(bottom), qBlue(bottom));
    EXPECT_LT(qRed(bottom), 20);
    EXPECT_EQ(s.gradientMode, 1);
    EXPECT_EQ(s.gradientLevel, 1);
    // Then levels 1 .. 11 .. 0 of mode 1 (22 paints) before mode 2.
    for (int i = 0; i < 22; ++i) {
        EXPECT_EQ(s.gradientMode, 1) << i;
        welcome::paintGradient(image, s);
    }
    EXPECT_EQ(s.gradientMode, 2);
    // A red tint at the level reached: the bottom row carries 10k of red.
    welcome::GradientState red {1, 5, 1};
    welcome::paintGradient(image, red);
    const QRgb tinted = image.pixel(0, 29);
    EXPECT_EQ(qRed(tinted) - qGreen(tinted), 50);
    // Zero height: nothing painted, the state still moves.
    QImage empty(10, 0, QImage::Format_RGB32);
    welcome::GradientState z;
    welcome::paintGradient(empty, z);
    EXPECT_EQ(z.gradientMode, 1);
}

} // namespace
