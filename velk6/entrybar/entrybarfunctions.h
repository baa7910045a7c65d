/*
 * One object stands behind two interfaces: computation::EntryBarItems reads and writes captions,
 * value boxes, the edit box and the memory list, and ItemFunctions keeps the function table in
 * step when items change place. The reshaping operations take it as their ItemFunctions argument
 * and call emptyFunction and moveFunction while they shift the listing. Both sides work on the
 * same bar and host.
 */
#pragma once
// The entry bar's items as the custom functions address them (Text1, Label1,
// the edit box and the memory list), and the function table as the
// reshaping operations move and empty its entries.
#include "velk6/computation/entrybaritems.h"
#include "velk6/entrybar/entrybarstate.h"

namespace velk6::entrybar {

class EntryBar;
class EntryBarHost;

class FunctionItems : public computation::EntryBarItems, public ItemFunctions {
public:
    // Stores references and nothing else, so the bar and the host must exist before this object
    // and outlive it.
    FunctionItems(EntryBar& bar, EntryBarHost& host) : m_bar(bar), m_host(host) {}

    // computation::EntryBarItems
    int itemCount() const override;
    QString caption(int i) const override;
    void setCaption(int i, const QString& caption) override;
    QString captionTip(int i) const override;
    void setCaptionTip(int i, const QString& tip) override;
    void setCaptionsMovePointer(bool move) override;
    QString text(int i) const override;
    void setText(int i, const QString& text) override;
    QString textTip(int i) const override;
    void setTextTip(int i, const QString& tip) override;
    void setEnabled(int i, bool enabled) override;
    void setLocked(int i, bool locked) override;
    void setMaxLength(int i, int length) override;
    void setBackground(int i, computation::ItemColour colour) override;
    void setFocus(int i) override;
    int selStart(int i) const override;
    int selLength(int i) const override;
    void setSelection(int i, int start, int length) override;
    void setImeOff(int i) override;
    QString editBoxText() const override;
    void setEditBoxText(const QString& text) override;
    int editBoxSelStart() const override;
    int editBoxSelLength() const override;
    void setEditBoxSelection(int start, int length) override;
    void setEditBoxLocked(bool locked) override;
    void setEditBoxImeOff() override;
    void focusEditBox() override;
    void setMemoryList(const QStringList& entries) override;
    int editOrigin() const override;

    // ItemFunctions
    void emptyFunction(int item, const QString& caption) override;
    // The name may be empty: shifting single items passes an empty string, while a change of the
    // column count passes the moved item's caption.
    void moveFunction(int from, int to, const QString& name) override;

private:
    // Not owned. Reference members also rule out assigning one FunctionItems to another.
    EntryBar& m_bar;
    EntryBarHost& m_host;
};

} // namespace velk6::entrybar
