#pragma once
// The 罐容积 tab of equiplist's main window: the tank commands over
// tkdt6.tkb (list valid or void tanks and a tank's calibration dates, open
// and add a row in the tank record editor, export every row to a workbook,
// delete a row, purge the void rows and compact the file).
//
// tankConnection and tankRecordset live as long as the window. Names and
// dates reach SQL only as bound values (gaugetab/tankdb.h).
#include "platform/db/connection.h"
#include "platform/db/recordset.h"

#include <QDateTime>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>
#include <vector>

class QComboBox;
class QPushButton;
class QRadioButton;

namespace equiplist {

class TankTab : public QWidget {
    Q_OBJECT
public:
    // WhenShown: the controls are made when the tab is first shown or a
    // command below first needs them.
    enum class Controls { Now, WhenShown };
    explicit TankTab(const QString& folder, QWidget* parent = nullptr, Controls controls = Controls::Now);
    ~TankTab() override;

    // Opens tkdt6.tkb and lists the valid tanks; a missing or unreadable file
    // gives empty boxes and one message. Deferred, while the tab is hidden: a
    // missing file is told at once, the file is opened when openDue() is
    // called or the tab is first shown, and the tanks are listed then.
    enum class Opening { Now, Deferred };
    void openDatabase(Opening opening = Opening::Now);
    void openDue();
    bool databaseOpen() const { return m_conn.isOpen(); }
    db::Connection& tankConnection() { return m_conn; }
    db::Recordset& tankRecordset() { return m_rs; }
    bool state() const;                    // true: 有效的 is selected

    // Click handlers, as the window runs them (a deferred open is done first).
    void Option1_Click(int index);
    void Combo1_Click(int index);
    void Command1_Click(int index);        // 0 打开, 1 新建
    void Command11_Click(int index);       // 1 信息浏览, 3 删除, 4 压缩

    // The tank record editor as opened (tests replace it to drive the editor).
    using EditorRunner = std::function<void(db::Recordset&, bool recordIsNew, QWidget* owner)>;
    void setEditorRunner(EditorRunner runner) { m_runEditor = std::move(runner); }

    // The workbook path 信息浏览 writes next: book<n>.xlsx, the first n free.
    QString nextBookPath() const;

    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void makeControls();
    void ensureControls()
    {
        if (!Option1[1])
            makeControls();
    }
    void enableCommands();
    void openFile(const QString& path);
    void afterEditor(bool moveLast);
    std::optional<QDateTime> chosenDate() const;
    void compact();
    void exportBook();
    void deleteRow();

    QString m_folder;
    db::Connection m_conn;
    db::Recordset m_rs;
    std::vector<QDateTime> m_dates;
    EditorRunner m_runEditor;
    bool m_openDue = false;
    bool m_listingDue = false;
    std::array<QRadioButton*, 2> Option1{};
    std::array<QComboBox*, 2> Combo1{};
    std::array<QPushButton*, 2> Command1{};
    std::array<QPushButton*, 5> Command11{};
};

} // namespace equiplist
