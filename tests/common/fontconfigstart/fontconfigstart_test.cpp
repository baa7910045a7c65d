// Fontconfig started on a thread before the application object: the fonts
// the companions ask for resolve and draw as when Qt starts fontconfig
// itself, whether the thread is waited for or Qt's first text comes while
// it still runs. Fontconfig starts once in a process, so each way runs in a
// process of its own (this test program again) and prints what it saw.
#include "common/fontconfigstart.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

namespace {

constexpr char kWayVariable[] = "VELK_FONTCONFIG_START_WAY";

// The fonts of the options dialog and the designer's window, each with the
// texts they show: resolved family, style and size, widths, and the drawn
// pixels.
QString fontsSeen()
{
    QFont song12(QStringLiteral("宋体"));
    song12.setPointSize(12);
    QFont large = QGuiApplication::font();
    large.setPointSize(20);
    QFont table(QStringLiteral("宋体"));
    table.setPointSizeF(10.5);
    table.setBold(true);
    table.setItalic(true);
    const QFont fonts[] = {QGuiApplication::font(), song12, large, table, QFont(QStringLiteral("Courier New"), 9)};
    const QString texts[] = {QStringLiteral("选项卡"), QStringLiteral("系统(&S)"), QStringLiteral("文本7 Abc 123"),
                             QStringLiteral("权限验证   被勾选的功能使用前会验证口令:")};
    QString seen;
    for (const QFont& font : fonts) {
        const QFontInfo info(font);
        const QFontMetrics metrics(font);
        seen += QStringLiteral("%1|%2|%3|%4").arg(info.family(), info.styleName()).arg(info.pixelSize()).arg(metrics.height());
        QImage image(400, 40, QImage::Format_ARGB32);
        for (const QString& text : texts) {
            image.fill(Qt::white);
            QPainter painter(&image);
            painter.setFont(font);
            painter.drawText(image.rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, text);
            painter.end();
            seen += QStringLiteral("|%1:").arg(metrics.horizontalAdvance(text))
                    + QString::fromLatin1(QCryptographicHash::hash(QByteArrayView(image.constBits(), image.sizeInBytes()),
                                                                   QCryptographicHash::Md5).toHex());
        }
        seen += u'\n';
    }
    return seen;
}

// What this program prints when started for one way.
std::string seenOneWay(const QString& way)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kWayVariable), way);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    child.start(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=FontconfigStart.DISABLED_PrintsTheFontsItSees")});
    child.waitForFinished(60000);
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    const qsizetype from = out.indexOf(QStringLiteral("<<<")), to = out.indexOf(QStringLiteral(">>>"));
    return from >= 0 && to > from ? out.mid(from + 3, to - from - 3).toStdString() : std::string();
}

} // namespace

// The fonts seen one way, in a process of its own (the test program
// again, started by the test below with the way in the environment).
TEST(FontconfigStart, DISABLED_PrintsTheFontsItSees)
{
    const QByteArray way = qgetenv(kWayVariable);
    ASSERT_FALSE(way.isEmpty());
    std::optional<common::FontconfigStart> start;
    if (way != "qt")
        start.emplace();
    static int argc = 1;
    static char name[] = "fontconfigstart_test";
    static char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    if (way == "waited")
        start->wait();
    const QString seen = fontsSeen();
    std::printf("<<<%s>>>\n", seen.toUtf8().constData());
    std::fflush(stdout);
}

TEST(FontconfigStart, FontsAreTheSameAsWhenQtStartsFontconfig)
{
    const std::string byQt = seenOneWay(QStringLiteral("qt"));
    ASSERT_EQ(std::count(byQt.begin(), byQt.end(), '\n'), 5) << byQt;
    EXPECT_EQ(seenOneWay(QStringLiteral("waited")), byQt);
    // Qt's first text while the thread still reads: fontconfig keeps one
    // configuration, the same.
    EXPECT_EQ(seenOneWay(QStringLiteral("racing")), byQt);
}
