#include "velk6/documents/openingwarmup.h"

#include "velk6/documents/firstpaint.h"
#include "velk6/documents/recorddocuments.h"

#include "common/aside.h"
#include "platform/db/connection.h"
#include "platform/db/container.h"
#include "platform/db/recordtables.h"
#include "platform/text/gbk.h"
#include "platform/text/vbdate.h"
#include "platform/winui/programfolder.h"

#include <QImage>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <future>

namespace documents {

namespace {

// Off the window's thread: what an opening reads and writes with.
void readyData()
{
    // The lock line and the fopen.use line are written in GBK; the encoder's
    // table is made at its first use.
    (void)text::toGbk(QStringLiteral("档"));
    // The opening time in local time: the zone is read at its first use.
    (void)text::isoDateTimeText(QDateTime::currentDateTime());
    // The container's header read as an opening reads it: the template's.
    (void)db::readContainerHeader(db::templatePath(winui::programFolder()));
    // The window's first queries: translated, prepared and run on a
    // database of the same shape in memory.
    db::Connection conn;
    if (!conn.open(QStringLiteral(":memory:"), db::Connection::Mode::Create))
        return;
    (void)conn.execute(QStringLiteral("create table 汇总 (汇总号 text, 结束时间 datetime)"));
    (void)conn.scalar(QStringLiteral("select count(*) from 汇总"));
    (void)conn.scalar(QStringLiteral("select 汇总号 from 汇总 order by 结束时间 desc"));
}

// On the window's thread: a document window's kinds of widget, in a
// document area of their own that is never shown (no window of the screen's
// is made for it, none is activated), painted into an image and deleted.
void readyWindows(QWidget* window)
{
    QMdiArea area;
    area.resize(800, 500);
    // The list shows the record tables with their row counts; the caption
    // is a path with its mark. Each character's shape is loaded from the
    // face at its first use: the letters, digits and signs of paths and the
    // marks' words are made ready here.
    auto* list = new QListWidget;
    for (const QString& table : db::recordTableNames())
        list->addItem(table + QStringLiteral("  0123456789?"));
    QString ascii;
    for (char16_t c = 0x20; c < 0x7f; ++c)
        ascii += QChar(c);
    QMdiSubWindow* sub = area.addSubWindow(list);
    sub->setWindowTitle(ascii + QString::fromUtf16(kMarkExclusive) + QString::fromUtf16(kMarkShared)
                        + QString::fromUtf16(kMarkNew) + QStringLiteral("记录文档"));
    sub->resize(600, 400);
    sub->show();   // inside the area, which stays hidden
    area.ensurePolished();
    const qreal ratio = window ? window->devicePixelRatioF() : 1.0;
    QImage image((area.size() * ratio), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    area.render(&image);
}

// Owned by the main window, whose end waits for the thread.
class OpeningWarmup : public QObject {
public:
    OpeningWarmup(QWidget* window, std::function<void()> done)
        : QObject(window), m_window(window), m_done(std::move(done))
    {
    }
    ~OpeningWarmup() override
    {
        if (m_data.valid())
            m_data.wait();
    }

    void start()
    {
        m_data = common::startAside([this] {
            readyData();
            QMetaObject::invokeMethod(this, [this] { dataReady(); }, Qt::QueuedConnection);
        });
        // Without a thread to be had, here and now.
        if (m_data.wait_for(std::chrono::seconds(0)) == std::future_status::deferred)
            m_data.get();
        // The widgets in a turn of their own, after the work posted so far.
        QTimer::singleShot(0, this, [this] {
            readyWindows(m_window);
            m_windowsReady = true;
            finishWhenDone();
        });
    }

private:
    void dataReady()
    {
        m_dataReady = true;
        finishWhenDone();
    }
    void finishWhenDone()
    {
        if (!m_windowsReady || !m_dataReady)
            return;
        if (m_done)
            m_done();
    }

    QPointer<QWidget> m_window;
    std::function<void()> m_done;
    std::future<void> m_data;
    bool m_windowsReady = false;
    bool m_dataReady = false;
};

} // namespace

void warmUpOpeningAfterFirstPaint(QWidget* window, std::function<void()> done)
{
    const QPointer<OpeningWarmup> warmup = new OpeningWarmup(window, std::move(done));
    afterFirstPaint(window, [warmup] {
        if (warmup)
            warmup->start();
    });
}

} // namespace documents
