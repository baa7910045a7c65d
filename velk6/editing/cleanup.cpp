// 清查: Null values, line breaks and placeholder blanks found in the
// selected records, or Null values and line breaks cleared.
#include "velk6/editing/bulkediting.h"

#include "common/msgbox.h"
#include "platform/db/recordset.h"
#include "velk6/program/docslot.h"
#include "velk6/tablewindow/form12.h"
#include "velk6/tablewindow/tableviews.h"
#include "velk6/tablewindow/recordgrid.h"

namespace editing {

namespace {

const QString kNullExplanation = QStringLiteral(
    "Null值是记录字段的特殊值，有“无效”的意思。\n如果记录中出现Null值，可能会影响录入栏刷新、报表输出、计算等。\n"
    "建议无特殊需要时，不要直接在文档记录中键入数据，特别是清空单元格。\n使用录入栏、编辑栏输入不会产生Null值。\n"
    "(含有Null值的录入项目带删除线)");
const QString kBreakExplanation = QStringLiteral(
    "回车符、换行符是一行文本的结尾，它会强行分断单元格内容，可能会影响到复制内容。\n"
    "（复制含有回车符、换行符的记录并粘贴到Excel，可看到效果。）\n如果在非数值型单元格中出现回车符、换行符，会影响计算结果。\n"
    "直接粘贴Excel单元格可能会产生回车符、换行符。\n(含有回车符、换行符的录入项目带删除线)");
const QString kBlankExplanation =
    QStringLiteral("所谓占位空格是指：一个字段中除空格外无其它字符。\n占位空格有时会影响到报表打印等。");

bool hasBreak(const QString& s) { return s.contains(u'\r') || s.contains(u'\n'); }
// An empty string is not a placeholder: all_of would return true for it, so it is ruled out first.
// Only the ordinary space counts; a value holding a tab or a full-width space is not reported.
bool onlyBlanks(const QString& s)
{
    return !s.isEmpty() && std::all_of(s.begin(), s.end(), [](QChar c) { return c == u' '; });
}

} // namespace

// The index chooses both the fault looked for and what is done about it: 0, 3 and 8 only report
// Null, line breaks and blanks, while 1, 4 and 6 clear Null, line breaks or both. Any other index
// returns before the record set is touched.
void BulkEditing::cleanUp(int index)
{
    tablewindow::Form12* w = window();
    if (!w)
        return;
    db::Recordset* rs = w->recordset();
    if (!rs)
        return;
    documents::DocSlot& s = m_host.docTable().current();
    QString noun, explanation;
    switch (index) {
    case 0: case 1: noun = QStringLiteral("Null值"); explanation = kNullExplanation; break;
    case 3: case 4: noun = QStringLiteral("回车符或换行符"); explanation = kBreakExplanation; break;
    case 6:
        noun = QStringLiteral("Null值或回车符或换行符");
        explanation = kNullExplanation + QStringLiteral("\n\n") + kBreakExplanation;
        break;
    case 8: noun = QStringLiteral("占位空格"); explanation = kBlankExplanation; break;
    default: return;
    }
    // Must agree with the cases above: it decides whether the set enters batch mode and which of
    // the two endings runs.
    const bool clearing = index == 1 || index == 4 || index == 6;
    QString report = explanation + QStringLiteral("\n在以下记录字段中发现了") + noun + QStringLiteral("：\n");
    QStringList findings, rows;
    int found = 0, cleared = 0;
    if (clearing)
        // Entering batch mode writes nothing, so it cannot fail.
        (void)rs->setLockType(db::LockType::BatchOptimistic);
    const QStringList names = rs->fieldNames();
    // Read before the loop, because setBookmark moves the set and a selection entry of 0 means the
    // record that was current at the start.
    const double current = rs->bookmark();
    for (double entry : selection()) {
        const double bm = entry == 0 ? current : entry;
        if (bm < 1 || !rs->setBookmark(bm))
            continue;
        // Reset for each record, so that found counts records while findings lists fields. Record
        // 7 with Null in two fields adds two findings, but one "7" to rows and 1 to found.
        bool counted = false;
        auto finding = [&](int c) {
            findings << QString::number(qint64(bm)) + QStringLiteral("行【") + names[c] + QStringLiteral("】  ");
            if (!counted) {
                rows << QString::number(qint64(bm));
                ++found;
                counted = true;
            }
        };
        for (int c = 0; c < names.size(); ++c) {
            const QVariant v = rs->value(c);
            // A time column holds a date or nothing: its Null is the empty value.
            const bool time = names[c].contains(QStringLiteral("时间"));
            bool wasNull = false;
            if ((index == 0 || index == 1 || index == 6) && v.isNull()) {
                wasNull = true;
                // A search only notes the field. Clearing writes an empty string over the Null,
                // and a field that does not take it is left out of the count while the run goes
                // on.
                if (index == 0)
                    finding(c);
                else if (!time && rs->setValue(c, QString()))
                    ++cleared;
            }
            if ((index == 3 || index == 4 || (index == 6 && !wasNull)) && !v.isNull()) {
                QString t = v.toString();
                if (hasBreak(t)) {
                    if (index == 3) {
                        finding(c);
                    } else {
                        // Both characters are removed and nothing takes their place: "A\r\nB"
                        // becomes "AB" and adds 1 to cleared, which counts fields and not
                        // characters.
                        t.remove(u'\r');
                        t.remove(u'\n');
                        if (rs->setValue(c, t))
                            ++cleared;
                    }
                }
            }
            if (index == 8 && !v.isNull() && onlyBlanks(v.toString()))
                finding(c);
        }
    }

    if (!clearing) {
        if (found == 0) {
            common::myMsgBox(w, QStringLiteral("在选定记录中没发现") + noun + QStringLiteral("\n\n") + explanation,
                             QStringLiteral("检查") + noun, 64);
        } else {
            // The bookmarks found go to the window as one command text; records 3 and 7 give
            // "addSel3,7".
            w->command(QStringLiteral("addSel") + rows.join(u','));
            common::myMsgBox(w,
                             QStringLiteral("在") + QString::number(found) + QStringLiteral("个选定记录中发现") + noun
                                 + QStringLiteral("\n\n") + report + findings.join(QString()),
                             QStringLiteral("检查") + noun, 48);
        }
        return;
    }
    const QString title = QStringLiteral("清除") + noun;
    if (cleared == 0) {
        // The values set in the loop are still pending here, and this one call writes them all.
        common::myMsgBox(w, QStringLiteral("在选定记录中没发现") + noun + QStringLiteral("\n\n") + explanation, title, 64);
    } else if (auto st = rs->updateBatch(); !st) {
        // Nothing reached the document: say so instead of a count.
        // Fails only on a closed set, which holds nothing pending.
        (void)rs->cancelBatch();
        // tellBusy returns true when it has told the user itself, so the general message appears
        // only for other errors.
        if (!w->tableView().tellBusy(st.error(), title))
            common::myMsgBox(w, QStringLiteral("未能清除") + noun + QStringLiteral("：\n") + st.error().description, title, 16);
    } else {
        // Set only after the batch was written; a failed or empty run leaves the flag as it was.
        s.modified = true;
        common::myMsgBox(w,
                         QStringLiteral("清除了") + QString::number(cleared) + QStringLiteral("个") + noun
                             + QStringLiteral("\n\n") + explanation,
                         title, 64);
    }
    // Each clearing run comes through here, whether it wrote, failed or found nothing, to take the
    // set out of batch mode again.
    if (!rs->setLockType(db::LockType::Optimistic)) {
        // Fails only on a closed set, which holds nothing pending.
        (void)rs->cancelBatch();
        // Nothing is pending after the cancel, so leaving batch mode writes nothing.
        (void)rs->setLockType(db::LockType::Optimistic);
    }
    // The values changed in the record set and not through the grid, so its model has to drop the
    // rows it holds.
    w->DataGrid1->model()->forgetRows();
}

} // namespace editing
