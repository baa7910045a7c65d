/*
 * Lets a test run EntryCells without a window: the test fills public fields of FakeHost, calls the
 * cells, then reads back what they wrote into those same fields. The cells and the host point at
 * each other. EntryCells holds the host from construction, and the host calls Text1_Change back
 * once HostTest::SetUp has set its cells pointer. Host members not overridden here fall through to
 * QuietHost. HostTest also puts the program folder on a temporary directory and scripts the
 * message boxes, and TearDown takes both settings back.
 */
#pragma once
// A plain-value stand-in for the main window, its active document and the
// current record, for driving the entry cells and the edit box.
#include "tests/velk6/entrycells/quiethost.h"
#include "velk6/entrycells/entrycells.h"

#include "velk6/computation/vesselstate.h"

#include "platform/text/vbdate.h"

#include <gtest/gtest.h>

#include "common/msgbox.h"
#include "platform/winui/programfolder.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QHash>
#include <QMap>
#include <QStringList>
#include <QVector>

namespace velk6::entrycells::test {

// Opening with WriteOnly empties an existing file, so the bytes replace its content. A file that
// can't be opened is passed over without a word, and the test sees it only when it reads back.
inline void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

// A missing file and an empty one both come back as an empty array; a test that must tell them
// apart has to check for the file itself.
inline QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One application for the whole test process (fonts, message boxes).
inline void ensureApp()
{
    // Qt allows one application object per process, so a second fixture must find the first one
    // here instead of making another.
    if (QApplication::instance())
        return;
    // QApplication keeps a reference to argc and uses argv for as long as it lives, so these are
    // static. The application is not deleted and outlasts every test.
    static int argc = 1;
    static char arg0[] = "entrycells_test";
    static char* argv[] = {arg0, nullptr};
    new QApplication(argc, argv);
}

struct FakeItem {
    QString caption;
    QString field;
    QString text {};
    QString tip {};
    CellColour colour = CellColour::buttonFace;
    bool input = true;
    bool locked = false;
};

struct Balloon {
    int index;
    QString title, text;
    QColor colour;
    int icon;
    int anchor;
};

class FakeHost : public QuietHost {
public:
    QString folder;
    EntryState state;
    // Handed out by reference through focus(), as state and vesselState are through entry() and
    // vessel(), so the cells change these fields in place and a test sees it at once.
    velk6::EditFocus focusState;
    computation::VesselState vesselState;
    QHash<int, bool> flags;
    int table = 1;
    QString status;
    bool modified = false;
    // Counts the calls of markEdited, because the status text "..." looks the same after one edit
    // as after two.
    int editedMarks = 0;
    QString admin = QStringLiteral(" ");
    QMap<QString, QVariant> record;       // absent key: no such field
    QHash<QString, int> sizes;
    QString key = QStringLiteral("261214093000123-0001");
    QVector<FakeItem> items{FakeItem{}};  // item 0 is the template
    int columns = 5;
    int mode = 1;
    QVector<int> fieldSlots = QVector<int>(31, 0);
    int focused = 0;
    QString editBox;
    QList<Balloon> balloons;
    QList<int> destroyed;
    QStringList commits;                  // "caption|text|keepFocus"
    QString oil, shell, tank;
    bool recordVisible = true;
    int group = 0;
    QString mainProd;
    // Written by setRecordProduct only. Code that calls recordProduct() through the host interface
    // doesn't see this field and gets QuietHost's empty text.
    QString recordProduct;
    bool recordInsulated = false;
    int funcItem = 0;
    EntryCells* cells = nullptr;

    // Items are numbered from 1 in the order given: two items make itemCount() 2 and items.size()
    // 3. The list is replaced directly, so no Text1_Change runs for the starting texts.
    void setItems(const QList<FakeItem>& list)
    {
        items = {FakeItem{}};
        for (const FakeItem& i : list)
            items << i;
    }

