// MDIForm1: the receiver of DdeCommand texts (companions' replies and a second
// start's document).
//
// DdeCommand: one text; its first character selects the kind.
//   Chr(1) OptionsReturn      settingsBlock without document path and letter   planbay
//   Chr(2) ToolClosed         the closed tool's ToolId as decimal text          planbay
//   Chr(3) MaintenanceClosed  (nothing)                                         equiplist
//   Chr(4) TransferClosed     reloadCode: 6, 12, 18, other or empty            safekeep
//   Chr(5) DocListReturn      sort key [Chr(5) path Chr(5) mode]               docshelf
//   Chr(6) QueryClosed        (nothing)                                         sqlbench
//   Chr(8) AdminReturn        adminMode + adminLetter + administrator table    docwarden
//   anything else             OpenRequest: a document path, or empty           a second start
// A reply is taken only from the process velk6 started for that tool; an open
// request from any process of the user. Each reply clears its tool's task id,
// except DocListReturn: docshelf may reply several times, and its id goes
// when the process ends.
#include "velk6/shell/mdiform1.h"

#include "common/msgbox.h"
#include "velk6/shell/commandstate.h"
#include "velk6/shell/velk6app.h"

#include <QAction>
#include <QApplication>
#include <QMenu>

namespace velk6 {

namespace {

const QString kNoteHead = QStringLiteral("【方案说明：");
const QString kNoteEnd = QStringLiteral("】");

// The tool whose process must have sent a reply: a ToolId, -1 for anyone of
// this user (an open request), -2 for any companion velk6 started.
int requiredSender(const QString& text)
{
    const ushort kind = text.isEmpty() ? 0 : text.at(0).unicode();
    switch (kind) {
    case 1: return toolPlanbay;
    case 2: {
        bool ok = false;
        const int n = text.mid(1).trimmed().toInt(&ok);
        return ok && n >= 0 && n < toolCount ? n : -2;
    }
    case 3: return toolEquiplist;
    case 4: return toolSafekeep;
    case 5: return toolDocshelf;
    case 6: return toolSqlbench;
    case 8: return toolDocwarden;
    default: return -1;
    }
}

// Removes every occurrence of note from text, each with the "】" right after it.
QString removeNote(QString text, const QString& note)
{
    if (note.isEmpty())
        return text;
    qsizetype at = 0;
    while ((at = text.indexOf(note, at)) >= 0) {
        qsizetype length = note.size();
        if (text.mid(at + length, kNoteEnd.size()) == kNoteEnd)
            length += kNoteEnd.size();
        text.remove(at, length);
    }
    return text;
}

} // namespace

void MDIForm1::setWindowsEnabled(bool windows, bool grids)
{
    setEnabled(windows);
    for (const char* name : {"File_文件", "Edit_编辑", "Run_计算运行", "qUery_查看", "View_视图", "Help_帮助"})
        if (QAction* a = action(QString::fromUtf8(name)))
            a->setEnabled(windows);
    DocumentServices& docs = *m_app.services.documents;
    for (int k = 1; k <= docs.slotCount(); ++k) {
        if (!docs.stateFlag(documentFlag(k)))
            continue;
        m_app.services.grid->setGridEnabled(k, grids);
        if (QWidget* w = docs.window(k))
            w->setEnabled(windows);
    }
}

void MDIForm1::giveWindowsBack()
{
    setWindowsEnabled(true, true);
    common::deleteToolTmp();
    // Disabled, the window lost the focus of its grid or cell; it may have
    // come to the front before it was enabled again.
    if (focusLost())
        giveClerkFocus();
}

bool MDIForm1::MDIForm_LinkExecute(const QString& commandText, qint64 senderPid)
{
    ShellState& s = m_app.state;
    OptionStore& o = m_app.options;
    DocumentServices& docs = *m_app.services.documents;
    GridServices& grid = *m_app.services.grid;

    // Only the companion velk6 started for a tool may answer for it.
    const int required = requiredSender(commandText);
    if (required >= 0 && (senderPid == 0 || s.toolTasks[required] != senderPid))
        return false;
    if (required == -2
        && (senderPid == 0 || std::find(s.toolTasks.begin(), s.toolTasks.end(), senderPid) == s.toolTasks.end()))
        return false;

    // 1. Busy check: a text that can only be an open request.
    const ushort kind = commandText.isEmpty() ? 0 : commandText.at(0).unicode();
    if (commandText.isEmpty() || kind >= 9) {
        struct Busy {
            documents::StateFlag flag;
            const char* name;
        };
        for (const Busy& b : {Busy {flagFilterDialog, "筛选"}, Busy {flagSortDialog, "排序"},
                              Busy {flagPasswordDialog, "口令验证"}, Busy {flagPrintDialog, "打印"},
                              Busy {flagPasswordChangeDialog, "修改口令"}}) {
            if (!docs.stateFlag(b.flag))
                continue;
            QWidget* owner = m_app.services.dialogs->dialog(b.flag);
            common::myMsgBox(owner ? owner : this,
                             QStringLiteral("正在处理") + QString::fromUtf8(b.name) + QStringLiteral("，请稍后再打开：")
                                 + QChar(10) + commandText,
                             QStringLiteral("打开文档"), 16, QStringLiteral("知道了"));
            return false;
        }
    }

    // 2. Give velk6 back.
    giveWindowsBack();

    // 3 to 5; a failing operation goes straight to the final step.
    if (windowState() & Qt::WindowMinimized)
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();

    const QString payload = commandText.mid(1);
    const int cur = docs.currentSlot();
    switch (kind) {
    case 1: {   // OptionsReturn
        s.schemeChanged = true;
        if (!o.takeSwitchDigits(payload))
            break;
        const qsizetype comma = payload.indexOf(QLatin1Char(','));
        const QStringList pieces = (comma >= 0 ? payload.mid(comma + 1) : QString()).split(QLatin1Char(','));
        bool complete = true;
        for (int i = 0; i < 45 && complete; ++i) {
            if (i < pieces.size())
                o.optionTexts[i] = pieces[i];
            else
                complete = false;
        }
        if (!complete)
            break;

        bool allowed = false;
        if (docs.stateFlag(flagDocumentOpen)) {
            allowed = !docs.adminLetter(cur).trimmed().isEmpty() || !o.flag(flagAdminRequired);
            if (allowed) {
                const std::optional<QString> note = grid.recordField(cur, QStringLiteral("备注"));
                if (!note)
                    break;
                bool noteChanged = false;
                QString before = s.schemeNoteBefore;
                before.remove(kNoteEnd);
                if (kNoteHead + o.text(textSchemeNote) != before) {
                    grid.setRecordField(cur, QStringLiteral("备注"),
                                        removeNote(*note, s.schemeNoteBefore) + kNoteHead
                                            + o.text(textSchemeNote) + kNoteEnd);
                    s.schemeNoteBefore.clear();
                    noteChanged = true;
                }
                if (o.schemeMethods[OptionStore::element(0, 0)]) {
                    m_app.services.computation->computeRecord(QStringLiteral("当前方案"), 0);
                } else if (docs.currentTable(cur) != 0) {
                    const QString opt = grid.recordField(cur, QStringLiteral("opt")).value_or(QString());
                    if (!opt.isEmpty()) {
                        const int lockDigit = opt.size() >= 21 && opt[20].isDigit() ? opt[20].digitValue() : 0;
                        const bool lockNow = o.schemeMethods[OptionStore::element(21, 0)];
                        if (lockDigit == (lockNow ? 1 : 0)) {
                            if (noteChanged)
                                grid.commitRecord(cur);
                        } else {
                            m_app.services.computation->writeBackRecord(-1, -1);
                            common::myMsgBox(this,
                                             QStringLiteral("当前记录的计算方案已被您")
                                                 + (lockNow ? QStringLiteral("锁定") : QStringLiteral("解锁")),
                                             QStringLiteral("选项返回"), 64);
                        }
                    }
                }
            } else {
                common::myMsgBox(this, QStringLiteral("非管理员禁止修改当前记录的计算方案"), QStringLiteral("选项返回"), 16);
            }
            docs.loadCommonFileList(false, true);
        }
        loadOptions(2);
        if (cur > 0 && docs.stateFlag(documentFlag(cur))) {
            EntryBarServices& entry = *m_app.services.entryBar;
            const int cell = entry.focusedCell();
            if (!o.optionFlags[21])
                grid.windowCommand(cur, QStringLiteral("行高"));
            if (allowed)
                docs.setModified(cur, true);
            grid.viewG2m(cur);
            grid.reRowCol(cur, false, false, true, true, -1, -1, false, false);
            QApplication::processEvents();
            const int origin = m_app.focus.editOrigin;
            entry.focusCell(cell > 1 ? cell - 1 : cell + 1);
            entry.focusCell(cell);
            // The entry bar has taken up the options; the clerk goes on
            // where he was.
            if (origin != 2) {
                m_app.focus.editOrigin = origin;
                giveClerkFocus();
            }
        }
        if (o.text(textUserName) != s.previousUserName) {
            const int before = docs.currentSlot();
            for (int k = 1; k <= docs.slotCount(); ++k) {
                docs.setCurrentSlot(k);
                docs.updateLockFile(docs.lockPath(k), false, true);
            }
            docs.setCurrentSlot(before);
        }
        s.toolTasks[toolPlanbay] = 0;
        o.optionsChanged = false;
        docs.saveDocument(false, true);
        break;
    }
    case 2: {   // ToolClosed
        bool ok = false;
        const int n = payload.trimmed().toInt(&ok);
        if (ok && n >= 0 && n < toolCount)
            s.toolTasks[n] = 0;
        break;
    }
    case 3:   // MaintenanceClosed
        s.toolTasks[toolEquiplist] = 0;
        break;
    case 4: {   // TransferClosed
        bool ok = false;
        const int code = payload.trimmed().toInt(&ok);
        if (ok && code == 6) {
            docs.loadCommonFileList(true, false);
        } else if (ok && code == 12) {
            loadOptions(0);
        } else if (ok && code == 18) {
            loadOptions(0);
            docs.loadCommonFileList(true, false);
        }
        s.toolTasks[toolSafekeep] = 0;
        break;
    }
    case 5: {   // DocListReturn
        QString rest = payload;
        while (rest.startsWith(QLatin1Char(' ')))
            rest.remove(0, 1);
        while (rest.endsWith(QLatin1Char(' ')))
            rest.chop(1);
        if (!rest.isEmpty()) {
            const QStringList pieces = rest.split(QChar(5));
            QString key = pieces[0];
            key.remove(QStringLiteral(" DESC"));
            static const QStringList kColumns = {QStringLiteral("常用"), QStringLiteral("路径"), QStringLiteral("文件名"),
                                                 QStringLiteral("打印任务"), QStringLiteral("修改时间"), QStringLiteral("文件字节")};
            if (kColumns.contains(key) && pieces[0] != o.text(textDocListSortKey)) {
                o.text(textDocListSortKey) = pieces[0];
                o.optionsChanged = true;
            }
            docs.loadCommonFileList(true, false);
            if (pieces.size() > 1) {
                if (pieces.size() < 3)
                    break;
                bool ok = false;
                const int mode = pieces[2].trimmed().toInt(&ok);
                if (!ok)
                    break;
                docs.openRecordFile(pieces[1], mode);
            }
        }
        // docshelf replies at every close of its list window, a rebuild's
        // included: its task id stays until the process has ended.
        break;
    }
    case 6:   // QueryClosed
        s.toolTasks[toolSqlbench] = 0;
        break;
    case 8: {   // AdminReturn
        s.toolTasks[toolDocwarden] = 0;
        const QString letter = payload.size() >= 2 ? QString(payload[1]) : QStringLiteral(" ");
        docs.setAdminLetter(cur, letter);
        const QString field = docs.passwordField(cur);
        if (field.startsWith(QString(QChar(2)) + QLatin1Char('P')) && letter == QLatin1String(" ")) {
            common::myMsgBox(this,
                             QStringLiteral("以管理员身份通过文档口令验证，但本次管理员口令验证未通过，文档将被关闭!"),
                             QStringLiteral("打开文档"), 16, QStringLiteral("知道了"));
            docs.closeWindow(cur);
            return false;
        }
        if (field.startsWith(QString(QChar(2)) + QLatin1Char('M')) && letter != QLatin1String(" "))
            m_app.services.dialogs->showPasswordChange(letter);
        grid.setGridVisible(cur, true);
        const QString table = payload.mid(2);
        if (table != o.text(textAdministrators))
            docs.setModified(cur, true);
        o.text(textAdministrators) = table;
        setPanelText(7, letter);
        // Only "0" and "1" set the switch: a verification's reply carries
        // "2" (the grayed box), which leaves it as it was.
        const QString mode = payload.left(1);
        if (mode != QLatin1String("0") && mode != QLatin1String("1"))
            break;
        const bool on = mode == QLatin1String("1");
        if (on != o.flag(flagAdminRequired))
            docs.setModified(cur, true);
        o.flag(flagAdminRequired) = on;
        break;
    }
    default:   // OpenRequest
        if (!commandText.isEmpty())
            docs.openRecordFile(commandText, 0);
        break;
    }

    // 6. Final step.
    refreshCommands();
    return true;
}

} // namespace velk6
