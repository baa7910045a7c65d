// runTool, the companion command lines and the commands that start them.
//
// A companion gets its command line as one argument, exactly as built; the
// lines of planbay (scheme unlock passwords) and docwarden (administrator
// codes) carry secrets and go on the child's standard input instead, with
// VELK_COMMAND_LINE=stdin in its environment (common/ddeclient.h).
#include "velk6/shell/companions.h"

#include "common/companionplace.h"
#include "common/ddeclient.h"
#include "common/msgbox.h"
#include "platform/ipc/processtracker.h"
#include "platform/text/clock.h"
#include "platform/text/vbdate.h"
#include "velk6/documents/doclist.h"
#include "velk6/documents/recorddocuments.h"
#include "velk6/shell/mdiform1.h"
#include "velk6/shell/velk6app.h"
#include "platform/winui/keystate.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QProgressBar>
#include <QRadioButton>

namespace velk6 {

namespace {

struct ToolProgram {
    const char* file;
    bool secret;   // the line goes on standard input
};

ToolProgram programOf(int toolNo)
{
    switch (toolNo) {
    case toolPlanbay: return {"planbay", true};
    case toolEquiplist: return {"equiplist", false};
    case toolSafekeep: return {"safekeep", false};
    case toolDocshelf: return {"docshelf", false};
    case toolSqlbench: return {"sqlbench", false};
    case toolRptcraft: return {"rptcraft", false};
    case toolDocwarden: return {"docwarden", true};
    default: return {nullptr, false};
    }
}

qint64 startCompanion(Velk6App& a, int toolNo, const QString& line)
{
    const ToolProgram p = programOf(toolNo);
    ipc::StartRequest request;
    request.program = a.state.programFolder + QLatin1Char('/') + QString::fromLatin1(p.file);
    request.workingDirectory = a.state.programFolder;
    request.environment.append(qMakePair(QByteArray("VELK_PROGRAM_FOLDER"), a.state.programFolder.toLocal8Bit()));
    // The companion opens centred on this window, not where the window
    // system would put it (over the menu bar).
    if (a.hasMainWindow() && a.mainWindow().isVisible() && !a.mainWindow().isMinimized())
        request.environment.append(qMakePair(QByteArray(common::ownerFrameVariable),
                                             common::ownerFrameText(a.mainWindow().frameGeometry())));
    if (p.secret) {
        request.standardInput = line.toUtf8();
        request.environment.append(qMakePair(QByteArray(common::commandLineVariable), QByteArray(common::commandLineOnStdin)));
    } else {
        request.arguments = {line};
    }
    return a.tracker().start(request);
}

QString trimmedEnd(QString s)
{
    while (s.endsWith(QLatin1Char(' ')))
        s.chop(1);
    return s;
}

} // namespace

QString aboutArgs()
{
    return QStringLiteral("%1.%2.%3")
        .arg(VELK_VERSION_MAJOR)
        .arg(VELK_VERSION_MINOR, 4, 10, QLatin1Char('0'))
        .arg(VELK_VERSION_PATCH);
}

bool permissionGiven(int toolNo)
{
    Velk6App& a = app();
    ShellState& s = a.state;
    if (toolNo < toolEquiplist || toolNo > toolRptcraft || s.userPasswordText.isEmpty())
        return true;
    const QString& ticks = a.options.text(textPermissionTicks);
    const bool ask = ticks.size() < toolNo - 2 || ticks.at(toolNo - 3) == QLatin1Char('1');
    if (!ask)
        return true;
    const std::optional<bool> given = a.services.dialogs->askPassword(QStringLiteral("权限口令") + s.userPasswordText);
    s.passwordAccepted = false;
    return given && *given;
}

int runTool(const QString& title, int toolNo, const QString& arguments)
{
    Velk6App& a = app();
    ShellState& s = a.state;

    // 1. Permission password for tools 3 to 7 when a user password is stored;
    // the designer started on a report of the print-task editor asks none.
    const bool designerOnReport = toolNo == toolRptcraft && !arguments.isEmpty();
    if (!designerOnReport && !permissionGiven(toolNo))
        return -1;

    // 2. The command.
    MDIForm1* form = a.hasMainWindow() ? &a.mainWindow() : nullptr;
    bool enable = true;
    QString line = arguments;
    switch (toolNo) {
    case toolPlanbay: enable = false; break;
    case toolEquiplist: break;
    case toolSafekeep: enable = title != QStringLiteral("数据导入"); break;
    case toolDocshelf: enable = false; line = trimmedEnd(line); break;
    case toolSqlbench: line = queryArgs(); break;
    case toolDocwarden: enable = false; line = trimmedEnd(line); break;
    case toolRptcraft: {
        // The Tools menu starts it empty (Chr(1)); the print-task editor hands
        // it DesignerArgs and reports a failed start itself.
        const qint64 task = startCompanion(a, toolRptcraft, designerOnReport ? arguments : QString(QChar(1)));
        s.toolTasks[toolRptcraft] = task;
        if (task == 0 && !designerOnReport)
            common::myMsgBox(form, QStringLiteral("没找到报表设计程序：") + QChar(10) + s.programFolder + QStringLiteral("/rptcraft"),
                             QStringLiteral("打开报表设计"), 16, QStringLiteral("知道了"));
        return 0;
    }
    case -1:
        common::writeToolTmp(title);
        return 0;
    default:
        return 0;
    }

    // 3. Start it. A failed start is a failure even when an earlier copy's
    // task id still stands in toolTasks.
    const qint64 task = startCompanion(a, toolNo, line);
    if (task == 0) {
        common::myMsgBox(form, QStringLiteral("没找到") + title + QStringLiteral("程序"), QStringLiteral("工具对话框"), 16,
                         QStringLiteral("知道了"));
        return 0;
    }
    s.toolTasks[toolNo] = task;

    // 5. velk6's windows while the companion runs: the grids always off, the
    // main window, its six menus and the document windows as the tool says.
    if (form)
        form->setWindowsEnabled(enable, false);
    common::writeToolTmp(title);
    return 0;
}

QString MDIForm1::settingsBlock()
{
    ShellState& s = m_app.state;
    OptionStore& o = m_app.options;
    DocumentServices& docs = *m_app.services.documents;
    const int cur = docs.currentSlot();
    const bool documentOpen = docs.stateFlag(flagDocumentOpen);

    refreshBarPlacements();
    QString& digits = o.text(textSchemeDigits);
    if (digits.size() < 20)
        digits = digits.leftJustified(20, QLatin1Char('0'));
    QString& decimals = o.text(textSchemeDecimals);
    if (decimals.size() < 53)
        decimals = decimals.leftJustified(53, QLatin1Char('3'));

    const QString head = QStringLiteral("【方案说明：");
    s.schemeNoteBefore.clear();
    o.text(textSchemeNote).clear();
    if (documentOpen) {
        const QString note = m_app.services.grid->recordField(cur, QStringLiteral("备注")).value_or(QString());
        const qsizetype at = note.indexOf(head);
        if (at >= 0) {
            const QString rest = note.mid(at + head.size());
            const qsizetype end = rest.indexOf(QStringLiteral("】"));
            o.text(textSchemeNote) = end >= 0 ? rest.left(end) : rest;
            s.schemeNoteBefore = head + o.text(textSchemeNote);
        }
    }
    o.schemeMethods[OptionStore::element(0, 0)] = documentOpen;
    o.schemeMethods[OptionStore::element(20, 0)] = docs.currentTable(cur) != 0;

    QString block = o.switchDigits() + QLatin1Char(',');
    o.text(textTableFilterState).replace(QLatin1Char(','), QStringLiteral("，"));
    // The line has no escape for a comma: one inside a text would shift every
    // later text on planbay's side, so it goes over as "，".
    for (int i = 0; i <= 44; ++i) {
        QString t = o.optionTexts[i];
        block += t.replace(QLatin1Char(','), QStringLiteral("，")) + QLatin1Char(',');
    }
    block += (documentOpen ? docs.fullPath(cur) : QString()) + QLatin1Char(',');
    block += documentOpen ? docs.adminLetter(cur) : QString();
    return block;
}

void MDIForm1::Tool_选项_Click()
{
    const QString block = (winui::keys::modifiers() & Qt::ControlModifier) ? QString() : settingsBlock();
    m_app.state.previousUserName = m_app.options.text(textUserName);
    runTool(QStringLiteral("选项"), toolPlanbay, block);
}

QString MDIForm1::maintenanceArgs() const
{
    QString line;
    for (const QRadioButton* option : Option1)
        line += option->text() + QChar(1);
    line += QString::number(m_app.focus.tabIndex) + QChar(1);
    line += QString::number(m_app.focus.listInTab) + QChar(1);
    return line;
}

void MDIForm1::Tool_数据维护_Click()
{
    runTool(QStringLiteral("数据维护"), toolEquiplist, maintenanceArgs());
}

void MDIForm1::Tool_导入_Click()
{
    runTool(QStringLiteral("数据导入"), toolSafekeep, QStringLiteral("数据导入"));
}

void MDIForm1::Tool_导出_Click()
{
    runTool(QStringLiteral("数据导出"), toolSafekeep, QStringLiteral("数据导出"));
}

void MDIForm1::Tool_报表设计_Click()
{
    runTool(QStringLiteral("报表设计"), toolRptcraft, QString());
}

void MDIForm1::File_管理员_Click()
{
    DocumentServices& docs = *m_app.services.documents;
    const int cur = docs.currentSlot();
    common::appendDialogLog({QStringLiteral("【对话时间】：") + text::generalDateText(text::clock::now()),
                             QStringLiteral("【工作文档】：") + docs.fullPath(cur),
                             QStringLiteral("【对话窗口】：") + QStringLiteral("《管理员登录》......")});
    const OptionStore& o = m_app.options;
    runTool(QStringLiteral("文档管理员身份验证"), toolDocwarden,
            adminArgs(o.flag(flagAdminRequired) ? QStringLiteral("1") : QStringLiteral("0"), docs.adminLetter(cur),
                      o.text(textAdministrators)));
}

void MDIForm1::File_常用记录文件_Click(int index)
{
    if (index == 0) {
        runTool(QStringLiteral("常用文档管理器"), toolDocshelf, docListArgs(m_app.options.text(textDocListSortKey)));
        return;
    }
    const QAction* item = action(QStringLiteral("File_常用记录文件(%1)").arg(index));
    if (!item)
        return;
    const QString path = documents::menuItemText(item->text());
    // A document that is no longer there (a new one renamed by 另存为, one
    // moved away) and an empty document file open as a new document from the
    // template under that path; a file that is there and cannot be read is
    // refused.
    const QFileInfo listed(path);
    const std::optional<bool> empty = !listed.exists() && !listed.isSymLink()
                                          ? std::optional<bool>(true)
                                          : documents::RecordDocuments::emptyDocumentFile(path);
    if (!empty) {
        common::myMsgBox(this, QStringLiteral("无法读取下面的记录文档：") + QChar(10) + path, QStringLiteral("打开文档"), 16);
        return;
    }
    ProgressBar1->show();
    const documents::DocumentName parts = documents::splitDocumentPath(path);
    DocumentServices& docs = *m_app.services.documents;
    const QString printTask = docs.listedPrintTask(parts.folder, parts.name);
    const bool newDocument = *empty;
    if (docs.loadDocument(path, printTask, m_app.options.flag(flagOpenShared), newDocument) == 6)
        docs.convertEarlyFormat(docs.currentSlot());
    ProgressBar1->hide();
}

} // namespace velk6
