#pragma once
// A program folder, settings store and command channel of their own for each
// test, a fresh application object, and stand-ins for the subsystems the
// shell calls.
#include "tests/common/terminate.h"
#include "common/msgbox.h"
#include "velk6/shell/capacitytables.h"
#include "velk6/shell/mdiform1.h"
#include "velk6/program/services.h"
#include "velk6/program/standins.h"
#include "velk6/shell/velk6app.h"

#include <QListWidget>
#include <QPointer>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>
#include <functional>

#include <gtest/gtest.h>
#include <map>
#include <memory>

namespace printing {
class FormPrint;
}

namespace shelltest {

// The limit of a wait for work done after an input or a start (a process
// started or ended, a file read or written, a thread's work): it only bounds
// a failure, and the instrumented build of scripts/sanitize.sh on a loaded
// machine takes many times an idle machine's time for such work.
inline constexpr int kWaitMs = 60000;

void ensureApplication();

struct FakeSlot {
    QPointer<QWidget> window;
    QString fullPath;
    QString adminLetter = QStringLiteral(" ");
    QString passwordField;
    QString lockPath;
    QString tableName = QStringLiteral("汇总");
    int currentTable = 0;
    bool modified = false;
    bool refusesToClose = false;
    // grid
    bool gridEnabled = true;
    std::optional<std::map<QString, QString>> record;   // nullopt: no current record
    QListWidget* list = nullptr;
};

// Every call the shell makes is written to log as "name(args)".
struct World {
    QStringList log;
    std::map<int, FakeSlot> slotTable;
    int current = 0;
    std::optional<QList<velk6::HistoryOpening>> history;
    std::map<documents::StateFlag, QWidget*> dialogs;
    std::optional<bool> passwordAnswer;   // nullopt: the prompt does not exist
    int loadResult = 0;
    std::map<documents::StateFlag, bool> stateFlags;
    velk6::DocumentServices::ListStart listStart = velk6::DocumentServices::ListStart::Ready;

