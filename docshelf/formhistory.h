#pragma once
// Form历史, a history window of docshelf: the 历史 rows of flist.dat for a
// view (one document, every document, documents no longer listed) with the
// facts of their caches <n>.tmp and <n>.top refreshed, a restore of a cache
// as a new document that velk6 opens shared, and the deletion of caches
// nobody holds.
#include "docshelf/listdb.h"
#include "docshelf/recordsetmodel.h"

#include "platform/db/connection.h"

#include <QMainWindow>
#include <QMap>

class QAction;
class QLabel;
class QMenu;
class QTableView;

namespace docshelf {

class Form4;

// The WHERE condition of a view, with its bound values.
struct ViewCondition {
    QString where;
    db::Params params;

    static ViewCondition sameDocument(const QString& fullPath);
    static ViewCondition all();
    static ViewCondition missingDocuments();
};

class FormHistory : public QMainWindow {
    Q_OBJECT
public:
    explicit FormHistory(Form4* list);
    ~FormHistory() override;

    // Label1_Change: a new condition runs the view refresh.
    void setViewCondition(const ViewCondition& condition);
    // Places the window beside the list window, the k-th open one a step
    // further, whole on the list window's screen (room kept for the frame
    // a window manager puts around it).
    void placeBeside(QWidget* list, int k);
    const ViewCondition& viewCondition() const { return m_condition; }
    void refreshView();

    void 还原历史_Click();
    void 删除历史_Click();
    void 显示该文档历史_Click();
    void 查看所有历史_Click();
    void 查看被删除文档的历史_Click();
    void 显示所有列_Click();
    void 关闭_Click();
    void DataGrid1_HeadClick(int column);

    QAction* action(const QString& name) const { return m_actions.value(name); }
    QMenu* operationsMenu() const { return m_menu; }
    RecordsetModel& model() { return *m_model; }
    int currentRow() const;
    void setCurrentRow(int row);
    QString rowText(int row, const QString& field) const { return m_model->text(row, field); }
    // The 历史 row shown in grid row `row`, and whether the cache files of
    // its number are its own.
    CacheRow cacheRow(int row) const;
    bool ownsItsCache(const CacheRow& row);
    const QString& historyOrder() const { return m_historyOrder; }

    QTableView* DataGrid1 = nullptr;
    QLabel* Label1 = nullptr;

protected:
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void rowColChange();
    QList<int> widths() const;
    void setWidths(const QList<int>& w);

    Form4* m_list;
    db::Connection m_conn;
    RecordsetModel* m_model = nullptr;
    QMenu* m_menu = nullptr;
    QMap<QString, QAction*> m_actions;
    ViewCondition m_condition;
    QString m_historyOrder;
};

} // namespace docshelf
