/*
 * Decides whether a record document may be opened or saved while others have it open, and
 * maintains the lock and saver files beside it. Lock lines become a readable user list,
 * decideInUse weighs them without showing anything, and inUseTest and lockForOpening show its box
 * and turn the answer into a result. The list is also searched for the current user's name, so its
 * wording and blanks are part of the decision. An opening tries to register first and runs the
 * test only when that finds the document taken.
 */
#include "velk6/documents/lockfiles.h"

#include "common/msgbox.h"
#include "common/repairlock.h"
#include "velk6/program/docslot.h"
#include "velk6/documents/sharedtextfile.h"

#include "platform/text/gbk.h"
#include "platform/text/seqfile.h"
#include "platform/winui/programfolder.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>


namespace documents {
namespace {

const QChar kExclusiveMark(1);
const QChar LF(10);

// VB's Trim: blanks only.
QString trimBlanks(const QString& s)
{
    // Tabs and other white space stay. A text of blanks only moves b up to e and gives an empty
    // string.
    qsizetype b = 0, e = s.size();
    while (b < e && s[b] == u' ')
        ++b;
    while (e > b && s[e - 1] == u' ')
        --e;
    return s.mid(b, e - b);
}

// The blanks on both sides keep a short name from being found inside a longer one: " Li " does not
// occur in " Lin ". The list entries have to keep a blank before and after the name for this to
// work.
QString me(const QString& userName) { return u' ' + userName + u' '; }

bool fileExists(const QString& path) { return QFileInfo::exists(path); }

} // namespace

QString saverFilePath(const QString& docPath) { return docPath + QStringLiteral(".svd"); }

// ---- reading and the in-use test ---------------------------------------

QString inUseUserList(const QStringList& lines)
{
    // The open time closes a line: what stands before it is the user's name,
    // however many blanks it holds, or none. The exclusive mark stays in the
    // entry, followed by "(独占)" (the box shows no control character; the
    // dialog log keeps the text as it was). A repair of the document manager
    // names its process after the time.
    static const QRegularExpression timeAtEnd(
        QStringLiteral("(\\d{4}-\\d{1,2}-\\d{1,2} \\d{1,2}:\\d{1,2}:\\d{1,2})(?:%1(\\S*))?$")
            .arg(QRegularExpression::escape(common::repairMark())));
    QString list;
    for (const QString& line : lines) {
        const bool exclusive = line.contains(kExclusiveMark);
        // The exclusive mark goes before the match, because the pattern is anchored at the end of
        // the line and a mark standing there would defeat it.
        const QString t = trimBlanks(QString(line).remove(kExclusiveMark));
        const QRegularExpressionMatch m = timeAtEnd.match(t);
        QString entry;
        if (m.hasMatch()) {
            entry = QStringLiteral("    用户名： ") + trimBlanks(t.left(m.capturedStart(1))) + QStringLiteral("     打开时间： ")
                    + m.captured(1);
        } else {
            // A line without a recognised time is split at its first blank. "Li 9:07" gives p = 3,
            // so the name part is "Li " and the time part " 9:07"; the blank goes to both halves,
            // which keeps the name findable by me().
            const qsizetype p = t.indexOf(u' ') + 1;   // position from 1; 0 = no blank
            entry = p == 0 ? t
                           : QStringLiteral("    用户名： ") + t.left(p) + QStringLiteral("    打开时间：") + t.mid(p - 1);
        }
        if (exclusive)
            entry += kExclusiveMark + QStringLiteral("(独占)");
        // The start is tested, not the text, because the process part may be empty. It is -1 only
        // when the line has no repair mark.
        if (m.hasMatch() && m.capturedStart(2) >= 0)
            entry += QStringLiteral("    文档管理器正在修复该文档（进程 ") + m.captured(2) + QStringLiteral("）");
        // Prepending reverses the order: lines A and B give LF B LF LF A LF.
        list = LF + entry + LF + list;
    }
    return list;
}

// Works out the answer from lock contents already read and touches neither the file nor the
// screen. A lock file that exists but yields no lines still ends in a box, with an empty list.
InUseDecision decideInUse(const QString& docPath, const LockFileRead& lock, bool sharedRequest,
                          bool saving, const QString& userName)
{
    InUseDecision d;
    if (lock.state == LockFileRead::State::Missing)
        return d;
    const QStringList lines = lock.state == LockFileRead::State::Lines ? lock.lines : QStringList();
    const QString list = inUseUserList(lines);
    const QString mine = me(userName);
    const QString who = list.contains(mine) ? QStringLiteral("以上用户(包括您本人)") : QStringLiteral("以上用户");

    // A save under another name never overwrites a document that another
    // user holds exclusively, even when this user is listed as well.
    bool othersExclusive = false;
    // The blank put in front lets the name match at the very start of the line: "Li 2024-3-5
    // 9:07:00" becomes " Li 2024-3-5 9:07:00", which starts with " Li ".
    for (const QString& line : lines)
        othersExclusive = othersExclusive
                          || (line.contains(kExclusiveMark) && !(u' ' + trimBlanks(line)).startsWith(mine));
    // Exactly one entry of this user is taken as the opening being saved, so the save passes even
    // when others are listed as shared. No entry, or two of them, leads to a box.
    if (saving && !othersExclusive && list.count(mine) == 1)
        return d;

    const QString note = list + LF + QStringLiteral("【如果") + who
                         + QStringLiteral("打开该文档后未正常关闭，那么再打开该文档会有此提示。") + LF
                         + QStringLiteral("若因停电或死机等故障造成内容未保存，")
                         + QStringLiteral("可用菜单“文件”-“断档恢复”还原未保存内容，或用文档管理器还原历史；") + LF
                         + QStringLiteral("若不需还原，请") + who
                         + QStringLiteral("使用“全部关闭”即可消除本提示。】");
    const QString head = QStringLiteral("《") + docPath + QStringLiteral("》");
    const QString advice = QStringLiteral("建议通知下列用户，也许下列用户正在使用该文档：");

    InUseBox box;
    const bool exclusiveListed = std::any_of(lines.begin(), lines.end(),
                                             [](const QString& line) { return line.contains(kExclusiveMark); });
    // Tested first, so an exclusive entry outranks the shared branches. The box keeps its default
    // resultOnOk of 2, and so refuses whatever the user answers.
    if (exclusiveListed) {
        box.text = head + LF + QStringLiteral("以上文档已被其他用户以  “独占”  方式打开，您无法进入。") + LF + LF + note;
        box.caption1 = QStringLiteral("知道了");
    } else if (sharedRequest && saving) {
        box.text = head + LF + QStringLiteral("以上文档已被其他用户打开，保存会覆盖已有数据！可另存为其它名。") + LF + LF
                   + advice + note;
        box.style = 49;
        box.caption1 = QStringLiteral("继续");
        box.resultOnOk = 1;
    } else if (sharedRequest) {
        box.text = head + LF + QStringLiteral("以上文档已被其他用户打开，您只能以只读方式打开！可另存为其它名。") + LF + LF
                   + advice + note;
        box.style = 49;
        box.caption1 = QStringLiteral("只读方式");
        box.resultOnOk = 1;
    } else {
        box.text = head + LF + QStringLiteral("这个文档下列用户正在使用，您无法以独占方式打开。") + LF + note;
        box.caption1 = QStringLiteral("知道了");
    }
    // Not read by the callers here while a box is set; the user's answer then gives the result.
    d.result = 2;
    d.box = box;
    return d;
}

namespace {

bool clearKilledRepairs(const QString& docPath)
{
    // True only when at least one mark was cleared, which tells lockForOpening that another
    // attempt to register is worthwhile.
    return common::clearKilledRepairs(docPath, winui::programFolder()).cleared > 0;
}

int showInUseBox(QWidget* owner, const InUseBox& box)
{
    const QString answer = common::myMsgBox(owner, box.text, QStringLiteral("文档运行测试"), box.style, box.caption1);
    // The answer is text, and anything but "1" counts as a refusal.
    return answer == u"1" ? box.resultOnOk : 2;
}

} // namespace

// Registers nothing, so a result of 0 can be outdated by the time the caller acts on it. The
// opening uses it as an early check and settles the matter later through lockForOpening.
int inUseTest(QWidget* owner, const QString& docPath, bool sharedRequest, bool saving,
              const QString& userName)
{
    // Whether a killed repair's mark went matters only to an opening's retry; the lock file is read anew below.
    (void)clearKilledRepairs(docPath);
    const InUseDecision d = decideInUse(docPath, readLockFile(lockFilePath(docPath)), sharedRequest, saving,
                                        userName);
    return d.box ? showInUseBox(owner, *d.box) : d.result;
}

// ---- registration -------------------------------------------------------

OpeningLock lockForOpening(QWidget* owner, const QString& docPath, bool shared, const QString& userName,
                           const QString& openTime)
{
    const QString lockPath = lockFilePath(docPath);
    OpeningLock result;
    // A lock file that goes away between the attempt and the test (its last
    // user closed meanwhile) sends the opening back to register.
    for (int attempt = 0; attempt < 5; ++attempt) {
        Registration reg = registerOpening(lockPath, inUseLine(userName, openTime, !shared));
        if (reg.outcome == Registration::Outcome::Registered) {
            result.result = 0;
            result.held = std::move(reg.held);
            return result;
        }
        if (reg.outcome == Registration::Outcome::Failed) {
            result.result = 0;
            result.error = reg.error;
            return result;
        }
        // The retry uses up one of the five attempts, so repair marks that keep reappearing cannot
        // hold the loop forever.
        if (clearKilledRepairs(docPath))
            continue;
        // With saving false, the decision lacks a box only when the lock file is missing. The loop
        // then goes round and tries to register again.
        const InUseDecision d = decideInUse(docPath, readLockFile(lockPath), shared, false, userName);
        if (d.box) {
            result.result = showInUseBox(owner, *d.box);
            return result;
        }
    }
    // Still coming and going: treat it as in use by nobody known.
    LockFileRead unknown;
    unknown.state = LockFileRead::State::Unknown;
    // Unknown is not Missing and saving is false, so decideInUse sets a box here and the
    // dereference has one to read.
    result.result = showInUseBox(owner, *decideInUse(docPath, unknown, shared, false, userName).box);
    return result;
}

Registration appendToLockFile(const QString& lockPath, const QString& line)
{
    Registration r;
    const sharedfile::EditResult e = sharedfile::edit(lockPath, [&](const sharedfile::Content& c) {
        QByteArray bytes = c.bytes;
        // Closes an unfinished last line first; without this the new entry would run on into it
        // and both would read as one user.
        if (!bytes.isEmpty() && !bytes.endsWith("\r\n"))
            bytes += "\r\n";
        return sharedfile::Change::write(bytes + sharedfile::encodeLines({line}));
    }, sharedfile::kLockWaitMs, sharedfile::Flush::Later);
    if (!e.ok) {
        r.error = e.error;
        return r;
    }
    r.outcome = Registration::Outcome::Registered;
    r.held.open(lockPath);
    return r;
}

// ---- rewriting ------------------------------------------------------------

void updateLockFile(QWidget* owner, const QString& lockPath, bool allEntries, bool rename, DocSlot& slot,
                    const QString& userName, const QString& previousUserName)
{
    if (!fileExists(lockPath))
        return;
    slot.lockFile.close();
    const LockRewrite r = rewriteLockFile(lockPath, allEntries, rename, slot.openTime, userName, previousUserName);
    // Tested apart from ok, so a failed rewrite that reports remaining lines also gets the handle
    // back, before the message box is shown.
    if (r.linesLeft)
        slot.lockFile.open(lockPath);
    if (!r.ok)
        common::myMsgBox(owner, lockPath + LF + r.error, QStringLiteral("文档运行信息处理"), 16,
                         QStringLiteral("知道了"));
}

// ---- saver file -----------------------------------------------------------

bool writeSaverFile(const QString& docPath, const QString& userName)
{
    return sharedfile::replace(saverFilePath(docPath), sharedfile::encodeLines({userName}), nullptr,
                               sharedfile::Flush::Later);
}

QString readSaverName(const QString& docPath)
{
    const sharedfile::Content c = sharedfile::read(saverFilePath(docPath));
    // The read is not checked for failure: empty bytes decode to no lines, and the name comes back
    // empty.
    const QStringList lines = sharedfile::decodeLines(c.bytes);
    if (lines.isEmpty())
        return {};
    const QString& first = lines.first();
    const qsizetype comma = first.indexOf(u',');
    // "Li,x" has its comma at index 2 and gives "Li"; a line without a comma is the name as a
    // whole.
    return comma < 0 ? first : first.left(comma);
}

void deleteSaverFile(const QString& docPath) { QFile::remove(saverFilePath(docPath)); }

} // namespace documents
