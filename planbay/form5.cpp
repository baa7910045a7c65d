/*
 * Edits the notes shown for record table columns, kept together in one setting string whose
 * entries end in character 4. The constructor splits the setting into m_entries, and listColumns
 * must then succeed before the window is of use, since it fills the column box. Choosing a column
 * shows its note, typing stores it in m_entries at once, and done joins the entries back into the
 * caller's string. Each table has a block of 50 entries, so a note's place is table * 50 + column.
 */
#include "planbay/form5.h"
#include "platform/winui/widgets/windowend.h"

#include "common/fopenuse.h"
#include "common/msgbox.h"
#include "platform/db/connection.h"
#include "platform/db/schema.h"

#include <sqlite3.h>
#include "planbay/geometry.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace planbay {

using winui::twipsToPixels;

// The result has a fixed size whatever the setting holds: missing pieces stay empty and surplus
// ones are dropped. The one extra place takes the empty piece that split yields after the last
// separator written by descriptionSetting.
QStringList descriptionEntries(const QString& setting)
{
    QStringList entries(kDescriptionSlots + 1);
    if (setting.isEmpty())
        return entries;
    const QStringList pieces = setting.split(QChar(4));
    for (int i = 0; i < pieces.size() && i <= kDescriptionSlots; ++i)
        entries[i] = pieces[i];
    return entries;
}

QString descriptionSetting(const QStringList& entries)
{
    QString out;
    for (int i = 0; i < kDescriptionSlots; ++i)
        out += entries.value(i) + QChar(4);
    return out;
}

// A number outside 0 to 4 gives an empty name, which listedColumns turns into a failure.
QString recordTableName(int table)
{
    static const char* names[5] = {"汇总", "罐明细", "管线明细", "流量计明细", "车船明细"};
    return table >= 0 && table < 5 ? QString::fromUtf8(names[table]) : QString();
}

