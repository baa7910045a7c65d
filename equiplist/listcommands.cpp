/*
 * Keeps the editable lists of names, pipelines and cabin capacity tables in memory, and carries
 * out the commands that load, edit, save and restore them. Name lists use ids below
 * kNameListCount; the list boxes use 24 to 33, where 24 to 28 are the columns of one pipeline
 * table, 29 and 33 pair a table with its vehicle, and 30, 31 and 32 hold the levels, trims and
 * volumes of the table shown. Selecting a row goes through select and listClick, which move the
 * related lists along and read a cabin file when another table is chosen. Edits set a mark per
 * list, and those marks drive the questions asked before a switch, an insertion or the exit.
 * Signals report each change of items, selection or mark to the window.
 */
#include "equiplist/listcommands.h"

#include "common/aside.h"
#include "common/msgbox.h"
#include "platform/text/gbk.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>


namespace equiplist {

namespace {

const QChar LF(10);
const QString CRLF = QStringLiteral("\r\n");

// Gives the longest text modifyItem accepts, counted in GBK bytes; 0 means no limit. With 10
// bytes, list 24 takes five Chinese characters or ten ASCII ones.
int boxByteLimit(int list)
{
    if (list == 24)
        return 10;
    if (list == 29 || list == 33)
        return 20;
    return 0;
}

QString clipboardText()
{
    // The clipboard belongs to the GUI application object, so without one the text is simply
    // empty.
    return qGuiApp ? QGuiApplication::clipboard()->text() : QString();
}

void setClipboardText(const QString& t)
{
    if (!qGuiApp)
        return;
    QGuiApplication::clipboard()->clear();
    QGuiApplication::clipboard()->setText(t);
}

} // namespace

// Starts with no row selected and the built-in captions; no file is read until readAhead, loadAll
// or one of the file methods runs.
ListCommands::ListCommands(const QString& folder, QObject* parent) : QObject(parent), m_folder(folder)
{
    m_selected.fill(-1);
    for (int i = 0; i < kListCount; ++i)
        m_captions[size_t(i)] = builtInCaption(i);
}

// Only the list boxes have items and a selection, so ids start at 24 and are shifted to index 0.
// The marks and captions are indexed by the plain id instead; mixing the two up reads the wrong
// entry.
const QStringList& ListCommands::items(int list) const
{
    return m_items[size_t(list - 24)];
}

int ListCommands::selected(int list) const
{
    return m_selected[size_t(list - 24)];
}

QString ListCommands::tabCaption(int tab) const
{
    static const char* const kTabs[] = {"管线名", "流量计名", "船名/车船号", "品名", "其它", "管线容积", "车船容积", "罐容积"};
    return tab >= 0 && tab < 8 ? QLatin1Char(' ') + QString::fromUtf8(kTabs[tab]) + QLatin1Char(' ') : QString();
}

// Signals only a real change, so repeated edits of a marked list, or clearing a range that is
// already clear, stay silent.
void ListCommands::setModified(int list, bool on)
{
    if (m_modified[size_t(list)] == on)
        return;
    m_modified[size_t(list)] = on;
    emit modifiedChanged(list);
}

void ListCommands::clearMarks(int from, int to)
{
    for (int i = from; i <= to; ++i)
        setModified(i, false);
}

// Decodes the bytes of a name list the first time its whole text is wanted, then drops them, so
// later calls return the kept string. While bytes are present they take precedence over m_names.
QString ListCommands::nameText(int list) const
{
    auto& bytes = m_undecoded[size_t(list)];
    if (bytes) {
        m_names[size_t(list)] = nameListText(*bytes);
        bytes.reset();
    }
    return m_names[size_t(list)];
}

// Works straight on the undecoded bytes when there are any, so asking for a few names does not
// force the whole list to be decoded.
std::optional<QString> ListCommands::firstNames(int list, int lines) const
{
    const auto& bytes = m_undecoded[size_t(list)];
    return bytes ? equiplist::firstNames(*bytes, lines) : equiplist::firstNames(m_names[size_t(list)], lines);
}

void ListCommands::nameTextEdited(int list, const QString& text)
{
    // The bytes must go first: nameText would otherwise decode them later and overwrite the edited
    // text.
    m_undecoded[size_t(list)].reset();
    m_names[size_t(list)] = text;
    setModified(list, true);
}

// Replaces the whole list and drops its selection, since the old row may no longer exist. Only
// itemsChanged is sent, and the modified mark is left to the caller.
void ListCommands::setItems(int list, const QStringList& items)
{
    itemsRef(list) = items;
    m_selected[size_t(list - 24)] = -1;
    emit itemsChanged(list);
}

// Moves the selection without running listClick, so no related list follows and no file is read.
// selectionChanged is still sent. The row is not checked here, as select does.
void ListCommands::setSelectedQuiet(int list, int row)
{
    m_selected[size_t(list - 24)] = row;
    emit selectionChanged(list);
}

QString ListCommands::cabinPath(const QString& stem) const
{
    return m_folder + QLatin1Char('/') + stem + QString::fromLatin1(kCabinSuffix);
}

// Always returns false, so that a save method can report the failure and return it in one
// statement. The marks are not touched, which keeps the unsaved lists in the exit question.
bool ListCommands::tellSaveFailed(const QString& path, const QString& error)
{
    common::myMsgBox(m_owner, QStringLiteral("保存失败！") + LF + path + LF + error + LF +
                                  QStringLiteral("原文件未被改动，列表的修改仍保留。"),
                     QStringLiteral("保存"), 16);
    return false;
}

// ---- files -------------------------------------------------------------------

ListCommands::LoadedFiles ListCommands::readFiles(const QString& folder)
{
    LoadedFiles files;
    files.pipelines = loadPipelines(folder + QLatin1Char('/') + QString::fromLatin1(kPipelineFile));
    files.tables = listCabinTables(folder);
    for (int i = 0; i < kNameListCount; ++i)
        files.names[size_t(i)] = readNameList(folder + nameListFile(i));
    return files;
}

// Begins reading the files in the background so that loadAll finds them ready. Does nothing while
// an earlier result is still waiting to be collected.
void ListCommands::readAhead()
{
    if (m_readAhead.valid())
        return;
    // Without a thread to be had, the files are read when loadAll asks.
    m_readAhead = common::startAside([folder = m_folder] { return readFiles(folder); });
}

// Takes the result of readAhead, waiting for it if need be, or reads the files now. Pipelines and
// table names are appended to what the lists hold, so a second call without emptying them would
// double the rows.
void ListCommands::loadAll()
{
    LoadedFiles files = m_readAhead.valid() ? m_readAhead.get() : readFiles(m_folder);
    takePipelines(files.pipelines);
    takeTableNames(files.tables);
    for (int i = 0; i < kNameListCount; ++i)
        takeNameList(i, std::move(files.names[size_t(i)]));
}

// Saves or reloads one name list and returns whether that worked. The mark is cleared only after a
// successful save.
bool ListCommands::listNameFile(int id, bool save)
{
    const QString path = m_folder + nameListFile(id);
    if (save) {
        QString error;
        if (!saveNameList(path, nameText(id), &error))
            return tellSaveFailed(path, error);
        setModified(id, false);
        return true;
    }
    return takeNameList(id, readNameList(path));
}

bool ListCommands::takeNameList(int id, NameListBytes loaded)
{
    // The old text is cleared and the new bytes are kept undecoded until nameText is called. The
    // mark is set after the signal, so if a directly connected slot puts the text into an editor
    // and thereby marks the list, the loaded state still wins.
    m_names[size_t(id)].clear();
    m_undecoded[size_t(id)] = std::move(loaded.bytes);
    emit nameTextLoaded(id);
    setModified(id, loaded.modified);
    return loaded.ok;
}

// Saves or loads the five pipeline columns as one file, so their marks are cleared together
// whichever column was edited.
bool ListCommands::listGXFile(bool save)
{
    const QString path = m_folder + QLatin1Char('/') + QString::fromLatin1(kPipelineFile);
    if (save) {
        PipelineTable t;
        for (int c = 0; c < 5; ++c)
            t.columns[size_t(c)] = items(24 + c);
        QString error;
        if (!savePipelines(path, t, &error))
            return tellSaveFailed(path, error);
        clearMarks(24, 28);
    } else {
        takePipelines(loadPipelines(path));
    }
    return true;
}

// Appends the loaded rows to those present. A caller that wants a replacement must empty lists 24
// to 28 first, as restoreList does.
void ListCommands::takePipelines(const PipelineLoad& loaded)
{
    for (int c = 0; c < 5; ++c)
        setItems(24 + c, items(24 + c) + loaded.table.columns[size_t(c)]);
    clearMarks(24, 28);
}

// With an empty tank, reads the names of the cabin tables into lists 29 and 33. Otherwise saves or
// loads the levels, trims and volumes of the table named as vehicle, underscore, table.
bool ListCommands::listCCFile(bool save, const QString& tank)
{
    if (tank.isEmpty()) {
        takeTableNames(listCabinTables(m_folder));
        return true;
    }
    QString stem = tank;
    // A table without a vehicle arrives as "_T1" and is filed as "T1". A lone "_", which
    // shownTableName gives when nothing is selected, leaves an empty stem; the call then succeeds
    // without touching a file.
    if (stem.startsWith(QLatin1Char('_')))
        stem.remove(0, 1);
    if (stem.isEmpty())
        return true;
    const QString path = cabinPath(stem);
    if (save) {
        // The values go in as trims, levels, volumes, hence list 31 before list 30.
        CabinTable t{items(31), items(30), items(32)};
        QString error;
        if (!saveCabinTable(path, t, &error))
            return tellSaveFailed(path, error);
    } else {
        const CabinLoad loaded = loadCabinTable(path);
        setItems(30, loaded.table.levels);
        setItems(31, loaded.table.trims);
        setItems(32, loaded.table.volumes);
    }
    clearMarks(29, 33);
    return true;
}

// Adds one row to list 29 and one to list 33 for each name, so that the same row number in both
// means the same table. Existing rows stay, as in takePipelines.
void ListCommands::takeTableNames(const std::vector<CabinName>& names)
{
    QStringList tables = items(29), vehicles = items(33);
    for (const CabinName& n : names) {
        tables.append(n.table);
        vehicles.append(n.vehicle);
    }
    setItems(29, tables);
    setItems(33, vehicles);
    clearMarks(29, 33);
}

// Builds the name from the selected rows of lists 29 and 33, not from m_shownTableRow. A missing
// selection contributes an empty part, but the underscore is always there.
QString ListCommands::shownTableName() const
{
    const int row = selected(29);
    const QString table = row >= 0 && row < items(29).size() ? items(29)[row] : QString();
    const int vrow = selected(33);
    const QString vehicle = vrow >= 0 && vrow < items(33).size() ? items(33)[vrow] : QString();
    return vehicle + QLatin1Char('_') + table;
}

// ---- editing primitives ----------------------------------------------------------

QString ListCommands::listVal(int index, const QString& text)
{
    // The trimmed text serves only for the comparison; an accepted text is returned as it was
    // typed, spaces included. A refused one gives an empty string after the message. Lists other
    // than 27 and 28 accept everything.
    const QString t = text.trimmed();
    if (index == 27) {
        static const QStringList kMedia = {QStringLiteral("原油"), QStringLiteral("柴油"), QStringLiteral("汽油"),
                                           QStringLiteral("润滑油")};
        if (t.isEmpty() || kMedia.contains(t))
            return text;
        QString msg = QStringLiteral("管线介质只能输入");
        for (const QString& m : kMedia)
            msg += QLatin1Char(' ') + m;
        msg += QLatin1Char(' ') + LF + QStringLiteral("不能输入") + t;
        common::myMsgBox(m_owner, msg, QStringLiteral("编辑错误"), 16);
        return {};
    }
    if (index == 28) {
        if (t.isEmpty() || t == QStringLiteral("保温"))
            return text;
        common::myMsgBox(m_owner, QStringLiteral("管线保温只能输入 “保温” 或空格") + LF + QStringLiteral("不能输入") + t,
                         QStringLiteral("编辑错误"), 16);
        return {};
    }
    return text;
}

// Inserts one row and moves the selection along with its item: with row 2 selected, an insertion
// at row 1 makes it row 3. itemId may equal the size, which appends; anything beyond is ignored.
void ListCommands::listIns(int index, int itemId, const QString& text)
{
    QStringList& list = itemsRef(index);
    if (itemId < 0 || itemId > list.size())
        return;
    list.insert(itemId, text);
    int& sel = m_selected[size_t(index - 24)];
    if (sel >= itemId)
        ++sel;   // the selection stays on its item's row number as VB keeps ListIndex
    sel = sel >= list.size() ? -1 : sel;
    emit itemsChanged(index);
}

// Keeps the volumes in step with the levels and trims. Volumes lie level by level, so level i and
// trim j meet at i * t + j. Insertion expects the new level or trim to be in its list already,
// while removal expects the old one still to be there; the counts t and l depend on that. For list
// 29 the three lists of the table are emptied.
void ListCommands::ccV(bool add, int index, int p)
{
    const int t = trimCount();
    const int l = int(items(30).size());
    QStringList& vol = itemsRef(32);
    if (index == 29) {
        setItems(30, {});
        setItems(32, {});
        setItems(31, {});
        return;
    }
    if (index == 30) {
        if (add) {
            // A level owns t neighbouring cells starting at p * t, so the same position is used t
            // times. With three trims, level 2 occupies cells 6 to 8. The bounds check leaves a
            // volume list that is too short as it is.
            for (int k = 0; k < t; ++k)
                if (p * t <= vol.size())
                    vol.insert(p * t, QString());
        } else {
            for (int k = 0; k < t; ++k)
                if (p * t < vol.size())
                    vol.removeAt(p * t);
        }
    } else if (index == 31) {
        if (add) {
            // Here t already counts the new trim, so going upwards each position allows for the
            // blanks inserted before it. Two levels growing from two trims to three, with p = 1,
            // turn a b c d into a _ b c _ d by inserting at 1 and then at 4.
            for (int i = 0; i < l; ++i)
                if (i * t + p <= vol.size())
                    vol.insert(i * t + p, QString());
        } else {
            // Removal runs from the last level back, so the positions still to be visited do not
            // shift. With two levels, three trims and p = 1, cell 4 goes first and then cell 1.
            for (int i = l - 1; i >= 0; --i)
                if (i * t + p < vol.size())
                    vol.removeAt(i * t + p);
        }
    } else {
        return;
    }
    // The cells have moved, so the old volume row would point at another value. Selecting the
    // level or trim afterwards lets listClick find the matching cell again.
    m_selected[32 - 24] = -1;
    emit itemsChanged(32);
    select(index, p);
}

// Selects a row and lets the related lists follow; -1 only clears the selection. Returning when
// the row is already selected is what ends the mutual calls with listClick, for example between
// lists 29 and 33.
void ListCommands::select(int list, int row)
{
    if (!isListBox(list) || row < -1 || row >= items(list).size())
        return;
    if (selected(list) == row)
        return;
    setSelectedQuiet(list, row);
    if (row >= 0)
        listClick(list, row);
}

// The insert, modify and paste commands need a selected row, so an empty list gets one blank row
// to work from. Neither the selection nor the mark changes.
void ListCommands::addEmptyItemIfEmpty(int list)
{
    if (isListBox(list) && items(list).isEmpty()) {
        itemsRef(list).append(QString());
        emit itemsChanged(list);
    }
}

// Applies the effects of a click: pipeline columns move to the same row, a new table is loaded,
// and levels, trims and volumes are brought together. Callers must pass a row that exists.
void ListCommands::listClick(int list, int r)
{
    if (m_aligning)
        return;
    if (selected(list) != r)
        setSelectedQuiet(list, r);
    if (list >= 24 && list <= 28) {
        // While the columns are being aligned, a click reported back because of selectionChanged
        // returns at once instead of starting another round.
        m_aligning = true;
        for (int c = 24; c <= 28; ++c)
            if (r < items(c).size())
                setSelectedQuiet(c, r);
        m_aligning = false;
    } else if (list == 29) {
        // m_shownTableRow counts from 1, and 0 means no table is shown. Clicking the table already
        // shown therefore neither asks nor reloads, which would discard its edits.
        if (r + 1 != m_shownTableRow) {
            bool edited = false;
            for (int i = 29; i <= 33; ++i)
                edited = edited || modified(i);
            QString answer = QStringLiteral("1");
            if (edited) {
                const int old = m_shownTableRow - 1;
                const QString oldName = old >= 0 && old < items(29).size() ? items(29)[old] : QString();
                answer = common::myMsgBox(m_owner,
                                          QStringLiteral("如果现在切换其他容积表，将放弃所作的修改！") + LF + QStringLiteral("“") +
                                              oldName + QStringLiteral("”尚未保存，立即切换吗？"),
                                          QStringLiteral("切换容积表"), 305, QStringLiteral("立即切换"));
            }
            if (answer != QLatin1String("1")) {
                const int old = m_shownTableRow - 1;
                // The switch was declined, so both lists go back to the shown table. The quiet
                // form is used because select would enter listClick again.
                if (old >= 0 && old < items(29).size()) {
                    setSelectedQuiet(29, old);
                    setSelectedQuiet(33, old);
                }
            } else {
                select(33, r);
                const QString vehicle = r < items(33).size() ? items(33)[r] : QString();
                listCCFile(false, vehicle + QLatin1Char('_') + items(29)[r]);
                m_shownTableRow = r + 1;
            }
        }
    } else if (list == 30 || list == 31) {
        const int lr = selected(30), tr = selected(31);
        if (lr >= 0 && tr >= 0)
            select(32, lr * trimCount() + tr);
    } else if (list == 32) {
        const int t = trimCount();
        // Splits the cell number into trim and level: with three trims, cell 7 is trim 1 of level
        // 2. Selecting the trim may briefly pick a cell of the old level through the nested
        // listClick; selecting the level then brings the volume list back to cell 7. The test also
        // prevents a division by zero.
        if (t > 0) {
            select(31, r % t);
            select(30, r / t);
        }
    } else if (list == 33) {
        select(29, r);
    }
    menuEnabled(list);
}

// Sets the menu for the selected row. Rows are inserted and deleted through lists 24, 29, 30 and
// 31, because the others must keep matching them. Deleting in a run is not offered for list 29,
// where each deletion also removes a file. Name lists leave the state unchanged.
void ListCommands::menuEnabled(int index)
{
    if (index < 24)
        return;
    const bool s = isListBox(index) && selected(index) >= 0;
    m_menu.restore = m_menu.save = m_menu.modify = s;
    m_menu.insert = m_menu.remove = s && (index == 24 || index == 29 || index == 30 || index == 31);
    m_menu.removeContinuous = s && (index == 24 || index == 30 || index == 31);
    emit menuStateChanged();
}

// ---- commands ----------------------------------------------------------------------

void ListCommands::listKeyCommand(int list, int code, bool continuous)
{
    // Handled before the list box check because name lists can be restored too. restoreList goes
    // by currentList, not by the list passed here.
    if (code == CodeRestore) {
        restoreList();
        return;
    }
    if (!isListBox(list))
        return;
    const int row = selected(list);
    switch (code) {
    case CodeModify: modifyItem(list, row); break;
    case CodeInsert: insertItem(list, row); break;
    case CodeDelete: deleteItem(list, row, continuous); break;
    case CodeExport: exportTable(list); break;
    case CodeCopy:
        // A continuous copy takes the whole list with a line feed after each row, including the
        // last; otherwise the selected row alone is copied, or an empty text if there is none.
        if (continuous)
            setClipboardText(items(list).join(LF) + (items(list).isEmpty() ? QString() : QString(LF)));
        else
            setClipboardText(row >= 0 ? items(list)[row] : QString());
        setModified(list, true);
        break;
    case CodePaste: paste(list, row); break;
    default: break;
    }
}

// Asks for a new text for the row and stores it once the length and underscore checks have passed.
// An empty answer is accepted only for list 33, since a table may have no vehicle.
void ListCommands::modifyItem(int list, int row)
{
    if (row < 0)
        return;
    const QString cap = caption(list);
    const int limit = boxByteLimit(list);
    QString prompt = QStringLiteral("请输入") + cap;
    if (limit > 0)
        prompt += LF + QStringLiteral("最多可输入%1字节，每个汉字算2个字节。").arg(limit);
    if (list == 29 || list == 33)
        prompt += LF + QStringLiteral(" 禁止写入下划线。");
    const QString answer = common::msgDialogLog(m_owner, prompt, QStringLiteral("修改"), items(list)[row], true);
    // A lone NUL character ends the command silently, which keeps it apart from an empty answer,
    // which gets a message.
    if (answer == QString(QChar(0)))
        return;
    if (answer.isEmpty() && list != 33) {
        common::myMsgBox(m_owner, QStringLiteral("必须输入") + cap, QStringLiteral("错误"), 16);
        return;
    }
    const QString value = listVal(list, answer);
    if (limit > 0 && text::gbkLength(value) > limit) {
        common::myMsgBox(m_owner,
                         QStringLiteral("每个%1最大长度限制为%2字节，汉字算2个字节。").arg(cap).arg(limit) + LF +
                             QStringLiteral("“") + value + QStringLiteral("”超长，请重新输入！"),
                         QStringLiteral("超长错误"), 16);
        return;
    }
    // The underscore joins vehicle and table in the file name. Were it allowed inside them, "A_B"
    // with "C" and "A" with "B_C" would both become "A_B_C".
    if ((list == 29 || list == 33) && value.contains(QLatin1Char('_'))) {
        common::myMsgBox(m_owner, cap + QStringLiteral("“") + value + QStringLiteral("”中不允许有下划线，请重新输入！"),
                         QStringLiteral("输入错误"), 16);
        return;
    }
    itemsRef(list)[row] = value;
    emit itemsChanged(list);
    setModified(list, true);
}

// Inserting a table empties lists 30 to 32 through ccV, so unsaved edits to the shown table are
// asked about before the text is requested.
void ListCommands::insertCommand(int list)
{
    if (list == 29) {
        bool edited = false;
        for (int i = 29; i <= 33; ++i)
            edited = edited || modified(i);
        if (edited) {
            const int row = selected(29);
            const QString name = row >= 0 ? items(29)[row] : QString();
            if (common::myMsgBox(m_owner,
                                 QStringLiteral("如果现在插入其他容积表，将放弃所作的修改！") + LF + QStringLiteral("“") + name +
                                     QStringLiteral("”内容尚未保存，立即插入其它表吗？"),
                                 QStringLiteral("插入容积表"), 305, QStringLiteral("插入")) == QLatin1String("2"))
                return;
        }
    }
    listKeyCommand(list, CodeInsert);
}

void ListCommands::insertItem(int list, int row)
{
    if (row < 0)
        return;   // the command is disabled without a selected row
    const QString cap = caption(list);
    const QString answer = common::msgDialogLog(m_owner, QStringLiteral("请输入") + cap, QStringLiteral("插入"), QString(), true);
    if (answer == QString(QChar(0)))
        return;
    const QString value = listVal(list, answer);
    if (value.isEmpty()) {
        common::myMsgBox(m_owner, QStringLiteral("失败,必须输入内容！"), QStringLiteral("插入"), 16);
        return;
    }
    const QString where = common::myMsgBox(m_owner,
                                           QStringLiteral("您输入的 “") + value + QStringLiteral("” 将插到 “") +
                                               items(list)[row] + QStringLiteral("” 的前面还是后面？"),
                                           QStringLiteral("插入"), 67, QString(), QString(), QString(), QString(),
                                           QString(), QStringLiteral("前面"), QStringLiteral("后面"));
    // 6 inserts before the selected row and 7 after it; any other answer drops the insertion
    // before a list has been touched.
    if (where != QLatin1String("6") && where != QLatin1String("7"))
        return;
    const int p = where == QLatin1String("6") ? row : row + 1;
    listIns(list, p, value);
    // The companion lists receive a blank row at the same position, so that one row number keeps
    // standing for one table or one pipeline.
    if (list == 29)
        listIns(33, p, QString());
    if (list == 24)
        for (int i = 25; i <= 28; ++i)
            listIns(i, p, QString());
    listClick(list, selected(list));
    // Must come after listIns, because ccV counts the levels and trims with the new one included.
    ccV(true, list, p);
    if (list == 29) {
        // The new, still empty table counts as the one shown, so clicking its row does not try to
        // load it.
        m_shownTableRow = p + 1;
        setSelectedQuiet(29, p);
        setSelectedQuiet(33, p);
    }
    setModified(list, true);
}

// Deletes a row together with everything that belongs to it. continuous skips the first question,
// but deleting a table always asks its own, since the file is removed at once and not at the next
// save.
void ListCommands::deleteItem(int list, int row, bool continuous)
{
    if (row < 0)
        return;
    const QString cap = caption(list);
    if (!continuous &&
        common::myMsgBox(m_owner, QStringLiteral("删除 ") + cap + QStringLiteral("   ") + items(list)[row] + QStringLiteral(" ？"),
                         QStringLiteral("删除"), 49, QStringLiteral("删除")) == QLatin1String("2"))
        return;
    QString stem;
    if (list == 29) {
        const QString vehicle = row < items(33).size() ? items(33)[row] : QString();
        const QString table = items(29)[row];
        if (common::myMsgBox(m_owner,
                             QStringLiteral("这将彻底删除车船号为 ") + vehicle + QStringLiteral(",舱号/表号为 ") + table +
                                 QStringLiteral(" 的容积表，无法还原！"),
                             QStringLiteral("删除"), 49, QStringLiteral("删除")) == QLatin1String("2"))
            return;
        // The file name is worked out now, while both rows still exist.
        stem = cabinStem({vehicle, table});
    }
    if (list == 24)
        for (int i = 25; i <= 28; ++i)
            if (row < items(i).size()) {
                itemsRef(i).removeAt(row);
                emit itemsChanged(i);
            }
    // Must run before the row leaves its list: the cells to remove are found with the old number
    // of trims.
    if (list >= 29 && list <= 31)
        ccV(false, list, row);
    const auto removeRow = [this, row](int l) {
        QStringList& it = itemsRef(l);
        if (row >= it.size())
            return;
        it.removeAt(row);
        m_selected[size_t(l - 24)] = -1;
        emit itemsChanged(l);
        // The row that moved up is selected next; after deleting the last row it is row 0, and -1
        // when the list is empty.
        select(l, row < it.size() ? row : (it.isEmpty() ? -1 : 0));
    };
    if (list == 29) {
        // Lists 29 and 33 lose the row together before either selects again.
        m_aligning = true;
        removeRow(33);
        m_aligning = false;
        itemsRef(29).removeAt(row);
        m_selected[29 - 24] = -1;
        emit itemsChanged(29);
        QFile::remove(cabinPath(stem));
        // The table that takes the place of the deleted one is loaded directly. The quiet
        // selection keeps listClick from comparing rows with an outdated m_shownTableRow, which is
        // set right after.
        const int next = row < items(29).size() ? row : (items(29).isEmpty() ? -1 : 0);
        if (next >= 0) {
            setSelectedQuiet(29, next);
            setSelectedQuiet(33, next);
            listCCFile(false, items(33)[next] + QLatin1Char('_') + items(29)[next]);
            m_shownTableRow = next + 1;
        } else {
            m_shownTableRow = 0;
        }
        clearMarks(29, 33);
        menuEnabled(29);
        return;
    }
    removeRow(list);
    setModified(list, true);
}

// Copies the volumes as a grid with one line per level and tabs between the trims. Cells missing
// at the end of the volume list come out blank, so each line has the same number of columns.
void ListCommands::exportTable(int list)
{
    if (list < 29 || list > 32) {
        common::myMsgBox(m_owner, QStringLiteral("这不是舱容积表，不能导出。"), QStringLiteral("错误"), 16);
        return;
    }
    const int t = trimCount();
    const int l = int(items(30).size());
    QStringList lines;
    for (int i = 0; i < l; ++i) {
        QStringList row;
        for (int j = 0; j < t; ++j) {
            const qsizetype k = qsizetype(i) * t + j;
            row.append(k < items(32).size() ? items(32)[k] : QString());
        }
        lines.append(row.join(QLatin1Char('\t')));
    }
    setClipboardText(lines.join(LF));
    common::myMsgBox(m_owner, QStringLiteral("舱容积表已经复制到剪贴板，接下来您可以粘贴到Excel或文本。"),
                     QStringLiteral("导出舱容积表"), 64);
    setModified(list, true);
}

// Overwrites existing rows from the selected one downwards and never lengthens the list. Four
// values pasted at row 3 of a five-row list fill rows 3 and 4, and the rest are dropped.
void ListCommands::paste(int list, int row)
{
    if (row < 0)
        return;   // nothing selected: nothing to paste over
    QString t = clipboardText();
    QStringList& it = itemsRef(list);
    // Spreadsheets on this desktop end their rows with LF alone; it counts as CR LF.
    if (!t.contains(LF) && !t.contains(QLatin1Char('\t'))) {
        it[row] = t;
    } else {
        // CR LF is replaced before LF, or a carriage return would stay at the end of the values.
        // "1\r\n2\r\n" becomes two values, because the tab left by the last line end is cut off.
        // Tabs and line ends count alike, so a grid is read row by row, the order the volumes are
        // stored in.
        t.replace(CRLF, QStringLiteral("\t"));
        t.replace(LF, QLatin1Char('\t'));
        if (t.endsWith(QLatin1Char('\t')))
            t.chop(1);
        const QStringList parts = t.split(QLatin1Char('\t'));
        for (qsizetype k = 0; k < parts.size() && row + k < it.size(); ++k)
            it[row + k] = parts[k];
    }
    emit itemsChanged(list);
    setModified(list, true);
}

// Saves the group the current list belongs to: one name list, all pipeline columns, or the
// selected cabin table. A failure has already been reported by the method called.
void ListCommands::saveList()
{
    const int i = currentList;
    if (i < 0)
        return;
    if (i < kNameListCount)
        listNameFile(i, true);
    else if (i <= 28)
        listGXFile(true);
    else if (i <= 33)
        listCCFile(true, shownTableName());
}

bool ListCommands::saveAllLists()
{
    bool ok = true;
    // The save stands on the left of && so that it still runs after an earlier failure; with ok
    // first, the remaining lists would be skipped.
    for (int i = 0; i < kNameListCount; ++i)
        ok = listNameFile(i, true) && ok;
    ok = listGXFile(true) && ok;
    ok = listCCFile(true, shownTableName()) && ok;
    if (!ok)
        return false;   // each failure has been told; its marks stay
    clearMarks(0, 33);
    common::myMsgBox(m_owner, QStringLiteral("所有列表保存完毕"), QStringLiteral("保存"), 64);
    return true;
}

// Throws away the edits of the current list's group after a question and reads the files again.
void ListCommands::restoreList()
{
    const int i = currentList;
    if (i < 0)
        return;
    QString question;
    if (i < kNameListCount)
        question = QStringLiteral("清除全部现有") + caption(i) + QStringLiteral("，恢复上次保存的数据？");
    else if (i <= 28)
        question = QStringLiteral("用上次保存的内容覆盖全部管线数据？");
    else
        question = QStringLiteral("用上次保存的内容覆盖全部车船数据？");
    if (common::myMsgBox(m_owner, question, QStringLiteral("数据还原"), 49) == QLatin1String("2"))
        return;
    if (i < kNameListCount) {
        listNameFile(i, false);
        setModified(i, false);
    } else if (i <= 28) {
        // The lists are emptied first because loading appends to them.
        for (int c = 24; c <= 28; ++c)
            setItems(c, {});
        listGXFile(false);
    } else {
        for (int c = 29; c <= 33; ++c)
            setItems(c, {});
        // An empty name reloads only the table names; levels, trims and volumes stay empty until a
        // table is selected.
        listCCFile(false, QString());
        m_shownTableRow = 0;   // the table shown before is gone from the lists
    }
}

// Lists the captions of the modified lists, one per line, or returns an empty text when there is
// nothing to ask.
QString ListCommands::exitQuestion() const
{
    QString text;
    for (int i = 0; i < kListCount; ++i)
        if (modified(i))
            text += caption(i) + LF;
    return text.isEmpty() ? text : QStringLiteral("退出前是否保存以下列表的修改:") + text;
}

// Decides whether the window may close; nullopt keeps it open. 6 saves first, 7 leaves without
// saving, and any other answer stays. On leaving, the question text is returned behind a U+0003
// character, so the result is not empty even when no list was modified.
std::optional<QString> ListCommands::queryUnload()
{
    const QString text = exitQuestion();
    if (!text.isEmpty()) {
        const QString answer = common::myMsgBox(m_owner, text, QStringLiteral("退出"), 67, QString(), QString(), QString(),
                                                QString(), QString(), QStringLiteral("保存"), QStringLiteral("不保存"));
        if (answer == QLatin1String("6")) {
            if (!saveAllLists())
                return std::nullopt;   // a list that could not be saved keeps the window open
        } else if (answer != QLatin1String("7")) {
            return std::nullopt;
        }
    }
    return QString(QChar(3)) + text;
}

} // namespace equiplist
