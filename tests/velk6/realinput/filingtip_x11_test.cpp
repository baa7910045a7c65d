// velk6 run as a real process on an X server with a window manager, at
// 1024x768 and 1280x1024, on the ship table of a batch: the filing balloon
// (备案数据摘要) that the vessel's cell shows while its number is typed lies
// over the cells beside it. Only X shows where a click on the balloon goes:
// it reaches the cell under the balloon, which closes; a key typed elsewhere
// closes it as well, and it stays away while the clerk types elsewhere. And
// a text another program put on the clipboard, pasted into 品名 with
// Shift+Insert, cut with a box and confirmed by Enter, is in the working
// copy at once.
#include "tests/velk6/realinput/velk6desk.h"

#include "platform/db/connection.h"

#include <QJsonArray>

#include <gtest/gtest.h>

using namespace realinput;

namespace {

QString s(const char* utf8) { return QString::fromUtf8(utf8); }

const QString kVessel = s("表号／舱号");

class FilingTipX11 : public Velk6DeskTest<> {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(makeDesk(1));
        ASSERT_NO_FATAL_FAILURE(startX(GetParam()));
        ASSERT_NO_FATAL_FAILURE(startVelk6());
        ASSERT_NO_FATAL_FAILURE(showDocument(1));
        // 查询 > 明细表 > the batch's ship table: its record to type into.
        ASSERT_NO_FATAL_FAILURE(menu({s("qUery_查看"), s("qUery_明细表"), s("qUery_汇总明细(4)")}));
        ASSERT_TRUE(waitFor([&] { return !m_probe.entryItem(kVessel).isEmpty() && m_probe.modal().isEmpty(); }))
            << "the ship table's entry bar did not show";
    }

    // The balloon's window standing, empty when none is.
    QJsonObject balloonWindow() const
    {
        for (const QJsonValue& w : m_probe.windows().value(s("windows")).toArray())
            if (w.toObject().value(s("class")).toString() == s("QTipLabel"))
                return w.toObject();
        return {};
    }
    QRect balloon() const { return rectOf(balloonWindow().value(s("rect"))); }
    QString balloonText() const { return balloonWindow().value(s("text")).toString(); }
    QRect cellOf(const QString& caption) const { return rectOf(m_probe.entryItem(caption).value(s("rect"))); }
    QString focusName() const { return m_probe.ask(s("focus")).value(s("name")).toString(); }

    // The vessel's cell clicked, a number typed there with the pointer
    // resting on it, and the balloon up; where it stands.
    QRect balloonOverTheBar(const QString& number)
    {
        EXPECT_NO_FATAL_FAILURE(clickEntry(kVessel));
        EXPECT_TRUE(m_x.type(number));
        QRect tip;
        EXPECT_TRUE(waitFor([&] { return !(tip = balloon()).isEmpty(); })) << "the balloon did not come";
        EXPECT_TRUE(balloonText().contains(s("备案数据摘要"))) << balloonText().toStdString();
        return tip;
    }
};

} // namespace

// Every entry cell the balloon lies over takes the click aimed at it through
// the balloon, which closes; the value typed then goes into that cell. A key
// typed in another cell closes the balloon as well, and typing there does not
// bring it back over the bar.
TEST_P(FilingTipX11, TheBalloonLetsTheClickThroughAndClosesAtTheNextClickOrKeyElsewhere)
{
    const QRect tip = balloonOverTheBar(s("9"));
    ASSERT_FALSE(tip.isEmpty());
    grab(s("filingtip-up"));
    const QRect vessel = cellOf(kVessel);
    QStringList covered;
    for (const QJsonValue& v : m_probe.entryItems()) {
        const QJsonObject item = v.toObject();
        const QRect r = rectOf(item.value(s("rect"))).intersected(tip);
        if (item.value(s("caption")).toString() != kVessel && item.value(s("enabled")).toBool() && r.width() > 4
            && r.height() > 4 && !vessel.contains(r.center()))
            covered << item.value(s("caption")).toString();
    }
    ASSERT_FALSE(covered.isEmpty()) << "the balloon covers no cell of the bar";
    int typed = 0;
    for (const QString& caption : covered) {
        SCOPED_TRACE(caption.toStdString());
        QRect under;
        if (covered.indexOf(caption) > 0) {
            // Up again over the bar for the next cell.
            ASSERT_FALSE((under = balloonOverTheBar(QString::number(++typed % 10))).isEmpty());
        } else {
            under = tip;
        }
        const QRect cell = cellOf(caption).intersected(under);
        if (cell.width() <= 4 || cell.height() <= 4)
            continue;   // this time the balloon stands elsewhere
        const QString name = m_probe.entryItem(caption).value(s("name")).toString();
        ASSERT_TRUE(m_x.click(cell.center()));
        EXPECT_TRUE(waitFor([&] { return focusName() == name; })) << "the click did not reach the cell under the balloon: "
                                                                  << focusName().toStdString();
        EXPECT_TRUE(waitFor([&] { return balloon().isEmpty(); })) << "the click left the balloon up";
        ASSERT_TRUE(m_x.key(s("ctrl+a")));
        ASSERT_TRUE(m_x.type(s("0.85")));   // a value every covered field takes without a warning
        EXPECT_TRUE(waitFor([&] { return m_probe.entryItem(caption).value(s("text")).toString() == s("0.85"); }))
            << m_probe.entryItem(caption).value(s("text")).toString().toStdString();
        EXPECT_TRUE(balloon().isEmpty()) << "typing elsewhere brought the balloon back";
    }

    // A key elsewhere: the balloon, up again while the pointer comes back
    // onto the vessel's cell, closes at the next key typed in another cell.
    const QString other = covered.first();
    ASSERT_NO_FATAL_FAILURE(clickAt(cellOf(other).adjusted(0, 0, 0, -cellOf(other).height() / 2)));
    ASSERT_TRUE(waitFor([&] { return focusName() == m_probe.entryItem(other).value(s("name")).toString(); }));
    ASSERT_TRUE(m_x.xdo({s("mousemove"), QString::number(vessel.center().x()), QString::number(vessel.center().y())}));
    ASSERT_TRUE(waitFor([&] { return !balloon().isEmpty(); })) << "the balloon did not come on the pointer's return";
    ASSERT_TRUE(m_x.type(s("7")));
    EXPECT_TRUE(waitFor([&] { return balloon().isEmpty(); })) << "a key elsewhere left the balloon up";
    EXPECT_TRUE(waitFor([&] { return m_probe.entryItem(other).value(s("text")).toString().endsWith(u'7'); }));
}

