#include "velk6/documents/recorddocuments.h"

#include "common/aside.h"

#include "platform/text/clock.h"
#include "platform/text/vbdate.h"
#include "velk6/documents/doclist.h"
#include "velk6/program/docslot.h"
#include "velk6/documents/documentshost.h"
#include "velk6/documents/documentwindow.h"
#include "velk6/documents/passworddialog.h"
#include "platform/winui/programfolder.h"

#include <QFile>
#include <QFileInfo>
#include <QAction>
#include <QMdiArea>
#include <QMenu>
#include <QMdiSubWindow>
#include <algorithm>
#include <sys/statvfs.h>

namespace documents {

RecordDocuments::RecordDocuments(DocTable& docs, DocumentsHost& host) : m_docs(docs), m_host(host) {}

RecordDocuments::~RecordDocuments()
{
    for (const QMetaObject::Connection& c : m_connections)
        QObject::disconnect(c);
    // The 历史 rows and times of this program's openings and saves are all
    // written before it ends, and the work started aside has ended.
    waitForHistoryWrites();
    common::waitForWorksAside();
    stopDamageChecks();
}

void RecordDocuments::setWindowFactory(WindowFactory factory) { m_factory = std::move(factory); }

DocumentWindow* RecordDocuments::window(int slot) const
{
    if (slot < 1 || slot > m_docs.slotCount())
        return nullptr;
    // A window that closed no longer belongs to its slot, though Qt may
    // not have deleted it yet.
    auto* w = qobject_cast<DocumentWindow*>(m_docs.slot(slot).window.data());
    return w && w->slotNumber() == slot ? w : nullptr;
}

QWidget* RecordDocuments::owner(int slot) const
{
    if (DocumentWindow* w = window(slot))
        return w;
    return m_host.mainWindow();
}

DocumentWindow* RecordDocuments::makeWindow(int slot)
{
    DocumentWindow* w = m_factory ? m_factory(*this, slot) : new DocumentWindow(*this);
    if (QMdiArea* area = m_host.mdiArea()) {
        if (!m_connectedAreas.contains(area)) {
            m_connectedAreas.append(area);
            m_connections << QObject::connect(area, &QMdiArea::subWindowActivated, area, [this](QMdiSubWindow* sub) {
                // Null while the main window is not the active one; the same
                // child again when it comes back: neither changes the
                // document the clerk works in, and activating it anew would
                // put back the panels a command has just set.
                if (!sub || sub == m_activatedSub)
                    return;
                m_activatedSub = sub;
                if (auto* dw = qobject_cast<DocumentWindow*>(sub->widget()))
                    dw->activate();
            });
            // Ctrl+F4 closes the active document window from anywhere in the
            // main window: the entry bar's cells and the edit box, where the
            // typing is, lie outside every document window, and the key of a
            // document window's own Close answers only inside that window.
            auto* closeKey = new QAction(area);
            closeKey->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F4));
            closeKey->setShortcutContext(Qt::WindowShortcut);
            area->addAction(closeKey);
            // The same close as the window's own Close: the focus stays
            // where it is until the window has closed.
            QObject::connect(closeKey, &QAction::triggered, area, [area] {
                if (QMdiSubWindow* active = area->activeSubWindow())
                    active->close();
            });
        }
        QMdiSubWindow* sub = area->addSubWindow(w);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        // The sub-window's own Close takes the platform's keys for a close,
        // which under X are Ctrl+W alone: that would make the File menu's 保存
        // (Ctrl+W) ambiguous while a document window has the focus. Its keys
        // go: Ctrl+F4 is the main window's (above), and the menu shows it.
        if (QMenu* menu = sub->systemMenu()) {
            const QKeySequence closeKey(Qt::CTRL | Qt::Key_F4);
            QList<QKeySequence> platformClose = QKeySequence::keyBindings(QKeySequence::Close);
            platformClose << closeKey;
            for (QAction* action : menu->actions()) {
                const QList<QKeySequence> keys = action->shortcuts();
                const bool closes = std::any_of(keys.cbegin(), keys.cend(),
                                                [&](const QKeySequence& k) { return platformClose.contains(k); });
                if (!closes)
                    continue;
                action->setShortcuts({});
                action->setText(action->text() + QLatin1Char('\t') + closeKey.toString(QKeySequence::NativeText));
            }
        }
    }
    m_docs.slot(slot).window = w;
    return w;
}

void RecordDocuments::activateWindow(int slot)
{
    if (DocumentWindow* w = window(slot))
        w->activate();
}

bool RecordDocuments::closeWindow(int slot)
{
    DocumentWindow* w = window(slot);
    if (!w)
        return true;
    if (QMdiSubWindow* sub = w->subWindow()) {
        if (sub->mdiArea())
            sub->mdiArea()->setActiveSubWindow(sub);
        w->setFocus();
        return sub->close();
    }
    return w->close();
}

void RecordDocuments::bringToFront(DocumentWindow* w)
{
    if (QMdiSubWindow* sub = w->subWindow()) {
        sub->showNormal();
        if (sub->mdiArea())
            sub->mdiArea()->setActiveSubWindow(sub);
    }
    w->activate();
}

void RecordDocuments::tileHorizontally()
{
    QMdiArea* area = m_host.mdiArea();
    if (!area)
        return;
    const QList<QMdiSubWindow*> subs = area->subWindowList();
    if (subs.isEmpty())
        return;
    const int width = area->viewport()->width();
    const int height = area->viewport()->height() / int(subs.size());
    int top = 0;
    for (QMdiSubWindow* sub : subs) {
        sub->showNormal();
        sub->setGeometry(0, top, width, height);
        top += height;
    }
}

PasswordDialogEnv RecordDocuments::passwordEnv() { return passwordEnv(m_docs.currentSlot()); }

PasswordDialogEnv RecordDocuments::passwordEnv(int k)
{
    PasswordDialogEnv env = documents::passwordEnv(m_docs, m_host.optionFlag(28));
    env.slot = &m_docs.slot(k);
    env.administratorRoute = m_host.administratorRoute();
    env.startAdministratorChange = [this] { m_host.startAdministratorChange(); };
    return env;
}

QString RecordDocuments::fileTimeText(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    return text::isoDateTimeText(info.lastModified());
}

int RecordDocuments::workNumber(const QString& workPath)
{
    QString name = QFileInfo(workPath).fileName();
    if (!name.endsWith(QStringLiteral(".tmp")))
        return 0;
    name.chop(4);
    bool ok = false;
    const int n = name.toInt(&ok);
    return ok ? n : 0;
}

QString RecordDocuments::workCopyPath(int n) { return winui::programFile(QString::number(n) + QStringLiteral(".tmp")); }

QString RecordDocuments::headerCopyPath(int n) { return winui::programFile(QString::number(n) + QStringLiteral(".top")); }

qint64 RecordDocuments::freeSpace(const QString& folder)
{
    struct statvfs fs;
    if (::statvfs(QFile::encodeName(folder).constData(), &fs) != 0)
        return -1;
    return qint64(fs.f_bavail) * qint64(fs.f_frsize);
}

QString RecordDocuments::nowText() { return text::isoDateTimeText(text::clock::now()); }

} // namespace documents
