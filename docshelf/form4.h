#pragma once
// Form4, the list window of docshelf (记录文档管理器): the documents of
// flist.dat table 列表 with fresh file facts, sorted as velk6's File menu
// lists them, and the 操作 commands. Every close, a rebuild's included,
// replies DocListReturn to velk6.
#include "docshelf/listdb.h"
#include "docshelf/recordsetmodel.h"
#include "docshelf/shelfstate.h"

#include "platform/db/connection.h"

#include <QMainWindow>
#include <QMap>
#include <array>
#include <functional>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QTableView;

namespace docshelf {

class Form4 : public QMainWindow {
    Q_OBJECT
public:
    explicit Form4(ShelfState& state, QWidget* parent = nullptr);
    ~Form4() override;

    // Loading: caption, connection, the refresh of file facts, the list.
    void Form_Load();
    // The next loading takes its connection and refresh from list (begun
    // by the start) instead of doing them itself.
    void setPreparedList(std::future<PreparedList> list) { m_prepared = std::move(list); }

    // Public methods of the list window.
    void listF(const QString& tempMark);
    void listReDraw();
    void restorePlace(const QString& strName, const QString& datDate);
    void rebuildListWindow();
    void DataGrid1_HeadClick(int column);

    // The 操作 commands.
    void 显示_Click();
    void 隐藏_Click();
    void 排序_Click();
    void 添加_Click();
    void 清除_Click();
    void 清除默认打印任务_Click();
    void 共享打开_Click();
    void 独占打开_Click();
    void 修复文件_Click();
    void 删除_Click();
    void 历史缓存_Click();
    void 存档备份_Click();
    void 刷新_Click();
    void 显示所有列_Click();
    void 退出_Click();

    QAction* action(const QString& name) const { return m_actions.value(name); }
    QMenu* operationsMenu() const { return m_menu; }
    ShelfState& state() { return m_state; }
    db::Connection& connection() { return m_conn; }
    RecordsetModel& model() { return *m_model; }

    // The current row (0-based, -1 none), its folder, name and full path.
    int currentRow() const;
    QString rowText(int row, const QString& field) const;
    QString currentPath() const;
    void setCurrentRow(int row);
    int rowCount() const;

    // The six column widths in twips.
    std::array<int, 6> columnWidths() const;
    void setColumnWidths(const std::array<int, 6>& twips);

    // What happens when the window closes other than for a rebuild.
    void setEndHandler(std::function<void()> end) { m_end = std::move(end); }

    QLineEdit* Text1 = nullptr;
    QLineEdit* Text2 = nullptr;
    QWidget* Picture1 = nullptr;
    QLabel* Image3 = nullptr;
    QTableView* DataGrid1 = nullptr;

protected:
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void buildMenus();
    void layoutControls();
    void rowColChange();
    void showListError(const db::Status& st);
    void closingSteps();
    void openAndClose(const QString& mode);
    bool runQuery(const QString& orderKey);
    void fitColumns();

    ShelfState& m_state;
    db::Connection m_conn;
    RecordsetModel* m_model = nullptr;
    QMenu* m_menu = nullptr;
    QMap<QString, QAction*> m_actions;
    std::function<void()> m_end;
    bool m_rebuilding = false;
    std::future<PreparedList> m_prepared;
};

// The reply to velk6: Chr(5) + sort key + pendingOpen.
QString docListReturn(const ShelfState& state);

} // namespace docshelf
