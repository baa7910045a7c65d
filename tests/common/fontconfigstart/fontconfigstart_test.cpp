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
#include <QGlyphRun>
#include <QProcess>
#include <QRawFont>
#include <QTextLayout>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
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

// The faces Qt draws a Chinese text with, in the application's font and
// in 宋体 (a family this machine lacks), as "family,family|family,...".
QString facesOfChineseText()
{
    QString faces;
    for (const QFont& font : {QGuiApplication::font(), QFont(QStringLiteral("宋体"), 12)}) {
        QTextLayout layout(QStringLiteral("这是计量数据"), font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        QStringList families;
        for (const QGlyphRun& run : layout.glyphRuns())
            families << run.rawFont().familyName();
        faces += (faces.isEmpty() ? QString() : QStringLiteral("|")) + families.join(u',');
    }
    return faces;
}

// What this program prints when started for one way (the test named by
// test, with the environment changed by set and unset).
std::string seenOneWay(const QString& way, const char* test = "FontconfigStart.DISABLED_PrintsTheFontsItSees",
                       const QList<QPair<QString, QString>>& set = {}, const QStringList& unset = {})
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kWayVariable), way);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (const QString& name : unset)
        env.remove(name);
    for (const auto& [name, value] : set)
        env.insert(name, value);
    child.setProcessEnvironment(env);
    child.start(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath(),
                {QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=") + QLatin1String(test)});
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

// The faces of a Chinese text in a process of its own, with the texts'
// language told first ("told") or not ("untold").
TEST(SimplifiedChineseFonts, DISABLED_PrintsTheFacesOfAChineseText)
{
    const QByteArray way = qgetenv(kWayVariable);
    ASSERT_FALSE(way.isEmpty());
    if (way == "told")
        common::useSimplifiedChineseFonts();
    static int argc = 1;
    static char name[] = "fontconfigstart_test";
    static char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    std::printf("<<<%s>>>\n", facesOfChineseText().toUtf8().constData());
    std::fflush(stdout);
}

// Under a C or English locale the Han characters came from the first CJK
// face by name, Noto Sans CJK JP, in its Japanese forms.
TEST(SimplifiedChineseFonts, ChineseTextIsDrawnInTheSimplifiedFacesUnderAnyLocale)
{
    const QStringList unset = {QStringLiteral("FC_LANG"), QStringLiteral("LC_ALL"), QStringLiteral("LC_CTYPE")};
    for (const char* locale : {"C.UTF-8", "en_US.UTF-8"}) {
        const QList<QPair<QString, QString>> set = {{QStringLiteral("LANG"), QString::fromLatin1(locale)}};
        const QString told = QString::fromStdString(
            seenOneWay(QStringLiteral("told"), "SimplifiedChineseFonts.DISABLED_PrintsTheFacesOfAChineseText", set, unset));
        const QString untold = QString::fromStdString(
            seenOneWay(QStringLiteral("untold"), "SimplifiedChineseFonts.DISABLED_PrintsTheFacesOfAChineseText", set, unset));
        ASSERT_EQ(told.count(u'|'), 1) << locale << ": " << told.toStdString();
        if (!told.contains(QStringLiteral("CJK SC")) && !untold.contains(QStringLiteral("CJK")))
            GTEST_SKIP() << "no CJK faces on this machine: " << untold.toStdString();
        for (const QString& faces : told.split(u'|'))
            EXPECT_TRUE(faces.contains(QStringLiteral("CJK SC")) && !faces.contains(QStringLiteral("CJK JP")))
                << locale << ": " << told.toStdString() << " (without: " << untold.toStdString() << ")";
    }
}

// FC_LANG is set only where neither it nor a Chinese locale is; what is
// there stays.
TEST(SimplifiedChineseFonts, FontconfigIsToldTheLanguageOnlyWhereNothingChineseIsSet)
{
    struct Case {
        const char* fcLang;
        const char* lcAll;
        const char* lcCtype;
        const char* lang;
        const char* expected;
    };
    const Case cases[] = {
        {nullptr, nullptr, nullptr, nullptr, "zh-cn"},
        {nullptr, nullptr, nullptr, "C.UTF-8", "zh-cn"},
        {nullptr, nullptr, nullptr, "en_US.UTF-8", "zh-cn"},
        {"", nullptr, nullptr, "C", "zh-cn"},
        {nullptr, nullptr, nullptr, "zh_CN.UTF-8", nullptr},
        {nullptr, nullptr, nullptr, "zh_TW.UTF-8", nullptr},
        {nullptr, "zh_HK.UTF-8", nullptr, "en_US.UTF-8", nullptr},
        {nullptr, "en_US.UTF-8", nullptr, "zh_CN.UTF-8", "zh-cn"},   // LC_ALL rules over LANG
        {nullptr, nullptr, "zh_CN.UTF-8", "C", nullptr},
        {"ja", nullptr, nullptr, "C", "ja"},
        {"zh-tw", nullptr, nullptr, "en_US.UTF-8", "zh-tw"},
    };
    const char* names[] = {"FC_LANG", "LC_ALL", "LC_CTYPE", "LANG"};
    std::optional<QByteArray> saved[4];
    for (int i = 0; i < 4; ++i)
        if (qEnvironmentVariableIsSet(names[i]))
            saved[i] = qgetenv(names[i]);
    for (const Case& c : cases) {
        const char* values[] = {c.fcLang, c.lcAll, c.lcCtype, c.lang};
        for (int i = 0; i < 4; ++i)
            values[i] ? (void)::setenv(names[i], values[i], 1) : (void)::unsetenv(names[i]);
        common::useSimplifiedChineseFonts();
        const char* now = std::getenv("FC_LANG");
        EXPECT_STREQ(now && *now ? now : nullptr, c.expected)
            << "FC_LANG=" << (c.fcLang ? c.fcLang : "-") << " LC_ALL=" << (c.lcAll ? c.lcAll : "-")
            << " LC_CTYPE=" << (c.lcCtype ? c.lcCtype : "-") << " LANG=" << (c.lang ? c.lang : "-");
    }
    for (int i = 0; i < 4; ++i)
        saved[i] ? (void)::setenv(names[i], saved[i]->constData(), 1) : (void)::unsetenv(names[i]);
}
