#pragma once
// A program folder of its own with flist.dat (as velk6 makes it) and the
// template, a folder of documents, and the list window on them with its
// replies caught and its boxes scripted.
#include "docshelf/form4.h"

#include "common/msgbox.h"
#include "tests/common/menuinput.h"
#include "tests/common/replylistener.h"

#include <QHeaderView>
#include <QTableView>

#include <QDateTime>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace shelftest {

void ensureApplication();

// A row of a grid picked with the mouse: a click on its cell in the first
// shown column (the window shown and active first).
inline void clickRow(QTableView* grid, int row)
{
    int column = 0;
    while (column < grid->model()->columnCount() - 1 && grid->isColumnHidden(column))
        ++column;
    QString why;
    ASSERT_TRUE(uitest::clickEntry(grid, grid->model()->index(row, column), &why)) << why.toStdString();
    ASSERT_EQ(grid->currentIndex().row(), row);
}

// A click on a column's header.
inline void clickHeader(QTableView* grid, int section)
{
    QHeaderView* h = grid->horizontalHeader();
    const QPoint at(h->sectionViewportPosition(section) + h->sectionSize(section) / 2, h->height() / 2);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, at);
}

// One row of 列表 as stored.
struct ListRow {
    QString mark, folder, name, task, time;
    double size = 0;
};

class Shelf : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

public:
    QString prog(const QString& name) const { return m_prog + u'/' + name; }
    QString doc(const QString& name) const { return m_docs + u'/' + name; }
    // A file of the given size and modification time.
    void writeFile(const QString& path, int size, const QDateTime& time = {});
    // Replaces 列表 with these rows (the seed row of a new flist.dat included).
    void setList(const QList<ListRow>& rows);
    QList<ListRow> listRows() const;   // in natural order
    // 历史 rows (文件全名, 缓存号) replaced by these.
    void setHistory(const QList<QPair<QString, int>>& rows);

    // The list window, loaded, with start key `key`.
    // With prepared, flist.dat is opened and refreshed on a thread of its
    // own while the window is built, as the program's start does it.
    docshelf::Form4& open(const QString& key = QString(), bool prepared = false);
    // The texts of the boxes shown since the last answers() ("title|text").
    QStringList boxes() const;
    void answers(const QList<common::ScriptedAnswer>& a) { common::scriptAnswers(a); }
    // The buttons the next boxes answer with (1 OK, 2 Cancel, 6 Yes, 7 No).
    static void press(const QList<int>& buttons);

    QTemporaryDir m_dir;
    QString m_prog, m_docs;
    docshelf::ShelfState state;
    std::unique_ptr<docshelf::Form4> form;
    // velk6's end of the channel, where the list window's replies arrive.
    std::unique_ptr<testsupport::ReplyListener> listener;
    QStringList replies() const { return listener->texts(); }
    int ends = 0;
};

// A record document: the template's tables with the given statements run,
// a header text and a password field of its own. Its bytes.
QByteArray makeDocument(const QString& path, const QStringList& statements, const QString& headerText = QStringLiteral("文档头 甲"),
                        const QByteArray& password = QByteArrayLiteral("pw12345 "));
QByteArray readAll(const QString& path);

} // namespace shelftest