// Shift+Insert of a 30-character text into 品名 of the ship table and of the
// summary (10 and 20 bytes): the cell takes what fits and a box says so; the box answered with
// Enter or a click and Enter pressed in the cell, the working copy holds what the cell
// shows before the row changes, as it does for a typed value.
TEST_P(FilingTipX11, APastedValueConfirmedByEnterIsWrittenAtOnce)
{
    const QString text = s("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123");
    QProcess owner;
    owner.setProcessEnvironment(m_x.environment(m_dir.filePath(s("clipowner.probe"))));
    owner.start(QStringLiteral(CLIPOWNER_PATH), {text});
    ASSERT_TRUE(owner.waitForStarted(10000));
    ASSERT_TRUE(waitFor([&] { return owner.canReadLine() || owner.waitForReadyRead(100); })) << "the clipboard was not set";
    const struct {
        const char* table;
        const char* keyColumn;
        const char* key;
        QStringList menu;
        bool clickTheBox;   // the box answered by a click on its button, else by Enter
        const char* fillBox;   // what the box of the next cell's Enter fill says, if one comes
    } tables[] = {
        // No vessel to carry the next cell's value from.
        {"车船明细", "明细号", "B00000000000001-0000", {}, false, "沿袭失败"},
        {"汇总", "汇总号", "B00000000000001", {s("qUery_查看"), s("qUery_汇总表")}, true, nullptr},
    };
    for (const auto& t : tables) {
        SCOPED_TRACE(t.table);
        if (!t.menu.isEmpty()) {
            ASSERT_NO_FATAL_FAILURE(menu(t.menu));
            ASSERT_TRUE(waitFor([&] { return m_probe.grid().value(s("headers")).toArray().contains(s(t.keyColumn)); }));
        }
        const auto stored = [&] {
            db::Connection conn;
            if (!conn.open(m_program + s("/1.tmp"), db::Connection::Mode::ReadOnly).ok())
                return s("<unreadable>");
            const auto v = conn.scalar(QStringLiteral("select 品名 from %1 where %2 = ?").arg(s(t.table), s(t.keyColumn)),
                                       {s(t.key)});
            return v ? v->toString() : s("<unreadable>");
        };
        const QString before = stored();
        ASSERT_NE(before, s("<unreadable>"));

        const QJsonObject product = m_probe.entryItem(s("品名"));
        ASSERT_NO_FATAL_FAILURE(clickAt(rectOf(product.value(s("rect")))));
        ASSERT_TRUE(waitFor([&] { return focusName() == product.value(s("name")).toString(); }));
        ASSERT_TRUE(m_x.key(s("shift+Insert")));
        const QJsonObject box = m_probe.modalWithKeys([](const QJsonObject& m) {
            return m.value(s("texts")).toVariant().toStringList().join(u' ').contains(s("内容超长"));
        });
        ASSERT_FALSE(box.isEmpty()) << "no box for the text cut";
        if (t.clickTheBox) {
            const QJsonArray buttons = box.value(s("buttons")).toArray();
            ASSERT_EQ(buttons.size(), 1);
            ASSERT_NO_FATAL_FAILURE(clickAt(rectOf(buttons[0].toObject().value(s("rect")))));
        } else {
            ASSERT_TRUE(m_x.key(s("Return")));
        }
        ASSERT_TRUE(waitFor([&] { return m_probe.modal().isEmpty() && focusName() == product.value(s("name")).toString(); }))
            << "the box stayed, or the cell did not get the keys back";
        const QString shown = m_probe.entryItem(s("品名")).value(s("text")).toString();
        EXPECT_NE(shown, before);
        EXPECT_TRUE(shown.contains(s("ABCDEF"))) << shown.toStdString();
        ASSERT_TRUE(m_x.key(s("Return")));
        EXPECT_TRUE(waitFor([&] { return stored() == shown; })) << "the working copy holds " << stored().toStdString();
        // The box of the next cell's Enter fill answered, once it has the keys.
        if (t.fillBox) {
            const QJsonObject fill = m_probe.modalWithKeys([&](const QJsonObject& m) {
                return m.value(s("texts")).toVariant().toStringList().join(u' ').contains(s(t.fillBox));
            });
            ASSERT_FALSE(fill.isEmpty()) << "no box saying " << t.fillBox << ": " << compact(m_probe.modal()).toStdString();
            ASSERT_TRUE(m_x.key(s("Return")));
        }
        ASSERT_TRUE(waitFor([&] { return m_probe.modal().isEmpty(); }));
    }
    owner.kill();
    owner.waitForFinished(5000);
}

INSTANTIATE_TEST_SUITE_P(Screens, FilingTipX11, testing::Values(QSize(1024, 768), QSize(1280, 1024)), screenName);
