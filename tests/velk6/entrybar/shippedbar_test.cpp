// The entry bar of a new document made from the shipped template: every
// table kind has its cells, bound to the table's input fields, and on a
// 1024 x 768 screen no caption or cell is cut; saving and reopening keeps
// the layout.
#include "tests/velk6/tablewindow/gridfixture.h"

#include "velk6/program/docslot.h"
#include "velk6/entrybar/entrybar.h"
#include "velk6/entrybar/entrybaritems.h"
#include "velk6/shell/mdiform1.h"
#include "velk6/shell/velk6app.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>

using namespace gridtest;
using velk6::entrybar::EntryBar;

namespace {

class ShippedBar : public GridTest {
protected:
    EntryBar& bar() { return *dynamic_cast<EntryBar*>(app->services.entryBar.get()); }

    // The named items of the bar as it stands: caption text per item.
    QStringList captions()
    {
        QStringList out;
        for (int i = 1; bar().items().label(i); ++i)
            if (bar().items().label(i)->isVisible() && !bar().items().label(i)->text().trimmed().isEmpty())
                out << bar().items().label(i)->text().trimmed();
        return out;
    }
    // Every shown caption's text fits its label, and every label and cell
    // lies inside the bar.
    void expectNothingCut(const QString& table)
    {
        QWidget* strip = app->mainWindow().Picture3[2];
        for (int i = 1; bar().items().label(i); ++i) {
            QLabel* l = bar().items().label(i);
            QLineEdit* t = bar().items().text(i);
            if (!l->isVisible() || l->text().trimmed().isEmpty())
                continue;
            EXPECT_LE(QFontMetrics(l->font()).horizontalAdvance(l->text()), l->contentsRect().width())
                << table.toStdString() << ' ' << l->text().toStdString();
            const QRect inBar(l->mapTo(strip, QPoint(0, 0)), l->size());
            EXPECT_TRUE(strip->rect().contains(inBar)) << table.toStdString() << ' ' << l->text().toStdString();
            ASSERT_TRUE(t->isVisible()) << l->text().toStdString();
            EXPECT_TRUE(strip->rect().contains(QRect(t->mapTo(strip, QPoint(0, 0)), t->size())))
                << table.toStdString() << ' ' << l->text().toStdString();
            EXPECT_GE(t->height(), QFontMetrics(t->font()).height()) << l->text().toStdString();
        }
    }
    void shot(const QString& name)
    {
        const QString dir = QDir::temp().filePath(QStringLiteral("velk6-shipped-bar"));
        QDir().mkpath(dir);
        app->mainWindow().grab().save(dir + u'/' + name + QStringLiteral(".png"));
    }
};

} // namespace

TEST_F(ShippedBar, EveryTableHasItsCellsAt1024x768)
{
    start();
    showWindow();
    velk6::MDIForm1& form = app->mainWindow();
    form.showNormal();
    form.resize(1024, 768);
    QApplication::processEvents();
    newDocument();
    QApplication::processEvents();

    const struct {
        const char* action;
        QString table;
        QStringList expected;
    } views[] = {
        {"qUery_汇总表", QStringLiteral("汇总"),
         {"开始时间", "结束时间", "船名", "品名", "动向", "货主", "地点", "申请人", "申请地点", "保温", "计量", "复核", "★", "备注"}},
        {"qUery_浏览明细(1)", QStringLiteral("罐明细"),
         {"时间", "罐号", "品名", "首／末", "液位_m", "明水高_m", "保温", "油温_℃", "视温度_℃", "视密度_g／cm3", "含水率％",
          "环境温度_℃", "★", "备注"}},
        {"qUery_浏览明细(2)", QStringLiteral("管线明细"),
         {"时间", "管线号", "品名", "首／末", "管线长度_m", "管线内径_m", "保温", "油温_℃", "视温度_℃", "视密度_g／cm3",
          "含水率％", "环境温度_℃", "★", "备注"}},
        {"qUery_浏览明细(3)", QStringLiteral("流量计明细"),
         {"时间", "流量计号", "品名", "首／末", "首次读数_m3", "末次读数_m3", "修正系数", "油温_℃", "视温度_℃",
          "视密度_g／cm3", "含水率％", "压力_kPa", "★", "备注"}},
        {"qUery_浏览明细(4)", QStringLiteral("车船明细"),
         {"时间", "车船号", "表号／舱号", "品名", "首／末", "液位_m", "明水高_m", "吃水差_m", "油温_℃", "视温度_℃",
          "视密度_g／cm3", "含水率％", "环境温度_℃", "备注"}},
    };
    for (const auto& v : views) {
        trigger(v.action);
        QApplication::processEvents();
        EXPECT_EQ(captions(), v.expected) << v.table.toStdString();
        expectNothingCut(v.table);
        shot(v.table);
    }

    // Saved and opened again, the document keeps its bar.
    const QString doc = saveAsAndClose(QStringLiteral("新.rcdf"));
    open(doc);
    trigger("qUery_浏览明细(1)");
    QApplication::processEvents();
    EXPECT_EQ(captions(), views[1].expected);
}
