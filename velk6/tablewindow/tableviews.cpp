// The table views of a document window: opening a view of a table, its
// requery, the caption and status of the sort and filter, the batch line.
#include "velk6/tablewindow/tableviews.h"
#include "velk6/tablewindow/busygate.h"

#include "velk6/tablewindow/form12.h"
#include "velk6/tablewindow/tablewindowhost.h"

#include "common/msgbox.h"
#include "platform/db/connectionimpl.h"
#include "platform/text/clock.h"
#include "platform/text/vbformat.h"
#include "platform/winui/widgets/balloontip.h"
#include "velk6/program/docslot.h"
#include "velk6/program/recordkeys.h"
#include "velk6/documents/documentshost.h"
#include "velk6/documents/recorddocuments.h"
#include "velk6/tablewindow/gridlayout.h"
#include "velk6/tablewindow/querytext.h"
#include "velk6/tablewindow/recordgrid.h"
#include "velk6/tablewindow/viewtexts.h"

#include <QAction>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTimer>

namespace tablewindow {

namespace {
const QStringList kTableNames {QStringLiteral("汇总"), QStringLiteral("罐明细"), QStringLiteral("管线明细"),
                               QStringLiteral("流量计明细"), QStringLiteral("车船明细")};
constexpr int flagFitGridToFont = 21;
constexpr int flagCellsEditable = 25;
constexpr size_t kScheme1Decimals = 42;
} // namespace

TableView::TableView(Form12& window, TableWindowHost& host) : m_window(window), m_host(host)
{
    m_gate = std::make_unique<BusyGate>(&window, [this] {
        return m_window.slotNumber() > 0 ? m_window.docSlot().tableName : QStringLiteral("记录表");
    });
    m_gate->attach(m_conn);
    RecordModel* model = window.DataGrid1->model();
    model->setBusyGate(m_gate.get());
    // The file's change counter (read without a lock, so also while another
    // program holds the file) and this connection's own changes.
    model->setFileVersion([this]() -> QList<qint64> {
        const auto stamp = m_conn.isOpen() ? m_conn.impl()->contentStamp() : std::nullopt;
        if (!stamp)
            return {};
        return {qint64(stamp->fileCounter), stamp->ownChanges, qint64(stamp->rollbacks)};
    });
}

TableView::~TableView()
{
    m_window.DataGrid1->model()->setBusyGate(nullptr);
    m_window.DataGrid1->model()->setFileVersion({});
}

void TableView::tellFailure(int number, const QString& description, const QString& title)
{
    if (!m_gate->tell(title, number, description))
        common::errorNumberBox(&m_window, number, description, title);
}

bool TableView::tellBusy(const db::Error& e, const QString& title) { return m_gate->tell(title, e.number, e.description); }

db::Recordset* TableView::recordset()
{
    if (!rs())
        return nullptr;
    syncRecordToGrid();
    return m_rs.get();
}

void TableView::bind(const QString& workPath)
{
    m_conn.close();
    // A copy that cannot be opened fails the view's first query, whose caller reports it.
    (void)m_conn.open(workPath);
    // The grid's rows are read from the file mapped: a row after a remark of
    // 100 KB walks the pages the remark takes, and each would otherwise be
    // copied into a buffer of its own.
    m_conn.mapForScanning();
}

void TableView::close()
{
    // The grid lets go of the record set before it goes.
    m_window.DataGrid1->setRecordset(nullptr);
    m_rs.reset();
    m_conn.close();
}

void TableView::requeryRows()
{
    if (m_rs)
        // A requery that fails keeps the rows the set had, and the grid shows those.
        (void)m_rs->requery();
    m_window.DataGrid1->setRecordset(m_rs.get());
}

bool TableView::syncRecordToGrid()
{
    if (!m_rs || !m_rs->isOpen())
        return true;
    RecordGrid* DataGrid1 = m_window.DataGrid1;
    const qint64 bm = DataGrid1->bookmark();
    if (bm <= 0 || qint64(m_rs->bookmark()) == bm)
        return true;
    db::Status st = m_rs->setBookmark(double(bm));
    // An edit of a record another program deleted can never be written (its
    // failure was told when it was tried): it stays behind, and the grid
    // moves on.
    if (!st && m_rs->editMode() == db::EditMode::InProgress)
        if (const auto gone = m_rs->isGoneAt(m_rs->bookmark()); gone && *gone && m_rs->cancelUpdate())
            st = m_rs->setBookmark(double(bm));
    // A row the set no longer has leaves the pointer where it stood; the grid rereads the set's rows.
    if (st || st.number() == db::err::ArgumentWrongType)
        return true;
    // The set could not leave its record (the edit pending there could not
    // be written, the row could not be reached): the grid goes back to that
    // record, so that the grid, the status bar and the entry bar name the
    // record the next edit goes to, and the user is told.
    if (const qint64 at = qint64(m_rs->bookmark()); at > 0) {
        DataGrid1->setBookmark(at);
        // The cell a click selected on its way loses the mark once the
        // click is through; the record's own cell holds it.
        QTimer::singleShot(0, DataGrid1, [DataGrid1] {
            const QModelIndex current = DataGrid1->selectionModel()->currentIndex();
            if (current.isValid())
                DataGrid1->selectionModel()->select(current, QItemSelectionModel::ClearAndSelect);
        });
    }
    tellFailure(st.number(), st.error().description, m_window.docSlot().tableName);
    return false;
}

bool TableView::moveTo(qint64 bm)
{
    if (!m_rs || !m_window.DataGrid1->setBookmark(bm))
        return false;
    return bool(m_rs->setBookmark(double(bm)));
}

qint64 TableView::findRow(const QString& column, const QString& op, const QString& value, bool last)
{
    if (!m_rs || !m_rs->isOpen() || m_rs->recordCount() == 0)
        return 0;
    // The value is bound into the look-up, never read as SQL.
    const QString criterion = column + u' ' + op + u' ' + quoted(value);
    db::Status st = last ? m_rs->moveLast() : m_rs->moveFirst();
    if (st)
        st = last ? m_rs->find(criterion, 0, db::SearchDirection::Backward) : m_rs->find(criterion);
    if (!st) {
        // The look-up failed (the copy locked, the keys unreadable): told,
        // and the set goes back to the grid's record; it is no "not found".
        tellFailure(st.number(), st.error().description, m_window.docSlot().tableName);
        syncRecordToGrid();
        return -1;
    }
    if (last ? m_rs->bof() : m_rs->eof()) {
        syncRecordToGrid();
        return 0;
    }
    const qint64 bm = qint64(m_rs->bookmark());
    m_window.DataGrid1->setBookmark(bm);
    return bm;
}

bool TableView::openQuery(const QString& sql)
{
    // The new rows take the place of the old ones only when the query ran;
    // a refused or failing query leaves the grid as it was.
    auto rs = std::make_unique<db::Recordset>();
    // The grid shows a few rows at the start or the end of the view: a
    // large view is counted, and its keys are read as far as they are used.
    rs->setKeysOnDemand(true);
    const db::Status st = rs->open(m_conn, sql, {}, db::CursorType::Keyset, db::LockType::Optimistic);
    if (!st) {
        m_lastError = st.error().number;
        m_lastErrorText = st.error().description;
        return false;
    }
    m_lastError = 0;
    m_lastErrorText.clear();
    m_rs = std::move(rs);
    m_window.DataGrid1->setRecordset(m_rs.get());
    return true;
}

bool TableView::openTableView(int table, bool takeMainBatch, double bookmark, QString tableText,
                           const QString& filterText)
{
    RecordGrid* DataGrid1 = m_window.DataGrid1;
    documents::DocSlot& s = m_window.docSlot();
    documents::DocumentsHost& host = m_window.records().host();
    const int kind = qAbs(table);
    // 1-2
    if (tableText.isEmpty())
        tableText = kTableNames.value(kind);
    if (m_window.records().guardPendingEdit(QStringLiteral("切换") + tableText) != 0)
        return false;
    // 3
    m_host.closeBalloonTips();
    // What the change writes of the slot, put back when the file is busy.
    struct Before {
        int currentTable;
        QString tableName, batchFilter, sortClause, userFilter, mainBatch, mainProduct;
        int editOrigin;
    };
    const Before before {s.currentTable, s.tableName,  s.batchFilter, s.sortClause,
                         s.userFilter,   s.mainBatch,  s.mainProduct, m_host.focus().editOrigin};
    // 4
    syncRecordToGrid();
    const bool onRecord = m_rs && m_rs->isOpen() && !m_rs->eof() && !m_rs->bof();
    if (takeMainBatch && onRecord) {
        s.mainBatch = m_rs->text(0).left(15);
        if (s.currentTable == 0)
            s.mainProduct = m_rs->text(QStringLiteral("品名"));
    }
    // 5: the batch filter
    QStringList reselect;
    QList<qint64> selected = DataGrid1->selBookmarks();
    std::sort(selected.begin(), selected.end());
    auto batchKeys = [&] {
        QStringList keys;
        for (qint64 bm : selected) {
            const QString key = DataGrid1->cellText(bm, 0).left(15);
            if (!keys.contains(key))
                keys << key;
        }
        return keys;
    };
    int newTable = 0;
    if (table == 0) {
        s.batchFilter = QStringLiteral(" 1 = 1 ");
        if (!selected.isEmpty())
            reselect = batchKeys();
    } else if (table < 0) {
        s.batchFilter = QStringLiteral(" 1=1 ");
        newTable = -kind;
    } else if (!filterText.isEmpty()) {
        s.batchFilter = filterText;
        newTable = kind;
    } else if (!selected.isEmpty()) {
        m_window.setPanel(4, QStringLiteral("正在生成查询命令..."));
        const QString list = batchListFilter(batchKeys());
        m_window.setPanel(4, QString::number(selected.size()) + QStringLiteral("个批次明细查询命令超过") + QString::number(list.size())
                        + QStringLiteral("字符！"));
        if (list.size() > 60000) {
            const QString answer = common::myMsgBox(&m_window, longBatchListQuestion(int(selected.size()), int(list.size()), tableText),
                                                    QStringLiteral("查看明细"),
                                                    common::OkCancel | common::Exclamation | common::DefaultButton2,
                                                    QStringLiteral("定要查看"));
            if (answer != QStringLiteral("1"))
                return false;
        }
        s.batchFilter = list;
        newTable = kind;
    } else {
        s.batchFilter = mainBatchFilter(s.mainBatch);
        newTable = kind;
    }
    s.currentTable = newTable;
    // 6-8
    s.tableName = tableText;
    QString& state = m_host.options().text(velk6::textTableFilterState);
    s.sortClause = storedSort(state, kind);
    QStringList messages;
    s.userFilter = combineStoredConditions(state, kind, &messages);
    if (!messages.isEmpty())
        common::myMsgBox(&m_window, messages.join(QChar(10)), QStringLiteral("筛选条件"), common::Exclamation);
    // 9
    m_host.focus().editOrigin = 1;
    m_window.command(QStringLiteral("exitRowColChange"));
    // 10
    QueryParts parts {s.currentTable, s.tableName, s.batchFilter, s.userFilter, m_host.options().voidFilter, s.sortClause};
    const auto sql = viewQuery(parts);
    if (!sql) {
        m_lastError = 3001;
        m_lastErrorText = QStringLiteral("筛选条件无效：") + s.userFilter.mid(4).trimmed();
        common::myMsgBox(&m_window, m_lastErrorText, QStringLiteral("打开明细表"), common::Exclamation);
    } else if (!openQuery(*sql)) {
        if (m_gate->tell(QStringLiteral("打开明细表"), m_lastError, m_lastErrorText)) {
            // Another program holds the file: the window stays on the view
            // it showed, as the slot describes it, and the busy file is told.
            s.currentTable = before.currentTable;
            s.tableName = before.tableName;
            s.batchFilter = before.batchFilter;
            s.sortClause = before.sortClause;
            s.userFilter = before.userFilter;
            s.mainBatch = before.mainBatch;
            s.mainProduct = before.mainProduct;
            m_host.focus().editOrigin = before.editOrigin;
            m_window.command(QString());
            return false;
        }
        common::myMsgBox(&m_window, m_lastErrorText, QStringLiteral("打开明细表"), common::Exclamation);
    }
    // 11-12
    if (m_rs && m_rs->isOpen() && m_lastError == 0) {
        const QString warning = recordCountWarning(m_rs->recordCount(), tableText);
        if (!warning.isEmpty())
            common::myMsgBox(&m_window, warning, QStringLiteral("打开明细表"), common::Exclamation);
        if (m_rs->recordCount() == 0) {
            addEmptyRecord();
            if (!s.userFilter.isEmpty())
                common::myMsgBox(&m_window, QStringLiteral("没找到符合筛选条件的记录，自动添加了一条空记录。"),
                                 QStringLiteral("打开明细表"), common::Exclamation);
        }
        // 13
        if (s.currentTable == 0) {
            if (findRow(QStringLiteral("汇总号"), QStringLiteral("="), s.mainBatch) == 0 && !s.mainBatch.trimmed().isEmpty())
                common::myMsgBox(&m_window,
                                 QStringLiteral("没找到所属汇总记录(") + s.mainBatch + QStringLiteral(")") + QChar(10)
                                     + QChar(10)
                                     + QStringLiteral("如果您没使用筛选条件，就说明有些明细记录没有汇总，那样的话，")
                                     + QStringLiteral("建议用文档管理器修复该记录文档，删除多余的明细记录或将其标记为“作废”。"),
                                 QStringLiteral("打开汇总表"), common::Exclamation, QStringLiteral("知道了"));
            if (!reselect.isEmpty()) {
                for (const QString& key : reselect)
                    if (findRow(QStringLiteral("汇总号"), QStringLiteral("="), key) > 0)
                        DataGrid1->addSelBookmark(DataGrid1->bookmark());
                m_window.command(QStringLiteral("addSel="));
            }
        } else if (bookmark != 0) {
            moveTo(qint64(bookmark));
        } else {
            const QString prefix = s.focusKey.isEmpty() ? s.mainBatch : s.focusKey;
            if (findRow(QStringLiteral("明细号"), QStringLiteral("like"), prefix + u'%') == 0) {
                addEmptyRecord();
                if (!s.userFilter.isEmpty())
                    common::myMsgBox(&m_window, QStringLiteral("没找到符合筛选条件的记录，自动添加了一条空记录。"),
                                     QStringLiteral("打开明细表"), common::Exclamation);
                if (findRow(QStringLiteral("明细号"), QStringLiteral("like"), prefix + u'%') == 0)
                    moveTo(DataGrid1->recordCount());
            }
        }
    }
    // 14: the stored layout, in the table's fonts; the columns then take the
    // width of their captions and of the rows shown, and those with a stored
    // width get it back.
    GridLayout& layout = m_window.gridLayout();
    layout.formatGrid(s.currentTable);
    layout.applyGridLayout(s.currentTable, 0);
    DataGrid1->fitColumnsToContents();
    layout.applyGridLayout(s.currentTable, 1);
    DataGrid1->setCaption(tableText);
    QFont head = DataGrid1->headFont();
    head.setItalic(false);
    DataGrid1->setHeadFont(head);
    if (!m_host.options().optionFlags[flagFitGridToFont])
        m_window.command(QStringLiteral("行高"));
    m_host.services().entryBar->tableShown(m_window.slotNumber());
    // 15-16
    if (m_host.focus().funcEditItem > 0) {
        m_host.services().entryBar->focusCell(m_host.focus().funcEditItem);
        return true;
    }
    // 17
    host.refreshCommands();
    m_window.command(QString());
    m_host.state().schemeChanged = false;
    s.rangeFrameState = 0;
    s.rangeLastCol = -1;
    m_window.setPanel(1, QString());
    s.statusText = QStringLiteral("切换记录表");
    m_window.setPanel(4, s.statusText);
    if (tableText == QStringLiteral("汇总") && s.unsummarisedBatches.contains(s.mainBatch))
        common::myMsgBox(&m_window, QStringLiteral("提醒：计算后未汇总，可能汇总结果与明细不符……"), QStringLiteral("打开汇总表"),
                         common::Information);
    m_host.focus().currentColumn = 2;
    // The view lands on column 2 keeping the rows it selected again.
    m_window.setRowColPaused(true);
    DataGrid1->setCol(2);
    m_window.setRowColPaused(false);
    if (GridView* v = DataGrid1->split(DataGrid1->currentSplit()))
        v->setFocus();
    DataGrid1->setAllowUpdate(m_host.options().optionFlags[flagCellsEditable]);
    // Each split shows the left column its layout keeps, the first column
    // without one (making column 2 current must not scroll it away).
    const QList<SplitLayout> stored = parseLayout(m_host.options().optionTexts[size_t(22 + kind)]);
    for (int i = 0; i < DataGrid1->splitCount(); ++i)
        DataGrid1->setLeftCol(i, stored.value(i).leftCol.value_or(0));
    sortCaption();
    if (takeMainBatch)
        showBatchSummary();
    return true;
}

void TableView::addEmptyRecord()
{
    documents::DocSlot& s = m_window.docSlot();
    if (!m_rs || !m_rs->isOpen())
        return;
    const bool summary = s.currentTable == 0;
    QString key = s.mainBatch;
    if (!summary) {
        // Keyed as every detail record is: the batch's first free key of the
        // whole table, -0000 or the administrator's letter and aaa on.
        const auto made = velk6::newDetailKey(m_conn, s.tableName, s.mainBatch, s.adminLetter.isNull() ? QChar(u' ') : s.adminLetter);
        if (!made || !*made) {
            common::myMsgBox(&m_window,
                             made ? QStringLiteral("记录过多，无法新增。") + u'\n' + QStringLiteral("可以先删除不需要的记录后再试。")
                                  : QStringLiteral("错误：") + made.description(),
                             QStringLiteral("打开明细表"), common::Critical);
            return;
        }
        key = **made;
    }
    if (!m_rs->addNew())
        return;
    // A value the record cannot take (a column the table lacks, such as
    // 首／末 or 车船号) is passed over and the empty record carries on.
    const auto fill = [this](const auto& field, const QString& value) { (void)m_rs->setValue(field, value); };
    for (int c = 0; c < m_rs->fieldCount(); ++c)
        fill(c, QStringLiteral(""));
    // An empty text, never Null, as the record tables hold them.
    const QString ship = shipNameOf(s.batchSummaryText) + QStringLiteral("");
    fill(1, ship);
    if (qAbs(s.currentTable) == 4)
        fill(QStringLiteral("车船号"), ship);
    fill(0, key);
    const QString now = text::formatDate(text::clock::now(), u"yyyy-m-d h:n:s");
    if (summary) {
        fill(QStringLiteral("开始时间"), now);
        fill(QStringLiteral("结束时间"), now);
    } else {
        fill(QStringLiteral("时间"), now);
    }
    if (s.batchSummaryText.contains(QStringLiteral("动向:存")))
        fill(QStringLiteral("首／末"), QStringLiteral("盘点"));
    QString io;
    for (int r = 0; r < velk6::inputRows; ++r)
        io += m_host.options().schemeInputs[size_t(velk6::OptionStore::element(r, 1))] ? u'1' : u'0';
    fill(QStringLiteral("IO"), io + m_host.options().optionTexts[kScheme1Decimals]);
    if (!m_rs->update())
        // The row that could not be stored is dropped; nothing else is pending to undo.
        (void)m_rs->cancelUpdate();
    m_window.DataGrid1->setRecordset(m_rs.get());
    moveTo(m_rs->recordCount());
}

int TableView::requeryTable()
{
    RecordGrid* DataGrid1 = m_window.DataGrid1;
    documents::DocSlot& s = m_window.docSlot();
    // 2-3: the grid's state
    const QString key = DataGrid1->bookmark() > 0 ? DataGrid1->cellText(0, 0) : QString();
    const int column = DataGrid1->col();
    const int split = DataGrid1->currentSplit();
    struct Saved {
        int left;
        QList<double> widths;
    };
    QList<Saved> saved;
    for (int i = 0; i < DataGrid1->splitCount(); ++i) {
        Saved sv {DataGrid1->leftCol(i), {}};
        for (int c = 0; c < DataGrid1->columnCount(); ++c)
            sv.widths << double(qint16(std::lround(DataGrid1->columnWidth(i, c))));
        saved << sv;
    }
    // 4-6
    DataGrid1->hide();
    QueryParts parts {s.currentTable, s.tableName, s.batchFilter, s.userFilter, m_host.options().voidFilter, s.sortClause};
    int result = 0;
    if (const auto sql = requeryQuery(parts); !sql) {
        m_lastError = result = 3001;
        m_lastErrorText = QStringLiteral("筛选条件无效：") + s.userFilter.mid(4).trimmed();
    } else if (!openQuery(*sql)) {
        result = m_lastError == 94 ? 0 : m_lastError;
    }
    // 7-8: back on the former record, the last that has its key
    DataGrid1->show();
    if (result == 0 && m_rs && m_rs->recordCount() > 0) {
        moveTo(1);
        if (!key.isEmpty())
            // A key no longer shown leaves the grid on the first row.
            (void)findRow(DataGrid1->model()->columnNames().value(0), QStringLiteral("="), key, true);
        syncRecordToGrid();
    }
    // 9-10
    for (int i = 0; i < saved.size() && i < DataGrid1->splitCount(); ++i) {
        for (int c = 0; c < saved[i].widths.size(); ++c)
            DataGrid1->setColumnWidth(i, c, saved[i].widths[c]);
        if (s.currentTable != 0)
            for (const char16_t* name : {u"io", u"opt"})
                if (const int c = DataGrid1->columnIndex(QString::fromUtf16(name)); c >= 0)
                    DataGrid1->setColumnHidden(i, c, true);
    }
    m_host.focus().currentColumn = column;
    DataGrid1->setCurrentSplit(split);
    if (column >= 0)
        DataGrid1->setCol(column);
    // Left columns last: making a cell current scrolls it into view.
    for (int i = 0; i < saved.size() && i < DataGrid1->splitCount(); ++i)
        DataGrid1->setLeftCol(i, saved[i].left);
    // 11-13
    m_window.setPanel(4, QString());
    m_window.setPanel(1, QString());
    s.statusText.clear();
    sortCaption();
    DataGrid1->show();
    if (GridView* v = DataGrid1->split(DataGrid1->currentSplit()))
        v->setFocus();
    return result;
}

int TableView::requeryTableOrTell(const QString& title)
{
    const int result = requeryTable();
    if (result != 0)
        tellFailure(result, m_lastErrorText, title.isEmpty() ? m_window.docSlot().tableName : title);
    return result;
}

void TableView::sortCaption()
{
    RecordGrid* DataGrid1 = m_window.DataGrid1;
    const documents::DocSlot& s = m_window.docSlot();
    m_window.setPanel(6, sortDescription(s.sortClause));
    m_window.setPanel(1, QString());
    const FilterKind kind = filterKind(s.userFilter);
    auto tick = [this](const char16_t* name, bool on) {
        if (QAction* a = m_host.action(QString::fromUtf16(name))) {
            a->setCheckable(true);
            a->setChecked(on);
        }
    };
    tick(u"qUery_筛选条件", kind == FilterKind::Automatic);
    tick(u"RK_Format_筛选条件r", kind == FilterKind::Automatic);
    tick(u"qUery_高级筛选", kind == FilterKind::Advanced);
    tick(u"RK_Format_高级筛选r", kind == FilterKind::Advanced);
    QFont head = DataGrid1->headFont();
    head.setBold(kind != FilterKind::None);
    DataGrid1->setHeadFont(head);
    DataGrid1->setCaption(filterCaption(DataGrid1->caption(), s.userFilter));
}

void TableView::showBatchSummary()
{
    documents::DocSlot& s = m_window.docSlot();
    m_window.setPanel(1, QString());
    syncRecordToGrid();
    const bool onRecord = m_rs && m_rs->isOpen() && !m_rs->eof() && !m_rs->bof();
    const QString key = onRecord ? m_rs->text(0) : QString();
    const QString label = key.contains(s.mainBatch) ? QStringLiteral(" 主线 ") : QStringLiteral(" 非主线 ");
    if (s.currentTable != 0) {
        s.statusText.clear();
        db::Recordset summary;
        const db::Status st = summary.open(m_conn, QStringLiteral("select * from 汇总 where 汇总号 = ?"), {key.left(15)},
                                           db::CursorType::Static, db::LockType::ReadOnly);
        if (st) {
            std::optional<QMap<QString, QString>> fields;
            if (!summary.eof()) {
                fields.emplace();
                for (const QString& name : summary.fieldNames())
                    fields->insert(name, summary.text(name));
            }
            s.batchSummaryText = batchSummaryLine(label, fields, true);
        }
    } else if (!onRecord) {
        s.statusText.clear();
        s.batchSummaryText.clear();
        m_window.setPanel(4, QString());
        m_window.setPanel(5, QString());
        m_window.setPanel(7, QString(s.adminLetter));
        return;
    } else {
        s.statusText.clear();
        QMap<QString, QString> fields;
        for (const QString& name : m_rs->fieldNames())
            fields.insert(name, m_rs->text(name));
        s.batchSummaryText = batchSummaryLine(label, fields, false);
    }
    m_window.setPanel(4, QString());
    m_window.setPanel(5, s.batchSummaryText);
    m_window.setPanel(7, QString(s.adminLetter));
}

void TableView::updateCurrentID()
{
    documents::DocSlot& s = m_window.docSlot();
    if (s.currentTable > 0)
        return;
    syncRecordToGrid();
    if (!m_rs || !m_rs->isOpen() || m_rs->eof() || m_rs->bof())
        return;
    const QString key15 = m_rs->text(0).left(15).leftJustified(15, u' ');
    if (key15 == s.mainBatch)
        return;
    m_window.setPanel(1, QString());
    s.statusText.clear();
    m_window.setPanel(4, QString());
    s.batchSummaryText = s.batchSummaryText.mid(1);
    m_window.setPanel(5, s.batchSummaryText);
    s.mainBatch = key15;
}

} // namespace tablewindow
