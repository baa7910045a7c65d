#include "velk6/documents/documentwindow.h"
#include "platform/winui/widgets/windowend.h"

#include "platform/db/connection.h"
#include "platform/db/recordtables.h"
#include "velk6/program/docslot.h"
#include "velk6/documents/documentshost.h"
#include "velk6/documents/recorddocuments.h"

#include <QCloseEvent>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QVBoxLayout>

namespace documents {

DocumentWindow::DocumentWindow(RecordDocuments& documents, QWidget* parent)
    : QWidget(parent), m_documents(documents)
{
    setObjectName(QStringLiteral("Form12"));
    m_tables = new QListWidget(this);
    m_tables->setObjectName(QStringLiteral("tableList"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tables);
}

DocumentWindow::~DocumentWindow()
{
    winui::endWindowConnections(this);
}

QMdiSubWindow* DocumentWindow::subWindow() const
{
    return qobject_cast<QMdiSubWindow*>(parentWidget());
}

void DocumentWindow::setCaption(const QString& caption)
{
    setWindowTitle(caption);
    if (!m_loaded) {
        if (!load())
            return;
        if (QMdiSubWindow* sub = subWindow()) {
            sub->show();
            if (sub->mdiArea())
                sub->mdiArea()->setActiveSubWindow(sub);
        } else {
            setAttribute(Qt::WA_DeleteOnClose);
            show();
        }
        if (!m_activatedOnce)
            activate();
    }
}

bool DocumentWindow::load()
{
    m_loaded = true;
    DocTable& docs = m_documents.docs();
    m_slot = docs.currentSlot();
    DocSlot& s = docs.slot(m_slot);
    s.modified = false;
    s.unsummarisedBatches.clear();
    docs.setStateFlag(WindowOpen, true);
    view_g2m();
    rebind();
    return true;
}

void DocumentWindow::rebind()
{
    m_tables->clear();
    DocSlot& s = m_documents.docs().slot(m_slot);
    db::Connection conn;
    if (!conn.open(s.workPath, db::Connection::Mode::ReadOnly))
        return;   // an empty list, as a grid that cannot bind stays empty
    // Every row of every table is counted, through SQLite's own reads: read
    // mapped, the pages of a just-written copy each cost a fault, and the
    // counts took longer than the copy itself (10 ms and more for 100 MB).
    for (const QString& table : db::recordTableNames()) {
        const auto n = conn.scalar(QStringLiteral("select count(*) from ") + table);
        m_tables->addItem(table + QStringLiteral("  ") + (n ? n->toString() : QStringLiteral("?")));
    }
    // The first row in that order: a TOP 1 would rank every row for its ties.
    const auto last = conn.scalar(QStringLiteral("select 汇总号 from 汇总 order by 结束时间 desc"));
    s.mainBatch = last && !last->isNull() ? last->toString() : QString();
    s.tableName = QStringLiteral("汇总");
    s.currentTable = 0;
}

void DocumentWindow::activate()
{
    DocumentsHost& host = m_documents.host();
    if (host.customFunctionEditing() || m_slot == 0)
        return;
    DocTable& docs = m_documents.docs();
    docs.setCurrentSlot(m_slot);
    view_m2g();
    if (!m_activatedOnce) {
        m_activatedOnce = true;
        docs.markInUse(m_slot);
    }
    host.setPanelText(4, docs.slot(m_slot).statusText);
    host.refreshCommands();
}

void DocumentWindow::view_g2m() { m_view = m_documents.host().documentSettings(); }

void DocumentWindow::view_m2g() { m_documents.host().setDocumentSettings(m_view); }

void DocumentWindow::closeEvent(QCloseEvent* event)
{
    if (m_slot != 0 && !m_documents.closeDocument(m_slot)) {
        event->ignore();
        return;
    }
    m_slot = 0;
    event->accept();
}

} // namespace documents
