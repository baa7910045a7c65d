#pragma once
// The content picker: beside a condition box, an item list of a record
// table's column names (the left side of a comparison) and a content list
// (the right side) in four modes: constants and macro references (值), SQL
// words, the values of the column in the open record document (RCDF) and
// functions (BAS). A double-click or the host's paste button puts the entry
// into the condition box at the caret, framed by blanks.
//
// The picker lives in a host window that provides the controls and the
// context (PickerHost). The instruction's source table and the script's marks
// belong to the report designer; other hosts leave them empty.
#include "platform/db/connection.h"
#include "platform/db/recordset.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

class QComboBox;
class QListWidget;
class QPlainTextEdit;

namespace gaugetab { class _velktankRdqn; }

namespace reportpick {

enum class PickerMode { Values = 0, Sql = 1, Rcdf = 2, Functions = 3 };

// Title and text of the balloon tip over a content entry.
struct Tip { QString title, text; };

class PickerHost {
public:
    virtual ~PickerHost() = default;
    virtual QListWidget* itemList() = 0;        // shown in the order added
    virtual QListWidget* contentList() = 0;     // kept sorted by the picker
    virtual QPlainTextEdit* conditionBox() = 0;
    virtual QList<QComboBox*> sortKeyBoxes() { return {}; }
    // The column names come from here (works without a record document).
    virtual db::Connection templateConnection() = 0;
    // The open record document; a closed connection when none is open.
    virtual db::Connection recordConnection() = 0;
    // Designer only: the instruction's source table ("(插入字)" quotes with
    // double quotes) and the script lines whose marks give macro references.
    virtual QString sourceTable() { return {}; }
    virtual QStringList scriptLines() { return {}; }
    // A host with content lists of its own (the query program) fills the
    // entries of a mode itself, in the order shown, and returns true; the
    // picker then neither adds nor sorts. item is the chosen column ("" when
    // none), q its quote.
    virtual bool ownContent(PickerMode, const QString& /*item*/, const QString& /*q*/, QStringList& /*entries*/)
    {
        return false;
    }
    // A host with tips of its own shows the tip over a content entry itself
    // (or none) and returns true; otherwise the designer's tip is shown.
    virtual bool showOwnTip(QListWidget* /*contentList*/, const QString& /*entry*/) { return false; }
};

// The record tables in the order of the host's table choices.
QStringList recordTables();   // 汇总 罐明细 管线明细 流量计明细 车船明细

// ---- the rules, without controls ------------------------------------------
// The quote: '"' for the source "(插入字)", '#' for an item naming a time, else "'".
QString quoteFor(const QString& sourceTable, const QString& item);
QStringList sqlWords();
QStringList functionWords();
// The name-list files an item's constants come from ("pipeline0.dat" ...).
QStringList nameListFiles(const QString& item);
// The fixed constants of an item (not the name lists or the tank names);
// now is the time entry's text source.
QStringList fixedConstants(const QString& item, const QDateTime& now);
// ",T1,T2," -> T1, T2.
QStringList splitTankNames(const QString& all);
// q@m@q for each line whose mark (trimmed, "'" removed) is not empty.
QStringList macroReferences(const QStringList& lines, const QString& q);
// Reads a name list (Input # items, code page 936) from the program folder,
// creating it empty when missing; adds q+item+q to entries unless an entry
// already there contains it.
void readNameList(const QString& fileName, const QString& q, QStringList& entries);
// Values in row order -> the entries the RCDF mode adds: q+value+q (Null
// gives q+q), left out when the text of all entries added so far, run
// together, already contains it.
class SeenText {
public:
    SeenText();
    ~SeenText();
    bool contains(const QString& entry) const;
    void append(const QString& entry);
private:
    struct Automaton;
    std::unique_ptr<Automaton> d;
};
// The RCDF entries of a column's texts in row order: q + text + q, unless
// the entries taken so far, run together, already hold it.
QStringList rcdfEntries(const QStringList& texts, const QString& q);
// Sorts as the content list shows: Chinese collation, letter case ignored.
void sortContent(QStringList& entries);
// The designer's tip over the content entry s.
Tip contentTip(QString s, const QString& sourceTable);
// " " + text + " " in place of the selection; the caret right behind text.
void insertAtCaret(QPlainTextEdit* box, const QString& text);

class ContentPicker : public QObject {
    Q_OBJECT
public:
    explicit ContentPicker(PickerHost* host, QObject* parent = nullptr);
    ~ContentPicker() override;

    // Host duties when its window loads: the tank object is created, the
    // item list filled from the source table, the table of that source
    // chosen, mode 值 chosen.
    void load();
    // The capacity-table object could not be made or asked (for the host's
    // load message); empty when all went well.
    QString tankFailure() const { return m_tankFailure; }

    void fillItemList(const QString& table);
    void fillContentList();
    // The values of column item in the rows of the table last chosen, each
    // as q+value+q and once, in the order of their first row (RCDF mode).
    QStringList columnValues(const QString& item, const QString& q);
    // The names of the enabled tanks (none without the capacity-table object).
    QStringList tankNames();
    // The host's table choice: item list refilled, the table's rows opened.
    void chooseTable(const QString& table);
    // The host's mode choice.
    void chooseMode(PickerMode mode);
    PickerMode mode() const { return m_mode; }
    // The host's paste button: the selected entry of the list last focused.
    void paste();
    int activeList() const { return m_activeList; }

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void itemClicked();
    void listFocused(int index);
    void insertSelected(int index);

    PickerHost* m_host;
    PickerMode m_mode = PickerMode::Values;
    int m_activeList = 0;
    int m_tipRow = 0;
    std::unique_ptr<gaugetab::_velktankRdqn> m_tanks;
    QString m_tankFailure;
    db::Recordset m_rows;     // the rows of the table last chosen
    QString m_rowsTable;
};

} // namespace reportpick
