/*
 * Keeps in public fields what an entry bar and a main window would hold, so that computation code
 * can run without widgets. A test fills the fields, passes the objects as the two interfaces and
 * afterwards reads what was stored or counted. PlainItems covers the items and the edit box,
 * PlainHost the document, its option texts and the editing state. The two share nothing, so a test
 * that needs them to agree must set both. Values are stored as given, with no range checks or
 * notifications.
 */
#pragma once
// Plain stand-ins for the entry bar's items and for the main window as the
// custom functions see them (tests and benchmarks).
#include "velk6/computation/customfunctions.h"
#include "velk6/computation/entrybaritems.h"

#include <QMap>
#include <QStringList>
#include <cstdlib>
#include <vector>

namespace calctest {

// An item starts enabled but locked, so code that opens it for typing leaves a visible change.
struct Item {
    QString caption, captionTip, text, textTip;
    bool enabled = true, locked = true, imeOff = false;
    int maxLength = 0, selStart = 0, selLength = 0;
    computation::ItemColour colour = computation::ItemColour::buttonFace;
};

class PlainItems : public computation::EntryBarItems {
public:
    // The number of items is fixed here. Indexes run from 0 to count - 1 and are not checked by
    // at(), so a test must create as many items as its functions address.
    explicit PlainItems(int count) : items(std::size_t(count)) {}

    std::vector<Item> items;
    QString box;
    int boxStart = 0, boxLength = 0;
    bool boxLocked = true, boxImeOff = false, boxFocused = false, movePointer = true;
    // -1 means that no item has been given the focus yet.
    int focused = -1;
    QStringList memoryList;
    int origin = 2;

    Item& at(int i) { return items[std::size_t(i)]; }
    const Item& at(int i) const { return items[std::size_t(i)]; }

    int itemCount() const override { return int(items.size()); }
    QString caption(int i) const override { return at(i).caption; }
    void setCaption(int i, const QString& c) override { at(i).caption = c; }
    QString captionTip(int i) const override { return at(i).captionTip; }
    void setCaptionTip(int i, const QString& t) override { at(i).captionTip = t; }
    void setCaptionsMovePointer(bool move) override { movePointer = move; }
    QString text(int i) const override { return at(i).text; }
    void setText(int i, const QString& t) override { at(i).text = t; }
    QString textTip(int i) const override { return at(i).textTip; }
    void setTextTip(int i, const QString& t) override { at(i).textTip = t; }
    void setEnabled(int i, bool e) override { at(i).enabled = e; }
    void setLocked(int i, bool l) override { at(i).locked = l; }
    void setMaxLength(int i, int n) override { at(i).maxLength = n; }
    void setBackground(int i, computation::ItemColour c) override { at(i).colour = c; }
    void setFocus(int i) override { focused = i; }
    int selStart(int i) const override { return at(i).selStart; }
    int selLength(int i) const override { return at(i).selLength; }
    // Start and length are not clipped to the text, so a test sees exactly what was asked for.
    void setSelection(int i, int s, int l) override { at(i).selStart = s; at(i).selLength = l; }
    // Works one way: no method switches it back, so a test that reuses an item resets the field
    // itself.
    void setImeOff(int i) override { at(i).imeOff = true; }
    QString editBoxText() const override { return box; }
    void setEditBoxText(const QString& t) override { box = t; }
    int editBoxSelStart() const override { return boxStart; }
    int editBoxSelLength() const override { return boxLength; }
    void setEditBoxSelection(int s, int l) override { boxStart = s; boxLength = l; }
    void setEditBoxLocked(bool l) override { boxLocked = l; }
    void setEditBoxImeOff() override { boxImeOff = true; }
    void focusEditBox() override { boxFocused = true; }
    void setMemoryList(const QStringList& e) override { memoryList = e; }
    int editOrigin() const override { return origin; }
};

class PlainHost : public computation::FunctionHost {
public:
    int version = 5;
    int table = 1;
    bool locked = false;
    QList<computation::RecordField> record;
    QStringList messages;              // tag + "|" + text
    QMap<int, QString> texts;          // optionTexts
    // Spans by position; a position that is not entered counts as 1.
    QMap<int, int> spans;
    int headerSaves = 0;
    int changes = 0;
    int editItem = 0;
    computation::FuncEditState state{1, QStringLiteral("1"), QStringLiteral("罐明细"), QStringLiteral("B0001")};
    QString currentKey = QStringLiteral("200801010000001-0001");
    bool gridsEditable = true;

    // There is no window, so code using this host has to manage with a null parent.
    QWidget* mainWindow() const override { return nullptr; }
    int formatVersion() const override { return version; }
    int currentTable() const override { return table; }
    bool entryBarLocked() const override { return locked; }
    QList<computation::RecordField> currentRecord() const override { return record; }
    void messageListAdd(const QString& tag, const QString& text) override { messages << tag + QLatin1Char('|') + text; }
    // A text that was never set reads as an empty string.
    QString optionText(int i) const override { return texts.value(i); }
    void setOptionText(int i, const QString& t) override { texts[i] = t; }
    int itemSpan(int p) const override { return spans.value(p, 1); }
    // Saving only counts: texts are already stored by setOptionText, and the counter shows whether
    // the code asked for a save.
    void saveHeader() override { ++headerSaves; }
    void documentChanged() override { ++changes; }
    int funcEditItem() const override { return editItem; }
    void setFuncEditItem(int i) override { editItem = i; }
    computation::FuncEditState currentState() const override { return state; }
    void restoreState(const computation::FuncEditState& s) override { state = s; }
    // The first 15 characters are the batch: 200801010000001-0001 gives 200801010000001.
    void takeBatchOfCurrentRecord() override { state.batch = currentKey.left(15); }
    void showBatchSummary() override {}
    void setGridsEditable(bool e) override { gridsEditable = e; }
    void processEvents() override {}

    // The sign of the table number is dropped, so tables 1 and -1 share text 62. The setter below
    // uses the same index, which keeps the pair consistent with optionText.
    QString functions() const { return texts.value(61 + std::abs(table)); }
    void setFunctions(const QString& t) { texts[61 + std::abs(table)] = t; }
};

} // namespace calctest
