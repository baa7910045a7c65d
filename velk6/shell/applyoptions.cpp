// MDIForm1: reading Options.dat into the store and applying the store to the
// main window, the bar placements included.
#include "velk6/shell/mdiform1.h"

#include "velk6/shell/barstack.h"
#include "velk6/shell/velk6app.h"
#include "common/msgbox.h"
#include "common/optionsfile.h"
#include "platform/text/clock.h"
#include "platform/winui/programfolder.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QToolBar>

namespace velk6 {

namespace {
const QString kAutoMark = QStringLiteral("【自动算法】");

// Marks item d - 1 of a submenu with "【自动算法】" and no other item.
void markAutomatic(MDIForm1& form, const char* array, int items, QChar digit)
{
    const int d = digit.isDigit() && digit.unicode() <= '9' ? digit.digitValue() : 0;
    for (int i = 0; i < items; ++i) {
        QAction* a = form.action(QStringLiteral("%1(%2)").arg(QString::fromUtf8(array)).arg(i));
        if (!a)
            continue;
        QString caption = a->text();
        caption.remove(kAutoMark);
        if (i == d - 1)
            caption += kAutoMark;
        a->setText(caption);
    }
}
// What is wrong with Options.dat for the option store: missing, empty, or
// cut short; empty when it is whole.
QString optionsFileFault(const QString& path)
{
    if (!QFile::exists(path))
        return QStringLiteral("不存在");
    const std::optional<QStringList> items = common::readOptionsFile(path);
    if (!items)
        return QStringLiteral("无法读取");
    if (items->isEmpty())
        return QStringLiteral("是空文件");
    if (items->size() < common::optionsFileLeastItems)
        return QStringLiteral("不完整(只有%1行，应有%2行)").arg(items->size()).arg(optionsFileItems);
    return {};
}

// An Options.dat that is missing, empty or cut short gives no options at
// all (no bars, no caption): the user is told, and the options are made
// again from the shipped Options0.dat as the first run makes them. A damaged
// file is kept beside it.
void replaceDamagedOptionsFile(QWidget* owner)
{
    const QString path = winui::programFile(QStringLiteral("Options.dat"));
    const QString shipped = winui::programFile(QStringLiteral("Options0.dat"));
    const QString fault = optionsFileFault(path);
    if (fault.isEmpty() || !QFile::exists(shipped))
        return;
    QString text = QStringLiteral("选项文件") + path + fault + QStringLiteral("。");
    const QString kept = path + QStringLiteral(".bak");
    if (QFileInfo(path).size() > 0) {
        QFile::remove(kept);
        if (QFile::rename(path, kept))
            text += QStringLiteral("\n原文件已改名为") + kept + QStringLiteral("。");
    }
    QFile defaults(shipped);
    QString error;
    if (defaults.open(QIODevice::ReadOnly)
        && common::writeOptionsFile(path, common::firstRunOptionItems(defaults.readAll(), text::clock::now()), &error))
        text += QStringLiteral("\n现按出厂设置") + shipped + QStringLiteral("重建选项。");
    else
        text += QStringLiteral("\n按出厂设置") + shipped + QStringLiteral("重建选项失败：") + error;
    common::myMsgBox(owner, text, QStringLiteral("选项文件"), common::Exclamation, QStringLiteral("知道了"));
}
} // namespace

void MDIForm1::loadOptions(int mode)
{
    OptionStore& o = m_app.options;
    if (mode == 0) {
        replaceDamagedOptionsFile(this);
        o.readFile(winui::programFile(QStringLiteral("Options.dat")));
    }

    Check1->setChecked(o.flag(flagAutoGroup));
    setWindowTitle(o.text(textTitle));
    auto check = [this](const char* name, bool on) {
        if (QAction* a = action(QString::fromUtf8(name)))
            a->setChecked(on);
    };
    check("View_列表排序", o.flag(flagSortedMemoryLists));
    check("View_焦点填空", o.flag(flagEnterFills));
    check("RK_Listing_焦点填空", o.flag(flagEnterFills));
    check("qUery_隐藏作废", o.flag(flagHideVoid));
    check("RK_Format_隐藏废记录", o.flag(flagHideVoid));
    if (QAction* a = action(QStringLiteral("Run_明细计算(2)")))
        a->setText(o.text(textSpare1SchemeName) + QStringLiteral("(&1)"));
    if (QAction* a = action(QStringLiteral("Run_明细计算(3)")))
        a->setText(o.text(textSpare2SchemeName) + QStringLiteral("(&2)"));
    o.voidFilter = o.flag(flagHideVoid) ? QStringLiteral(" and not ★ like '%作废%'") : QString();

    DocumentServices& docs = *m_app.services.documents;
    const int cur = docs.currentSlot();
    if (docs.stateFlag(flagDocumentOpen))
        m_app.services.grid->applyGridLayout(cur);
    if (docs.stateFlag(documentFlag(cur)) && cur > 0)
        m_app.services.entryBar->refreshListing(docs.tableName(cur), docs.currentTable(cur));

    check("View_记录表行首显示", o.flag(flagScrollTracking));
    check("RK_Format_首列跟踪", o.flag(flagScrollTracking));

    const QString& summary = o.text(textSummaryAutoCalc);
    markAutomatic(*this, "Run_分类汇总_选择", 5, summary.size() > 0 ? summary[0] : QChar());
    markAutomatic(*this, "Run_汇总合计_选择", 7, summary.size() > 1 ? summary[1] : QChar());

    applyBarPlacements();
}

void MDIForm1::applyBarPlacements()
{
    OptionStore& o = m_app.options;
    std::array<BarPlacement, 4> placements;
    for (int b = 0; b < 4; ++b)
        placements[b] = BarPlacement::parse(o.text(placementText(b)));

    if (QAction* open = toolbarButton(2))
        open->setToolTip(o.flag(flagOpenShared)
                             ? QStringLiteral("单击共享打开,Shift+单击独占打开,") + QStringLiteral("右击文档管理器")
                             : QStringLiteral("单击独占打开,Shift+单击共享打开,") + QStringLiteral("右击文档管理器"));
    static const char* const kSwitches[4] = {"View_工具栏", "View_编辑栏", "View_记录清单", "View_状态栏"};
    for (int b = 0; b < 4; ++b) {
        bars->bar(b + 1)->setVisible(placements[b].visible);
        if (QAction* a = action(QString::fromUtf8(kSwitches[b])))
            a->setChecked(placements[b].visible);
    }
    bars->stack().stack(placements);
    bars->relayout();
}

QString MDIForm1::barPlacementText(int bar) const
{
    const QWidget* w = bars->bar(bar);
    const int align = bars->stack().edgeOf(bar) == Edge::Top ? 1 : 2;
    return BarPlacement::format(w && !w->isHidden(), align, bars->barTopTwips(bar));
}

void MDIForm1::refreshBarPlacements()
{
    for (int b = 1; b <= 4; ++b)
        m_app.options.text(placementText(b - 1)) = barPlacementText(b);
}

} // namespace velk6
