// 文档信息: what the program knows about the current window's document, its
// users and its current batch, with the column descriptions of the shown
// table behind a second button.
#include "velk6/tablewindow/tablecommands.h"

#include "common/lockfile.h"
#include "common/msgbox.h"
#include "velk6/documents/lockfiles.h"
#include "velk6/program/docslot.h"
#include "velk6/tablewindow/form12.h"
#include "velk6/tablewindow/recordgrid.h"
#include "velk6/tablewindow/tablewindowhost.h"

namespace tablewindow {

namespace {
// Index into the host's optionTexts of the single text that holds the column descriptions of the
// tables, joined by character 4.
constexpr size_t kFieldDescriptions = 9;
} // namespace

// Builds three text blocks from the window's slot, its lock file and its current key, and shows
// them in one box. Only the answer "1", the first button, goes on to the second box with the
// column descriptions. Without a current window nothing is shown.
void TableCommands::fileMsg()
{
    Form12* w = current();
    if (!w)
        return;
    const documents::DocSlot& s = m_host.docTable().slot(w->slotNumber());
    const QChar lf(10);
    const QString gap = QStringLiteral("　");
    const QString separator = QString(30, QChar(0x2014));

    QString block1 = QStringLiteral("路径名称：　　") + s.fullPath + gap + lf + lf;
    block1 += QStringLiteral("文档格式：　　velk") + QString::number(s.formatVersion) + lf + lf;
    block1 += QStringLiteral("保存时间：　　") + s.fileTimeAtOpen + lf + lf;
    block1 += QStringLiteral("打开时间：　　") + s.openTime + lf + lf;
    block1 += QStringLiteral("默认打印任务：") + s.printTask + lf + lf;
    block1 += QStringLiteral("文档管理员：　") + QString(s.adminLetter) + lf;
    // Format 4 and below get the advice to copy the records into a new document; format 5 does
    // not.
    if (s.formatVersion <= 4)
        block1 += lf + QStringLiteral("该文档系早期格式，建议将该文档内容批复制到新文档中。") + lf
                  + QStringLiteral("具体步骤为：") + lf + QStringLiteral("   1.全选该文档汇总表中的所有记录；") + lf
                  + QStringLiteral("   2.点击主菜单： [编辑] - [批复制] ；") + lf
                  + QStringLiteral("   3.新建一个文档或打开一个格式为velk5的文档(查看格式可用“查询”菜单)；") + lf
                  + QStringLiteral("   4.在新文档中，点击主菜单： [编辑] - [批粘贴] 。") + lf + lf;

    // The users: the lock file is read on a descriptor of its own; the one
    // the slot holds stays as it is, and a missing file stays missing.
    QString block2 = QStringLiteral("以下用户正在使用本文档（包括 用户名 和 打开的时间）：") + lf + lf;
    // With no lock path the block keeps its heading and lists no users.
    if (!s.lockPath.isEmpty()) {
        const common::LockFileRead lock = common::readLockFile(s.lockPath);
        for (const QString& line : lock.lines)
            block2 += line + lf;
    }

    QString block3;
    const QString key = w->currentKey().value_or(QString());
    // This is a substring test: with main batch "A12" a current key "A12-3" passes. No current
    // record gives an empty key, which fails unless the main batch is empty too, since every
    // string contains the empty one.
    if (!key.contains(s.mainBatch)) {
        block3 = QStringLiteral("非主线") + lf;
    } else {
        block3 = QStringLiteral("当前记录批次：　") + s.mainBatch + lf + lf;
        block3 += QStringLiteral("当前计算品种：　按") + s.recordProduct + QStringLiteral("计算") + lf + lf;
        // A batch found in unsummarisedBatches, as a whole entry, reads 未; otherwise it reads 已.
        block3 += QStringLiteral("当前汇总情况：　") + (s.unsummarisedBatches.contains(s.mainBatch) ? QStringLiteral("未") : QStringLiteral("已"))
                  + QStringLiteral("进行汇总计算") + lf + lf;
        block3 += QStringLiteral("文档内容修改：　") + (s.modified ? QStringLiteral("未") : QStringLiteral("已")) + QStringLiteral("保存到磁盘") + lf + lf;
    }

    QString text;
    for (const QString& block : {block1, block2, block3})
        text += block + lf + separator + lf + lf;
    QWidget* owner = m_host.mainWindow() ? m_host.mainWindow() : w;
    const QString answer = common::myMsgBox(owner, text, QStringLiteral("文档信息"), common::OkCancel | common::Information,
                                            QStringLiteral("字段说明"), QStringLiteral("关闭"));
    // The current window may have changed while the box stood open, so w is only compared as a
    // pointer here and not used until it is known to be current still.
    if (answer != QStringLiteral("1") || w != current())
        return;

    // 字段说明
    const QStringList descriptions = m_host.options().optionTexts[kFieldDescriptions].split(QChar(4));
    // The slot is looked up again after the box, so that the table number and the column names
    // below both describe what the window shows now.
    const int table = m_host.docTable().slot(w->slotNumber()).currentTable;
    const QStringList columns = w->DataGrid1->model()->columnNames();
    QString list;
    if (table >= 0)
        for (int c = 0; c < columns.size(); ++c) {
            // The descriptions form one flat list with 50 places per table: table 2, column 3 is
            // entry 103. value() gives an empty string past the end of the list, and columns
            // without a description are left out.
            const QString entry = descriptions.value(table * 50 + c);
            if (!entry.isEmpty())
                list += lf + QStringLiteral("【") + columns[c] + QStringLiteral("】：") + entry;
        }
    common::myMsgBox(owner, list, QStringLiteral("文档信息"), common::Information);
}

} // namespace tablewindow