std::optional<QStringList> listedColumns(const QString& workPath, int table)
{
    const QString name = recordTableName(table);
    db::Connection conn;
    if (name.isEmpty() || !conn.open(workPath, db::Connection::Mode::ReadOnly))
        return std::nullopt;
    // The columns of one table come straight from the statement: translating
    // even this query would first read the columns of every table.
    sqlite3_stmt* stmt = nullptr;
    const QByteArray sql = QStringLiteral("SELECT * FROM \"%1\" WHERE 1=2").arg(name).toUtf8();
    // Preparing is enough to learn the column names, so the statement is never stepped and no row
    // is read.
    if (sqlite3_prepare_v2(conn.handle(), sql.constData(), int(sql.size()), &stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return std::nullopt;
    }
    QStringList columns;
    for (int i = 0; i < sqlite3_column_count(stmt); ++i)
        columns << db::shownColumnName(QString::fromUtf8(sqlite3_column_name(stmt, i)));
    // The statement must be finalized before the connection closes, as SQLite does not fully close
    // a connection with open statements.
    sqlite3_finalize(stmt);
    conn.close();
    // Only 汇总 has a two-character name and keeps all its columns; the detail tables lose their
    // last two. Twelve columns become ten, and a table with one column gives an empty list, which
    // listColumns treats as a failure.
    if (name.size() > 2)
        columns = columns.mid(0, qMax<qsizetype>(0, columns.size() - 2));
    return columns;
}

Form5::Form5(QString& fieldNotes, int table, QWidget* parent) : QDialog(parent), m_fieldNotes(fieldNotes), m_table(table)
{
    setWindowTitle(QStringLiteral("字段说明"));
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    resize(twipsToPixels(11900), twipsToPixels(2400));
    // Edits go to this copy; the caller's string is replaced only when the window closes or
    // listColumns fails.
    m_entries = descriptionEntries(fieldNotes);
    Label1 = new QLabel(QStringLiteral("当鼠标指针停留于记录表列标题(或空白)时，将会显示以下说明内容："), this);
    Label1->setGeometry(tw(0, 0, 6135, 255));
    auto* field = new QLabel(QStringLiteral("字段"), this);
    field->setGeometry(tw(120, 550, 615, 255));
    Combo1 = new QComboBox(this);
    Combo1->setGeometry(tw(600, 480, 2895, 360));
    auto* note = new QLabel(QStringLiteral("说明"), this);
    note->setGeometry(tw(120, 1080, 615, 255));
    Text1 = new QPlainTextEdit(this);
    Text1->setGeometry(tw(600, 960, 10815, 600));
    Command11 = new QPushButton(QStringLiteral("关闭(&C)"), this);
    Command11->setToolTip(QStringLiteral("保存当前字段的说明"));
    Command11->setGeometry(tw(5040, 1560, 1575, 375));
    connect(Combo1, &QComboBox::currentIndexChanged, this, [this] { showSelected(); });
    connect(Text1, &QPlainTextEdit::textChanged, this, [this] { storeText(); });
    connect(Command11, &QPushButton::clicked, this, &QDialog::accept);
}

Form5::~Form5()
{
    winui::endWindowConnections(this);
}

bool Form5::listColumns(const QString& programFolder, const QString& documentPath)
{
    // The window closes unshown, and closing rewrites the setting as always.
    const auto fail = [this] {
        m_fieldNotes = descriptionSetting(m_entries);
        common::myMsgBox(parentWidget(), QStringLiteral("找不到能修改的文档，重新打开可写文档。"), QStringLiteral("字段说明错误"),
                         common::Critical);
        return false;
    };
    const std::optional<QString> copy = common::workingCopyFor(common::readOpenDocLines(), documentPath, programFolder);
    if (!copy)
        return fail();
    const std::optional<QStringList> columns = listedColumns(programFolder + u'/' + *copy, m_table);
    if (!columns || columns->isEmpty())
        return fail();
    // Adding items to an empty box selects the first one and fires showSelected, which the flag
    // holds back. Setting index 0 afterwards may then emit nothing, hence the direct call to
    // showSelected.
    m_filling = true;
    Combo1->addItems(*columns);
    m_filling = false;
    Combo1->setCurrentIndex(0);
    showSelected();
    return true;
}

void Form5::showSelected()
{
    if (m_filling || Combo1->currentIndex() < 0)
        return;
    // Table 2, column 3 reads entry 2 * 50 + 3 = 103. Character 7 stands for a line break within
    // an entry.
    QString text = m_entries.value(m_table * 50 + Combo1->currentIndex());
    text.replace(QChar(7), QStringLiteral("\n"));
    // setPlainText fires textChanged; the flag keeps storeText from writing the note back as if it
    // had been typed.
    m_filling = true;
    Text1->setPlainText(text);
    m_filling = false;
}

void Form5::storeText()
{
    const int slot = m_table * 50 + Combo1->currentIndex();
    if (m_filling || Combo1->currentIndex() < 0 || slot >= m_entries.size())
        return;
    QString text = Text1->toPlainText();
    // The pair is replaced first, since replacing the line feed alone would leave a stray carriage
    // return. Commas are stored full-width, so a stored note contains no ASCII comma.
    text.replace(QStringLiteral("\r\n"), QString(QChar(7)));
    text.replace(u'\n', QChar(7));
    text.replace(u',', QStringLiteral("，"));
    m_entries[slot] = text;
}

// 关闭, Escape and the title bar's close button all end here, so the notes are written back even
// when the dialog is rejected. They are stored before the base call, which announces the result.
void Form5::done(int r)
{
    m_fieldNotes = descriptionSetting(m_entries);
    QDialog::done(r);
}

void Form5::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    // Qt holds back resize events for a window not yet shown, so the constructor's resize does not
    // get here before Text1 exists. The button keeps its right edge on the box's: box at 40, 700
    // wide, and a button of 105 give x = 635.
    Text1->resize(qMax(40, width() - Text1->x() - twipsToPixels(500)), Text1->height());
    Command11->move(Text1->x() + Text1->width() - Command11->width(), Command11->y());
}

} // namespace planbay