    QString programFolder() const override { return folder; }
    bool optionFlag(int i) const override { return flags.value(i); }
    EntryState& entry() override { return state; }
    velk6::EditFocus& focus() override { return focusState; }
    int funcEditItem() const override { return funcItem; }
    bool slotActive() const override { return true; }
    int currentTable() const override { return table; }
    QString tableName() const override { return QStringLiteral("罐明细"); }
    QString statusText() const override { return status; }
    void setStatusText(const QString& t) override { status = t; }
    void setModified() override { modified = true; }
    QString adminLetter() const override { return admin; }
    QString mainProduct() const override { return mainProd; }
    void setRecordProduct(const QString& p, bool ins) override { recordProduct = p; recordInsulated = ins; }
    void markEdited() override { status = QStringLiteral("..."); ++editedMarks; }
    // A column missing from the record and one holding Null both give nullopt; setField tells them
    // apart, refusing the first and accepting the second.
    std::optional<QString> field(const QString& c) const override
    {
        if (!record.contains(c) || record.value(c).isNull())
            return std::nullopt;
        return record.value(c).toString();
    }
    bool setField(const QString& c, const QVariant& v) override
    {
        if (!record.contains(c))
            return false;
        // Any column with 时间 in its name is treated as a date-time. An empty text becomes Null,
        // and a text that isDate rejects returns false with the old value kept.
        if (c.contains(QStringLiteral("时间")) && !v.isNull()) {   // a date-time field
            if (v.toString().isEmpty()) {
                record[c] = QVariant();
                return true;
            }
            if (!text::isDate(v.toString()))
                return false;
        }
        record[c] = v;
        return true;
    }
    int definedSize(const QString& c) const override { return sizes.value(c); }
    QString currentKey() const override { return key; }
    bool cancelRecordEdit() override { return true; }
    bool recordGone() const override { return false; }
    bool tellBusy(const QString&) override { return false; }
    bool updateRecord() override { return true; }
    int itemCount() const override { return int(items.size()) - 1; }
    int listingColumns() const override { return columns; }
    int listingMode() const override { return mode; }
    QString itemField(int i) const override { return items.value(i).field; }
    // QVector::value gives 0 for an index outside the 31 slots, so an unknown slot reads the same
    // as an unset one.
    int fieldSlot(int c) const override { return fieldSlots.value(c); }
    QString caption(int i) const override { return items.value(i).caption; }
    // The caption test also rules out the template and indexes past the end: both read as a
    // default FakeItem, whose input is true but whose caption is empty.
    bool isInputItem(int i) const override { return items.value(i).input && !items.value(i).caption.isEmpty(); }
    QString cellText(int i) const override { return items.value(i).text; }
    void setCellText(int i, const QString& t) override
    {
        // Setting the text a cell already has fires no change. This ends the recursion when
        // Text1_Change writes the same text back into its own cell.
        if (i <= 0 || i >= items.size() || items[i].text == t)
            return;
        // The text is stored before the call, so the handler reads the new text through
        // cellText().
        items[i].text = t;
        if (cells)
            cells->Text1_Change(i);
    }
    QString cellTip(int i) const override { return items.value(i).tip; }
    void setCellTip(int i, const QString& t) override { if (i > 0 && i < items.size()) items[i].tip = t; }
    CellColour cellColour(int i) const override { return items.value(i).colour; }
    void setCellColour(int i, CellColour c) override { if (i > 0 && i < items.size()) items[i].colour = c; }
    void setCellLocked(int i, bool l) override { if (i > 0 && i < items.size()) items[i].locked = l; }
    bool focusCell(int i) override
    {
        if (i <= 0 || i >= items.size())
            return false;
        focused = i;
        return true;
    }
    QString editBoxText() const override { return editBox; }
    void setEditBoxText(const QString& t) override { editBox = t; }
    computation::VesselState& vessel() override { return vesselState; }
    QString tankName() const override { return tank; }
    QString oilType() const override { return oil; }
    QString tankShell() const override { return shell; }
    void showBalloon(int index, const QString& title, const QString& text, const QColor& colour, int icon,
                     int anchor) override
    {
        balloons << Balloon{index, title, text, colour, icon, anchor};
    }
    void destroyBalloon(int index) override { destroyed << index; }
    void showNullMark(int) override {}
    bool currentRecordVisible() const override { return recordVisible; }
    // Only noted in the list; the record keeps its value, so a test checks the commit here and not
    // through field().
    void commitEditText(const QString& caption, const QString& text, int keepFocus) override
    {
        commits << caption + u'|' + text + u'|' + QString::number(keepFocus);
    }
    int selectedGroup() const override { return group; }
    void selectGroup(int g) override { group = g; }
};

// A temporary program folder with scripted message boxes, and the host on it.
class HostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureApp();
        // A failed assertion leaves SetUp at once, before the program folder is pointed at a
        // directory that doesn't exist.
        ASSERT_TRUE(dir.isValid());
        winui::setProgramFolder(dir.path());
        host.folder = dir.path();
        host.cells = &cells;
        // Starts each test with an empty script, so answers and boxes of an earlier test don't
        // count in this one.
        common::scriptAnswers({});
    }
    void TearDown() override
    {
        common::clearScript();
        winui::setProgramFolder(QString());
    }

    // The order matters: cells takes a reference to host when it is built, so host has to come
    // first, and being destroyed in reverse order, cells goes before the host it refers to.
    QTemporaryDir dir;
    FakeHost host;
    EntryCells cells{host};
};

} // namespace velk6::entrycells::test
