#include "rptcraft/picker/previewgrid.h"
#include "platform/winui/widgets/windowend.h"

#include "common/msgbox.h"
#include "platform/db/recordset.h"
#include "platform/winui/settings.h"
#include "platform/winui/twips.h"
#include "rptcraft/picker/recordsetmodel.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace reportpick {

namespace {

const QString kApp = QStringLiteral("kvor");

double storedNumber(const QString& key, double fallback)
{
    bool ok = false;
    const double v = winui::settings::getSetting(kApp, PreviewGrid::settingsSection(), key, QString()).toDouble(&ok);
    return ok ? v : fallback;
}

} // namespace

QString PreviewGrid::settingsSection() { return QStringLiteral("查看"); }

PreviewGrid::PreviewGrid(PreviewHost* host, QWidget* parent)
    : QWidget(parent, Qt::Window), m_host(host)
{
    m_caption = new QLabel(this);
    m_caption->setAlignment(Qt::AlignCenter);
    m_caption->setFont(QFont(QStringLiteral("宋体"), 10));
    m_model = new RecordsetModel(this);
    m_view = new QTableView(this);
    m_view->setModel(m_model);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setFont(QFont(QStringLiteral("宋体"), 9));
    m_view->verticalHeader()->setDefaultSectionSize(m_view->fontMetrics().height() + 4);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_caption);
    layout->addWidget(m_view);
    resize(winui::twipsToPixels(7575), winui::twipsToPixels(2865));
}

PreviewGrid::~PreviewGrid()
{
    winui::endWindowConnections(this);
}

QString PreviewGrid::gridCaption() const { return m_caption->text(); }

void PreviewGrid::ensureLoaded()
{
    if (m_loaded)
        return;
    m_loaded = true;
    if (m_host)
        m_host->previewLoaded(this);
    if (m_host && !m_host->restoresPlacement())
        return;
    const double left = storedNumber(QStringLiteral("Left"), 1);
    const double top = storedNumber(QStringLiteral("Top"), 1);
    move(winui::twipsToPixels(int(left)), winui::twipsToPixels(int(top)));
    switch (int(storedNumber(QStringLiteral("State"), 2))) {
    case 0: setWindowState(Qt::WindowNoState); break;
    case 1: setWindowState(Qt::WindowMinimized); break;
    default: setWindowState(Qt::WindowMaximized); break;
    }
}

void PreviewGrid::unbind()
{
    m_model->unbind();
}

db::Status PreviewGrid::fill(const db::Connection& conn, const QString& query,
                             const QString& gridCaption, const QString& documentPath)
{
    const bool wasLoaded = m_loaded;
    const bool wasVisible = isVisible();
    ensureLoaded();
    unbind();
    // The query is the user's text: it runs on a read-only connection, so
    // it can read the document copy and nothing else (a host whose database
    // is a private copy may let it write there).
    db::Connection readOnly;
    db::Status st;
    if (!conn.isOpen())
        st = db::Status::failure(3704);
    else if (conn.readOnly() || (m_host && !m_host->readOnlyQueries()))
        readOnly = conn;
    else
        st = readOnly.open(conn.path(), db::Connection::Mode::ReadOnly);
    db::Recordset rs;
    // The first rows show before the rest of a large result is counted.
    rs.setKeysOnDemand(true);
    if (st)
        st = rs.open(readOnly, query, {}, db::CursorType::Static, db::LockType::ReadOnly);
    // A statement that returns no rows ran (only where writing is allowed):
    // the grid stays empty.
    if (st && !rs.isOpen() && (!m_host || m_host->readOnlyQueries()))
        st = db::Status::failure(3704, query);
    if (!st) {
        // A refused query opens no window: the box stands alone (a window
        // open from an earlier run stays, emptied).
        if (!wasVisible)
            m_loaded = wasLoaded;
        QWidget* owner = wasVisible ? this : dynamic_cast<QWidget*>(m_host);
        common::myMsgBox(owner, QStringLiteral("数据库拒绝了这条查询：\n") + st.message() +
                                    QStringLiteral("\n\n查询语句：\n") + query,
                         m_host ? m_host->messageTitle() : QStringLiteral("预览"), 16);
        return st;
    }
    m_model->bind(std::move(rs));
    m_caption->setText(gridCaption);
    m_caption->setVisible(!gridCaption.isEmpty());
    setWindowTitle(m_host ? m_host->windowTitleFor(documentPath)
                          : PreviewHost().windowTitleFor(documentPath));
    fitColumns(!wasVisible && m_host && !m_host->restoresPlacement());
    show();
    return st;
}

void PreviewGrid::fitColumns(bool widenWindow)
{
    // Each column as wide as its name and the rows in sight, within a third
    // of the screen.
    const QRect screen = (this->screen() ? this->screen() : QGuiApplication::primaryScreen())->availableGeometry();
    const int widest = std::max(80, screen.width() / 3);
    m_view->resizeColumnsToContents();
    int columns = 0;
    for (int c = 0; c < m_model->columnCount(); ++c) {
        if (m_view->columnWidth(c) > widest)
            m_view->setColumnWidth(c, widest);
        columns += m_view->columnWidth(c);
    }
    if (!widenWindow)
        return;
    // A window at its designed size grows to show its columns whole, as far
    // as the screen allows, and stays on the screen.
    const int frame = 2 * m_view->frameWidth();
    const int needed = columns + m_view->verticalHeader()->width() + frame
                       + m_view->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2;
    const int width = std::min(std::max(winui::twipsToPixels(7575), needed), screen.width() - 20);
    if (width > this->width())
        resize(width, height());
    QRect place = frameGeometry();
    place.moveRight(std::min(place.right(), screen.right()));
    place.moveLeft(std::max(place.left(), screen.left()));
    place.moveBottom(std::min(place.bottom(), screen.bottom()));
    place.moveTop(std::max(place.top(), screen.top()));
    if (place.topLeft() != frameGeometry().topLeft())
        move(place.topLeft());
}

void PreviewGrid::closeEvent(QCloseEvent* event)
{
    unbind();
    m_loaded = false;
    if (m_host)
        m_host->previewClosed(this);
    const Qt::WindowStates state = windowState();
    const int stateNo = (state & Qt::WindowMinimized) ? 1 : (state & Qt::WindowMaximized) ? 2 : 0;
    winui::settings::saveSetting(kApp, settingsSection(), QStringLiteral("State"), QString::number(stateNo));
    if (stateNo != 1) {
        winui::settings::saveSetting(kApp, settingsSection(), QStringLiteral("Left"),
                           QString::number(float(winui::pixelsToTwips(x()))));
        winui::settings::saveSetting(kApp, settingsSection(), QStringLiteral("Top"),
                           QString::number(float(winui::pixelsToTwips(y()))));
    }
    event->accept();
}

} // namespace reportpick