    FakeSlot& open(int k);   // a document in slot k, in use, current
};

class FakeDocuments : public velk6::DocumentStandIn {
public:
    explicit FakeDocuments(World& w) : w(w) {}
    bool stateFlag(documents::StateFlag i) const override { return w.stateFlags.count(i) && w.stateFlags.at(i); }
    void setStateFlag(documents::StateFlag i, bool on) override { w.stateFlags[i] = on; }
    int currentSlot() const override { return w.current; }
    void setCurrentSlot(int k) override { w.current = k; }
    int slotCount() const override { return w.slotTable.empty() ? 0 : w.slotTable.rbegin()->first; }
    QWidget* window(int k) const override { return has(k) ? w.slotTable.at(k).window.data() : nullptr; }
    QString fullPath(int k) const override { return has(k) ? w.slotTable.at(k).fullPath : QString(); }
    QString adminLetter(int k) const override { return has(k) ? w.slotTable.at(k).adminLetter : QStringLiteral(" "); }
    void setAdminLetter(int k, const QString& l) override { if (has(k)) w.slotTable[k].adminLetter = l; }
    QString passwordField(int k) const override { return has(k) ? w.slotTable.at(k).passwordField : QString(); }
    void setModified(int k, bool m) override { if (has(k)) w.slotTable[k].modified = m; }
    bool closeAsks(int k) const override { return has(k) && w.slotTable.at(k).modified; }
    int currentTable(int k) const override { return has(k) ? w.slotTable.at(k).currentTable : 0; }
    QString tableName(int k) const override { return has(k) ? w.slotTable.at(k).tableName : QString(); }
    QString lockPath(int k) const override { return has(k) ? w.slotTable.at(k).lockPath : QString(); }
    void openRecordFile(const QString& path, int mode) override { w.log << QStringLiteral("openRecordFile(%1,%2)").arg(path).arg(mode); }
    void loadCommonFileList(bool d, bool s) override { w.log << QStringLiteral("loadCommonFileList(%1,%2)").arg(d).arg(s); }
    ListStart startListDatabase() override { w.log << QStringLiteral("startListDatabase"); return w.listStart; }
    void saveDocument(bool s, bool h) override { w.log << QStringLiteral("saveDocument(%1,%2)").arg(s).arg(h); }
    void closeWindow(int k) override;
    QString listedPrintTask(const QString& folder, const QString& name) override
    {
        w.log << QStringLiteral("listedPrintTask(%1,%2)").arg(folder, name);
        return QStringLiteral("日报");
    }
    int loadDocument(const QString& p, const QString& t, bool s, bool n) override
    {
        w.log << QStringLiteral("loadDocument(%1,%2,%3,%4)").arg(p, t).arg(s).arg(n);
        return w.loadResult;
    }
    void convertEarlyFormat(int k) override { w.log << QStringLiteral("convertEarlyFormat(%1)").arg(k); }
    std::optional<QList<velk6::HistoryOpening>> closedOpenings() override { return w.history; }
    void deleteHistoryRows(const QList<velk6::HistoryOpening>& openings) override
    {
        QStringList numbers;
        for (const velk6::HistoryOpening& o : openings)
            numbers << o.cacheNumber.trimmed();
        w.log << QStringLiteral("deleteHistoryRows(%1)").arg(numbers.join(u','));
    }

private:
    bool has(int k) const { return w.slotTable.count(k) > 0; }
    World& w;
};

class FakeGrid : public velk6::GridStandIn {
public:
    explicit FakeGrid(World& w) : w(w) {}
    void setGridEnabled(int k, bool on) override { if (w.slotTable.count(k)) w.slotTable[k].gridEnabled = on; }
    std::optional<QString> recordField(int k, const QString& f) const override
    {
        if (!w.slotTable.count(k) || !w.slotTable.at(k).record)
            return std::nullopt;
        const auto& r = *w.slotTable.at(k).record;
        return r.count(f) ? std::optional<QString>(r.at(f)) : std::nullopt;
    }
    bool setRecordField(int k, const QString& f, const QString& v) override
    {
        w.log << QStringLiteral("setRecordField(%1,%2)").arg(f, v);
        if (!w.slotTable.count(k) || !w.slotTable[k].record)
            return false;
        (*w.slotTable[k].record)[f] = v;
        return true;
    }
    QListWidget* messageList(int k) const override { return w.slotTable.count(k) ? w.slotTable.at(k).list : nullptr; }

private:
    World& w;
};

class FakeEntryBar : public velk6::EntryBarStandIn {
public:
    explicit FakeEntryBar(World& w) : w(w) {}
    int layoutListing(int m, bool a, bool b) override { w.log << QStringLiteral("layoutListing(%1,%2,%3)").arg(m).arg(a).arg(b); return 0; }
    void refreshListing(const QString& t, int k) override { w.log << QStringLiteral("refreshListing(%1,%2)").arg(t).arg(k); }

private:
    World& w;
};

class FakeDialogs : public velk6::DialogStandIn {
public:
    explicit FakeDialogs(World& w) : w(w) {}
    QWidget* dialog(documents::StateFlag flag) const override { return w.dialogs.count(flag) ? w.dialogs.at(flag) : nullptr; }
    void closeDialog(documents::StateFlag flag) override;
    std::optional<bool> askPassword(const QString& caption) override
    {
        w.log << QStringLiteral("askPassword(%1)").arg(caption);
        return w.passwordAnswer;
    }

private:
    World& w;
};

class FakeTables : public velk6::CapacityTableLibrary {
public:
    bool createWorks = true;
    bool worksAfterRegistering = true;
    int registrations = 0;
    bool create() override { return createWorks || (registrations > 0 && worksAfterRegistering); }
    bool registerLibrary() override { ++registrations; return true; }
    QString vision() const override { return QStringLiteral("6.1.2"); }
};

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

public:
    // The files velk6 needs: companions, d0.dll to d6.dll, tkdt6.tkb.
    void writeProgramFiles();
    void writeFile(const QString& name, const QByteArray& bytes);
    QByteArray readFile(const QString& name) const;
    QString programFile(const QString& name) const { return m_program + QLatin1Char('/') + name; }
    // A loaded main window on the fakes.
    velk6::MDIForm1& loadedWindow();
    // An item of the main window's menus or toolbar by name, used as a user
    // uses it (tests/common/menuinput.h) on the window shown and active; a
    // failure names why the input did not reach it.
    void useItem(const char* name);
    void useItem(QAction* item);
    // The row of the 文件 menu's listed documents that names doc; nullptr when none does.
    QAction* listedDocumentRow(const QString& doc);
    // Boxes shown so far, as "title|text".
    QStringList boxes() const;
    // Ctrl+P on velk6's main window; act runs once on the print dialog once
    // it shows (its load runs the task once, and lets events through, before
    // that). False when it never showed.
    bool onPrintDialog(const std::function<void(printing::FormPrint* dialog)>& act);

    QTemporaryDir m_dir;
    QString m_program;
    World world;
    std::unique_ptr<velk6::Velk6App> app;
    FakeTables* tables = nullptr;
};

// Whether the process has its SIGTERM handler in place (a companion's close
// handling stands).
using testsupport::catchesTerminate;

} // namespace shelltest
