// Raster fills kept on one pool thread: a window's paint starts no more than
// that one thread, and what it paints is the same as with a thread per core.
#include "common/rasterthreads.h"
#include "tests/common/pooledthreads.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace {

// What a window's paint does to its backing store: a translucent panel over
// the whole surface, antialiased frames and lines, a gradient, text.
QImage paintedWindow()
{
    QImage image(1024, 768, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(0xf0, 0xf0, 0xf0));
    QPainter p(&image);
    p.fillRect(QRect(0, 0, 1024, 768), QColor(0x0a, 0x24, 0x6a, 128));
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 80, 160, 200), 1.5));
    for (int i = 0; i < 20; ++i)
        p.drawRect(QRectF(10.5 + i * 7, 12.5 + i * 5, 700 - i * 11, 600 - i * 9));
    QLinearGradient gradient(0, 0, 0, 768);
    gradient.setColorAt(0, QColor(0x0a, 0x24, 0x6a, 180));
    gradient.setColorAt(1, QColor(0xa6, 0xca, 0xf0, 90));
    p.fillRect(QRect(200, 0, 300, 768), gradient);
    p.drawText(QRect(20, 20, 400, 40), QStringLiteral("选项卡 1234.567"));
    return image;
}

class RasterThreads : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "rasterthreads_test";
        static char* argv[] = {name, nullptr};
        if (!QGuiApplication::instance())
            new QGuiApplication(argc, argv);
    }
    void TearDown() override { common::keepRasterFillsOnOneThread(); }
};

TEST_F(RasterThreads, APaintStartsAtMostOneThread)
{
    common::keepRasterFillsOnOneThread();
    for (int i = 0; i < 3; ++i)
        (void)paintedWindow();
    EXPECT_LE(testsupport::pooledThreads(QCoreApplication::applicationPid()), 1);
}

TEST_F(RasterThreads, PixelsAreTheSameAsWithAThreadPerCore)
{
    common::keepRasterFillsOnOneThread();
    const QImage onOne = paintedWindow();
    QThreadPool::globalInstance()->setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
    const QImage onMany = paintedWindow();
    ASSERT_EQ(onOne.size(), onMany.size());
    EXPECT_TRUE(onOne == onMany);
}

} // namespace
