// A metering clerk's day with velk6 run as a real process on an X server with
// a window manager, at 1024x768 and at 1280x1024, every step a real mouse
// click or key press (xdotool): the program folder as the build makes it,
// welcome's 确定, 文件 > 新建, a batch and the first and last gauge of 1#罐
// typed through the entry cells with Enter, F5 on each gauge and 汇总 from the
// box that ends the last one, clicks on grid rows and cells, 保存, 退出,
// the document opened again, and the shipped ticket output as a PDF from the
// print dialog's preview.
//
// What is checked is what the clerk relies on: the document's database (the
// working copy while it is open, the saved file afterwards) against a
// calculation of this test's own, status panel 4 against the grid's current
// cell and the entry cell of the current column, and the PDF's text.
#include "tests/velk6/clerkday/freshfolder.h"
#include "tests/velk6/clerkday/handcalc.h"
#include "tests/velk6/realinput/velk6desk.h"

#include "platform/db/connection.h"
#include "platform/db/container.h"
#include "platform/db/recordset.h"
#include "platform/text/vbconv.h"
#include "platform/winui/programfolder.h"
#include "velk6/computation/gbtables.h"
#include "velk6/shell/capacitytables.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <array>
#include <functional>
#include <optional>

#include <gtest/gtest.h>

using namespace realinput;
using namespace handcalc;

// Failures show texts as text.
void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

QString s(const char* utf8) { return QString::fromUtf8(utf8); }

// Every character outside ASCII that the day types.
const QString kTyped = QString::fromUtf8("长江油柴收首次末罐管线发单");

class RealDay : public Velk6DeskTest<> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_program = m_dir.filePath(s("program"));
        m_docs = m_dir.filePath(s("docs"));
        QDir().mkpath(m_docs);
        // The program folder as the build fills it.
        const QString failed = freshfolder::fill(m_program, QStringLiteral(VELK_PROGRAM_DIR_BUILD));
        ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
        ASSERT_NO_FATAL_FAILURE(startX(GetParam(), kTyped));
    }

    void TearDown() override
    {
        grabOnFailure();
        stopVelk6();
    }

    // ---- the programs ---------------------------------------------------------

    void startProgram(QProcess& p, const QString& name, const QStringList& args, const QString& socket)
    {
        QProcessEnvironment env = m_x.environment(socket);
        env.insert(s("VELK_PROGRAM_FOLDER"), m_program);
        env.insert(s("VELK_CHANNEL_DIR"), m_dir.filePath(s("channel")));
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(m_docs);
        p.setStandardOutputFile(m_dir.filePath(name + s(".out")), QIODevice::Append);
        p.setStandardErrorFile(m_dir.filePath(name + s(".err")), QIODevice::Append);
        p.start(m_program + u'/' + name, args);
        ASSERT_TRUE(p.waitForStarted(10000)) << name.toStdString();
    }

    // welcome once on the fresh folder (确定 once it can be pressed), then
    // velk6 with its main window in front.
    void firstStart()
    {
        QProcess welcome;
        const Probe probe(m_dir.filePath(s("welcome.probe")));
        ASSERT_NO_FATAL_FAILURE(startProgram(welcome, s("welcome"), {}, probe.socket()));
        ASSERT_TRUE(waitFor([&] {
            return probe.windows().value(s("active")).toObject().value(s("name")).toString() == s("Form1")
                   && probe.widget(s("Command2")).value(s("enabled")).toBool();
        }, kStartWaitMs)) << "welcome's 确定 never became pressable";
        // A click while the window manager still places the window may miss.
        for (int i = 0; i < 3 && welcome.state() != QProcess::NotRunning; ++i) {
            m_x.click(rectOf(probe.widget(s("Command2")).value(s("rect"))));
            welcome.waitForFinished(kWaitMs / 3);
        }
        ASSERT_EQ(welcome.state(), QProcess::NotRunning) << "welcome stayed after 确定";
        ASSERT_TRUE(QFile::exists(m_program + s("/Options.dat")));
        ASSERT_NO_FATAL_FAILURE(runVelk6({}));
    }

    // velk6 started in the documents' folder with these arguments, its
    // output added to that of its earlier runs.
    void runVelk6(const QStringList& args)
    {
        ASSERT_NO_FATAL_FAILURE(startProgram(m_velk6, s("velk6"), args, m_probe.socket()));
        ASSERT_TRUE(waitFor([&] {
            return m_probe.windows().value(s("active")).toObject().value(s("name")).toString() == s("MDIForm1");
        }, kStartWaitMs)) << "velk6's main window did not come up in front";
    }

    void stopVelk6()
    {
        if (m_velk6.state() == QProcess::NotRunning)
            return;
        m_velk6.terminate();
        if (!m_velk6.waitForFinished(10000)) {
            m_velk6.kill();
            m_velk6.waitForFinished(5000);
        }
    }

    // ---- input --------------------------------------------------------------

    void press(const QString& keys) { ASSERT_TRUE(m_x.key(keys)); }

    // The entry cell of a field clicked, its text replaced by typing and
    // confirmed with Enter.
    void type(const QString& field, const QString& value)
    {
        QJsonObject item;
        ASSERT_TRUE(waitFor([&] {
            item = m_probe.entryItem(field);
            return item.value(s("enabled")).toBool();
        })) << "no entry cell for " << field.toStdString();
        ASSERT_NO_FATAL_FAILURE(clickAt(rectOf(item.value(s("rect")))));
        ASSERT_TRUE(waitFor([&] { return m_probe.entryItem(field).value(s("focus")).toBool(); }))
            << "the entry cell of " << field.toStdString() << " took no focus";
        press(s("End"));
        press(s("shift+Home"));
        if (value.isEmpty())
            press(s("BackSpace"));
        else
            ASSERT_TRUE(m_x.type(value));
        // The completion may offer the rest of an earlier value after what
        // was typed, selected: Delete drops it.
        waitFor([&] { return m_probe.entryItem(field).value(s("text")).toString().startsWith(value); });
        if (m_probe.entryItem(field).value(s("text")).toString() != value)
            press(s("Delete"));
        ASSERT_TRUE(waitFor([&] { return m_probe.entryItem(field).value(s("text")).toString() == value; }))
            << field.toStdString() << " shows " << m_probe.entryItem(field).value(s("text")).toString().toStdString();
        press(s("Return"));
    }

    // The modal box whose text holds `text`, answered with the button whose
    // caption begins with `button`; its texts.
    QString answerBox(const QString& text, const QString& button)
    {
        QJsonObject box;
        const bool up = waitFor([&] {
            box = m_probe.modal();
            return box.value(s("texts")).toVariant().toStringList().join(u'\n').contains(text);
        });
        const QString texts = box.value(s("texts")).toVariant().toStringList().join(u'\n');
        EXPECT_TRUE(up) << "no box saying " << text.toStdString() << "; modal: " << texts.toStdString();
        if (!up)
            return texts;
        QStringList captions;
        for (const QJsonValue& b : box.value(s("buttons")).toArray())
            captions << b.toObject().value(s("text")).toString();
        for (const QJsonValue& b : box.value(s("buttons")).toArray())
            if (b.toObject().value(s("text")).toString().startsWith(button)) {
                // A click while the window manager still places the box may miss.
                for (int i = 0; i < 3 && !m_probe.modal().isEmpty(); ++i) {
                    waitFor([&] { return m_probe.windows().value(s("active")).toObject().value(s("class")) == box.value(s("class")); },
                            kWaitMs / 3);
                    QJsonObject now;
                    for (const QJsonValue& c : m_probe.modal().value(s("buttons")).toArray())
                        if (c.toObject().value(s("text")).toString().startsWith(button))
                            now = c.toObject();
                    if (now.isEmpty())
                        break;
                    m_x.click(rectOf(now.value(s("rect"))));
                    waitFor([&] { return m_probe.modal().isEmpty(); }, kWaitMs / 3);
                }
                EXPECT_TRUE(m_probe.modal().isEmpty()) << "the box stayed: " << texts.toStdString();
                return texts;
            }
        ADD_FAILURE() << "no button " << button.toStdString() << " among " << captions.join(u' ').toStdString() << " on "
                      << texts.toStdString();
        return texts;
    }

    // ---- the database -----------------------------------------------------------

    // The open document's working copy.
    QString workCopy() const { return m_program + s("/1.tmp"); }

    static QString keyColumn(const QString& table) { return table == s("汇总") ? s("汇总号") : s("明细号"); }

    static std::optional<QStringList> keysIn(const QString& database, const QString& table)
    {
        db::Connection conn;
        if (!conn.open(database, db::Connection::Mode::ReadOnly).ok())
            return std::nullopt;
        db::Recordset rs(conn);
        if (!rs.open(QStringLiteral("select %1 from %2 order by %1").arg(keyColumn(table), table), {}, db::CursorType::Static,
                     db::LockType::ReadOnly))
            return std::nullopt;
        QStringList out;
        for (; !rs.eof(); (void)rs.moveNext())
            out << rs.text(0);
        return out;
    }
    // A stored value, "<Null>" for Null, nullopt when it cannot be read now
    // (the program may hold a write lock).
    static std::optional<QString> valueIn(const QString& database, const QString& table, const QString& column,
                                          const QString& key)
    {
        db::Connection conn;
        if (!conn.open(database, db::Connection::Mode::ReadOnly).ok())
            return std::nullopt;
        const auto v = conn.scalar(QStringLiteral("select [%1] from %2 where %3 = ?").arg(column, table, keyColumn(table)),
                                   {key});
        if (!v)
            return std::nullopt;
        return v->isNull() ? s("<Null>") : v->toString();
    }
    // Every field of a record but the key, as name=value.
    static std::optional<QStringList> recordIn(const QString& database, const QString& table, const QString& key)
    {
        db::Connection conn;
        if (!conn.open(database, db::Connection::Mode::ReadOnly).ok())
            return std::nullopt;
        db::Recordset rs;
        if (!rs.open(conn, QStringLiteral("select * from %1 where %2 = '%3'").arg(table, keyColumn(table), key)).ok() || rs.eof())
            return std::nullopt;
        QStringList out;
        for (int i = 0; i < rs.fieldCount(); ++i)
            if (rs.field(i).name() != keyColumn(table))
                out << rs.field(i).name() + u'=' + rs.text(rs.field(i).name());
        return out;
    }
    QStringList keys(const QString& table)
    {
        std::optional<QStringList> k;
        waitFor([&] { return (k = keysIn(workCopy(), table)).has_value(); });
        return k.value_or(QStringList{});
    }
    QString stored(const QString& table, const QString& column, const QString& key)
    {
        std::optional<QString> v;
        waitFor([&] { return (v = valueIn(workCopy(), table, column, key)).has_value(); });
        return v.value_or(s("<unreadable>"));
    }
    // Waits until the stored value is `want` (the program writes after the
    // event); the value last read.
    QString storedOnceIs(const QString& table, const QString& column, const QString& key, const QString& want)
    {
        QString v;
        waitFor([&] { return (v = stored(table, column, key)) == want; });
        return v;
    }

    // A new record added with Ctrl+N on the view, once it is stored; its key.
    // A batch is keyed by the time of its making and a counter of three
    // digits, its ★ "新" alone (Ctrl+N gives no serial number); a detail
    // record, without an administrator, takes the first of the batch's keys
    // -0000 to -9999 not yet used, with the batch's ship name in ★.
    QString addRecord(const QString& table)
    {
        QStringList before;
        const QString key = addedRecord(table, before);
        if (key.isEmpty())
            return key;
        if (table == s("汇总")) {
            EXPECT_TRUE(QRegularExpression(s("^\\d{15}$")).match(key).hasMatch()) << key.toStdString();
            EXPECT_EQ(stored(table, s("★"), key), s("新"));
            return key;
        }
        const QStringList batches = keys(s("汇总"));
        if (batches.size() != 1)
            return key;   // the tests here keep one batch a document
        const QString batch = batches[0];
        QString expected;
        for (int i = 0; i <= 9999 && expected.isEmpty(); ++i) {
            const QString k = batch + QStringLiteral("-%1").arg(i, 4, 10, QLatin1Char('0'));
            if (!before.contains(k))
                expected = k;
        }
        EXPECT_EQ(key, expected);
        EXPECT_EQ(stored(table, s("★"), key), stored(s("汇总"), s("船名"), batch)) << key.toStdString();
        return key;
    }
    // The record added with Ctrl+N; the table's keys before it.
    QString addedRecord(const QString& table, QStringList& before)
    {
        before = keys(table);
        EXPECT_TRUE(waitFor([&] { return m_probe.action(s("Edit_新建记录")).value(s("enabled")).toBool(); }))
            << "编辑 > 添加记录 is grey; focus on "
            << compact(m_probe.ask(s("focus"))).toStdString() << ", panel 4 "
            << m_probe.statusPanel(4).toStdString();
        press(s("ctrl+n"));
        QStringList now;
        waitFor([&] { return (now = keys(table)).size() == before.size() + 1; });
        for (const QString& k : now)
            if (!before.contains(k))
                return k;
        ADD_FAILURE() << "Ctrl+N added no record to " << table.toStdString();
        return {};
    }

    // ---- the grid and panel 4 -------------------------------------------------

    int column(const QString& caption)
    {
        const QJsonArray headers = m_probe.grid().value(s("headers")).toArray();
        for (int c = 0; c < headers.size(); ++c)
            if (headers[c].toString().trimmed() == caption)
                return c;
        ADD_FAILURE() << "the grid has no column " << caption.toStdString();
        return 0;
    }

    // Status panel 4, the grid's current cell and the entry cell of the
    // current column name one record; the row and column of the current cell.
    std::pair<int, int> expectOneRecordNamed(const std::string& after)
    {
        const QJsonObject g = m_probe.grid();
        const int row = g.value(s("row")).toInt(), col = g.value(s("column")).toInt();
        const QString panel = m_probe.statusPanel(4);
        EXPECT_TRUE(panel.startsWith(QStringLiteral("第 %1行 %2列").arg(row + 1).arg(col + 1)))
            << after << ": panel 4 says " << panel.toStdString() << ", the grid's current cell is row " << row + 1
            << " column " << col + 1;
        const QString caption = g.value(s("headers")).toArray().at(col).toString().trimmed();
        const QJsonObject item = m_probe.entryItem(caption);
        if (!item.isEmpty()) {
            EXPECT_EQ(item.value(s("text")).toString(), g.value(s("current")).toArray().at(col).toString())
                << after << ": the entry cell of " << caption.toStdString() << " shows another record than the grid";
        }
        return {row, col};
    }

    // Every caption of the entry bar has the room of its cell to be read in,
    // not a sliver beside its value box.
    void expectCaptionsReadable(const std::string& where)
    {
        int captions = 0;
        for (const QJsonValue& v : m_probe.ask(s("entry")).value(s("items")).toArray()) {
            const QJsonObject item = v.toObject();
            if (item.value(s("caption")).toString().isEmpty())
                continue;
            ++captions;
            const QRect room = rectOf(item.value(s("captionRoom"))), cell = rectOf(item.value(s("rect")));
            EXPECT_GE(room.width(), cell.width() / 2)
                << where << ": the caption " << item.value(s("caption")).toString().toStdString() << " has "
                << room.width() << " pixels beside a cell of " << cell.width();
        }
        EXPECT_GT(captions, 0) << where;
    }

    // Every number in the rows in view is shown whole, not cut to "1.0…"
    // nor filled with "#" (at least one number unless noneIsFine).
    void expectNumbersShownWhole(const std::string& where, bool noneIsFine = false)
    {
        static const QRegularExpression number(QStringLiteral("^-?[0-9]+(\\.[0-9]+)?$"));
        const QJsonObject g = m_probe.grid();
        const QJsonArray headers = g.value(s("headers")).toArray();
        int numbers = 0;
        for (const QJsonValue& r : g.value(s("visible")).toArray()) {
            const QJsonArray texts = r.toObject().value(s("texts")).toArray();
            const QJsonArray shown = r.toObject().value(s("shown")).toArray();
            for (int c = 0; c < texts.size(); ++c) {
                const QString text = texts[c].toString();
                if (!number.match(text).hasMatch() || shown[c].toString().isEmpty())
                    continue;
                ++numbers;
                EXPECT_EQ(shown[c].toString(), text) << where << ": " << headers[c].toString().toStdString();
            }
        }
        if (!noneIsFine) {
            EXPECT_GT(numbers, 0) << where;
        }
    }

    // The n-th data column wholly in view.
    int shownColumn(int n)
    {
        QJsonArray shown = m_probe.grid().value(s("shownColumns")).toArray();
        if (!shown.isEmpty() && shown.first().toInt() == 0)
            shown.removeFirst();
        EXPECT_GT(shown.size(), n) << "too few columns in view";
        return shown.at(std::min(n, int(shown.size()) - 1)).toInt();
    }
    void clickCell(int row, int col)
    {
        ASSERT_NO_FATAL_FAILURE(clickAt(rectOf(m_probe.ask(QStringLiteral("cell %1 %2").arg(row).arg(col)).value(s("rect")))));
    }
    void clickRowHeader(int row)
    {
        ASSERT_NO_FATAL_FAILURE(clickAt(rectOf(m_probe.ask(QStringLiteral("rowheader %1 0").arg(row)).value(s("rect")))));
    }

    // ---- the day's parts ------------------------------------------------------

    // 文件 > 新建 and the batch typed on the summary table; the batch's key.
    QString newDocumentWithBatch()
    {
        menu({s("File_文件"), s("File_新建new")});
        EXPECT_TRUE(waitFor([&] { return !m_probe.entryItem(s("船名")).isEmpty(); }))
            << "the new document's entry bar has no cell 船名";
        QStringList batches = keys(s("汇总"));
        if (batches.isEmpty())
            addRecord(s("汇总"));
        batches = keys(s("汇总"));
        EXPECT_EQ(batches.size(), 1);
        const QString batch = batches.value(0);
        type(s("船名"), s("长江油588"));
        type(s("品名"), s("柴油"));
        type(s("动向"), s("收"));
        EXPECT_EQ(storedOnceIs(s("汇总"), s("船名"), batch, s("长江油588")), s("长江油588"));
        return batch;
    }

    // 查询 > 明细表 > one of the batch's detail views.
    void showDetails(const char* view)
    {
        menu({s("qUery_查看"), s("qUery_明细表"), s(view)});
        EXPECT_TRUE(waitFor([&] { return !m_probe.grid().value(s("none")).toBool() && !m_probe.entryItem(s("品名")).isEmpty(); }));
    }

    // A gauge of 1#罐 typed into a new record; its key.
    QString typeGauge(const Gauge& g, const QString& time)
    {
        const QStringList before = keys(s("罐明细"));
        // Showing a batch without records gives it a first, empty one to type
        // into (its fields hold empty texts).
        const QString tank = before.size() == 1 ? stored(s("罐明细"), s("罐号"), before[0]) : QString();
        const QString key = before.size() == 1 && (tank.isEmpty() || tank == s("<Null>")) ? before[0]
                                                                                         : addRecord(s("罐明细"));
        type(s("时间"), time);
        type(s("罐号"), s("1#罐"));
        type(s("品名"), s("柴油"));
        type(s("首／末"), s(g.mark));
        type(s("液位_m"), QString::number(g.level, 'f', 3));
        type(s("明水高_m"), QString::number(g.water, 'f', 3));
        type(s("油温_℃"), QString::number(g.oilTemp, 'f', 1));
        type(s("视温度_℃"), QString::number(g.testTemp, 'f', 1));
        type(s("视密度_g／cm3"), QString::number(g.testDensity, 'f', 4));
        type(s("含水率％"), s("0"));
        // The record that holds the gauge (typing the time may start a new one).
        const QString level = QString::number(g.level, 'f', 3);
        QString holder;
        EXPECT_TRUE(waitFor([&] {
            for (const QString& k : keys(s("罐明细")))
                if (stored(s("罐明细"), s("液位_m"), k) == level && stored(s("罐明细"), s("首／末"), k) == s(g.mark))
                    holder = k;
            return !holder.isEmpty();
        })) << "no record holds the gauge typed into " << key.toStdString();
        return holder;
    }

    // The hand calculation of both gauges.
    std::array<HandCalc, 2> handCalcs()
    {
        // Worked out once: the capacity-table library stays on the first
        // folder it was created on.
        static std::optional<std::array<HandCalc, 2>> done;
        if (!done)
            done = workHandCalcs();
        return *done;
    }
    std::array<HandCalc, 2> workHandCalcs()
    {
        winui::setProgramFolder(m_program);
        velk6::CapacityTableLibrary tables;
        EXPECT_TRUE(tables.create());
        std::array<HandCalc, 2> out;
        const auto gb = computation::programTables();
        if (!tables.object() || !gb)
            return out;
        gaugetab::_velktankRdqn& tank = *tables.object();
        tank.setWorkDate(QDateTime(QDate(2024, 12, 2), QTime(0, 0)));
        tank.setTankName(s("1#罐"));
        for (int i = 0; i < 2; ++i)
            out[size_t(i)] = handCalc(tank, *gb, kGauges[i]);
        return out;
    }

    // The day up to both gauges computed and the batch totalled from the box
    // that ends the last computation; the batch and the two gauges' keys.
    struct Day {
        QString batch;
        QStringList gauges;
    };
    Day dayUpToTheTotal(const std::function<void()>& batchTyped = {})
    {
        Day d;
        d.batch = newDocumentWithBatch();
        if (batchTyped)
            batchTyped();
        showDetails("qUery_汇总明细(1)");
        for (int i = 0; i < 2; ++i) {
            d.gauges << typeGauge(kGauges[i], i == 0 ? s("2024-12-2 8:00:00") : s("2024-12-2 16:00:00"));
            // The clerk picks the record in the grid and computes it.
            clickCell(m_probe.grid().value(s("row")).toInt(), shownColumn(0));
            EXPECT_TRUE(waitFor([&] { return m_probe.action(s("Run_计算运行")).value(s("enabled")).toBool(); }))
                << "计算 is grey; panel 4 says " << m_probe.statusPanel(4).toStdString();
            press(s("F5"));
            if (i == 1)
                answerBox(s("汇总吗"), s("汇总"));
            EXPECT_TRUE(waitFor([&] { return stored(s("罐明细"), s("毛油量_t"), d.gauges.last()) != s("<Null>"); }))
                << "F5 computed no mass";
            if (i == 0) {
                EXPECT_TRUE(waitFor([&] { return m_probe.statusPanel(4).contains(s("计算完毕")); }))
                    << "panel 4 says " << m_probe.statusPanel(4).toStdString();
            }
            // The clerk looks at the result in the grid before the next gauge.
            clickCell(m_probe.grid().value(s("row")).toInt(), shownColumn(0));
        }
        return d;
    }

    // The modal window whose class ends with `name`, once it has the keys and
    // the window manager has placed it: a key pressed or a click made before
    // goes to the window behind it, however soon the window shows.
    bool modalUp(const char* name)
    {
        return !m_probe.modalWithKeys([&](const QJsonObject& m) { return m.value(s("class")).toString().endsWith(s(name)); })
                    .isEmpty();
    }

    // The file dialog up with the keys, `path` typed into its name box and
    // shown there whole, and Return.
    bool answerFileDialog(const QString& path)
    {
        if (!modalUp("QFileDialog"))
            return false;
        const QRect name = settledRect([&] { return rectOf(m_probe.widget(s("fileNameEdit")).value(s("rect"))); });
        if (name.isEmpty() || !m_x.click(name))
            return false;
        press(s("ctrl+a"));
        if (!m_x.type(path)
            || !waitFor([&] { return m_probe.widget(s("fileNameEdit")).value(s("text")).toString() == path; }))
            return false;
        press(s("Return"));
        return true;
    }

    // 文件 > 保存 of the new document: its file dialog answered with a path.
    void saveAs(const QString& path)
    {
        press(s("ctrl+w"));
        ASSERT_TRUE(answerFileDialog(path)) << "保存 of a new document asked for no file name, or the name did not take: "
                                            << m_probe.widget(s("fileNameEdit")).value(s("text")).toString().toStdString();
        ASSERT_TRUE(waitFor([&] { return QFile::exists(path); })) << "no file saved";
        answerBox(s("另存为...完毕"), s("确定"));
    }

    // The ticket's PDF through Ctrl+P, the task box, 预览 and the preview's
    // 输出PDF; its text.
    QString ticketPdf(const QString& pdf)
    {
        press(s("ctrl+p"));
        EXPECT_TRUE(modalUp("FormPrint")) << "Ctrl+P showed no print dialog";
        EXPECT_NO_FATAL_FAILURE(choosePrintTask(s("罐收发油单")));
        press(s("alt+v"));
        QJsonObject pdfButton;
        EXPECT_TRUE(waitFor([&] { return (pdfButton = m_probe.action(s("actionPdf"))).value(s("enabled")).toBool(); }))
            << "预览 showed no preview with 输出PDF";
        // One click, once the window manager has placed the preview: a click
        // more would land on the file dialog it opens.
        clickAt(settledRect([&] { return rectOf(m_probe.action(s("actionPdf")).value(s("rect"))); }));
        EXPECT_TRUE(answerFileDialog(pdf)) << "输出PDF asked for no file, or the name did not take: "
                                           << m_probe.widget(s("fileNameEdit")).value(s("text")).toString().toStdString();
        EXPECT_TRUE(waitFor([&] { return QFileInfo(pdf).size() > 0; })) << "no PDF written";
        QProcess text;
        text.start(s("pdftotext"), {s("-layout"), pdf, s("-")});
        EXPECT_TRUE(text.waitForFinished(kWaitMs));
        return QString::fromUtf8(text.readAllStandardOutput());
    }

    QString m_docs;
};

} // namespace

TEST_P(RealDay, FromAFreshFolderToTheTicketsPdf)
{
    ASSERT_NO_FATAL_FAILURE(firstStart());
    const Day day = dayUpToTheTotal();
    ASSERT_FALSE(HasFailure());

    // Every computed quantity against the hand calculation, and the total.
    const auto hand = handCalcs();
    for (int i = 0; i < 2; ++i) {
        const QString& k = day.gauges[i];
        EXPECT_EQ(stored(s("罐明细"), s("表载体积_m3"), k), hand[i].vt) << i;
        EXPECT_EQ(stored(s("罐明细"), s("明水体积_m3"), k), hand[i].vw) << i;
        EXPECT_EQ(stored(s("罐明细"), s("标准密度_g／cm3"), k), hand[i].density20) << i;
        EXPECT_EQ(stored(s("罐明细"), s("VCF"), k), hand[i].vcf) << i;
        EXPECT_EQ(stored(s("罐明细"), s("标准体积_m3"), k), hand[i].v20) << i;
        EXPECT_EQ(stored(s("罐明细"), s("毛油量_t"), k), hand[i].gross) << i;
    }
    const QString receipt = fixed(text::val(hand[1].gross) - text::val(hand[0].gross), 3);
    EXPECT_EQ(stored(s("罐明细"), s("收付毛量_t"), day.gauges[1]), receipt);
    EXPECT_EQ(storedOnceIs(s("汇总"), s("罐毛量_t"), day.batch, receipt), receipt);
    // The view opened on an empty record; the computed values are shown whole.
    expectNumbersShownWhole("the computed gauges");
    grab(s("day"));

    // Clicks on the grid's cells and rows: panel 4, the current cell and the
    // entry cell of its column name one record after each.
    const int level = shownColumn(1), temp = shownColumn(3);
    const struct {
        const char* what;
        int row, col;
        bool header;
    } clicks[] = {
        {"a cell of the first row", 0, level, false},
        {"a cell of the second row", 1, temp, false},
        {"the same cell again", 1, temp, false},
        {"another column of the first row", 0, temp, false},
        {"the second row's header", 1, 0, true},
        {"a cell after the row header", 0, level, false},
        {"a cell of the last row", -1, level, false},
    };
    for (auto c : clicks) {
        if (c.row < 0)
            c.row = m_probe.grid().value(s("rows")).toInt() - 1;
        if (c.header)
            clickRowHeader(c.row);
        else
            clickCell(c.row, c.col);
        const bool moved = waitFor([&] { return m_probe.grid().value(s("row")).toInt() == c.row; });
        EXPECT_TRUE(moved) << c.what << ": the current row stayed " << m_probe.grid().value(s("row")).toInt();
        if (!c.header) {
            EXPECT_TRUE(waitFor([&] { return m_probe.grid().value(s("column")).toInt() == c.col; })) << c.what;
            waitFor([&] {
                return m_probe.statusPanel(4).startsWith(QStringLiteral("第 %1行 %2列").arg(c.row + 1).arg(c.col + 1));
            });
            expectOneRecordNamed(c.what);
        }
    }

    // 保存 into a file of the clerk's choice: the saved file holds the day.
    const QString path = m_docs + s("/长江油588.rcdf");
    ASSERT_NO_FATAL_FAILURE(saveAs(path));
    {
        const QString image = m_dir.filePath(s("saved.db"));
        ASSERT_TRUE(db::extractContainer(path, image).ok());
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(valueIn(image, s("罐明细"), s("毛油量_t"), day.gauges[i]).value_or(QString()), hand[i].gross) << i;
        EXPECT_EQ(valueIn(image, s("汇总"), s("罐毛量_t"), day.batch).value_or(QString()), receipt);
    }

    // 文件 > 退出, and the document opened again as velk6 starts on it.
    menu({s("File_文件"), s("File_退出")});
    answerBox(s("确实要退出软件吗"), s("退出软件"));
    ASSERT_TRUE(m_velk6.waitForFinished(kWaitMs)) << "velk6 did not end on 退出";
    ASSERT_NO_FATAL_FAILURE(runVelk6({path}));
    ASSERT_TRUE(waitFor([&] { return m_probe.grid().value(s("rows")).toInt() >= 1; })) << "the document shows no records";
    expectCaptionsReadable("the reopened document's batch");
    showDetails("qUery_汇总明细(1)");
    expectCaptionsReadable("the reopened document's tank details");
    ASSERT_TRUE(waitFor([&] { return m_probe.grid().value(s("rows")).toInt() >= 2; }));
    // The last gauge's row, by its level.
    int last = -1;
    const int levelColumn = column(s("液位_m"));
    for (const QJsonValue& r : m_probe.grid().value(s("visible")).toArray())
        if (r.toObject().value(s("texts")).toArray().at(levelColumn).toString() == QString::number(kGauges[1].level, 'f', 3))
            last = r.toObject().value(s("row")).toInt();
    ASSERT_GE(last, 0) << "the reopened document shows no row of the last gauge";
    clickCell(last, shownColumn(1));
    waitFor([&] { return m_probe.grid().value(s("row")).toInt() == last; });
    expectOneRecordNamed("a click after reopening");
    EXPECT_TRUE(waitFor([&] {
        return m_probe.entryItem(s("液位_m")).value(s("text")).toString() == QString::number(kGauges[1].level, 'f', 3);
    })) << "the entry bar shows 液位_m " << m_probe.entryItem(s("液位_m")).value(s("text")).toString().toStdString();

    // The shipped ticket as a PDF: the batch, the tank and the receipt.
    const QString text = ticketPdf(m_docs + s("/罐收发油单.pdf"));
    EXPECT_TRUE(text.contains(day.batch)) << text.toStdString();
    EXPECT_TRUE(text.contains(s("1#罐"))) << text.toStdString();
    EXPECT_TRUE(text.contains(receipt)) << text.toStdString();
}

// 汇总 of a fresh document shows every number whole at the widths the grid
// gives its columns: with the batch just typed and after its gauges were
// computed and totalled, shown again from 查询 > 汇总表.
TEST_P(RealDay, TheTotalsShowWholeOnAFreshDocumentAndAfterTheComputation)
{
    ASSERT_NO_FATAL_FAILURE(firstStart());
    const Day day = dayUpToTheTotal([&] { expectNumbersShownWhole("the fresh document's 汇总", true); });
    ASSERT_FALSE(HasFailure());
    menu({s("qUery_查看"), s("qUery_汇总表")});
    ASSERT_TRUE(waitFor([&] {
        const QJsonObject g = m_probe.grid();
        return g.value(s("headers")).toArray().at(0).toString().trimmed() == s("汇总号")
               && g.value(s("current")).toArray().at(0).toString() == day.batch;
    })) << "查询 > 汇总表 did not show the batch";
    // The totals are in the record before they are looked at.
    ASSERT_TRUE(waitFor([&] { return stored(s("汇总"), s("罐毛量_t"), day.batch) != s("<Null>"); }));
    expectNumbersShownWhole("汇总 after the computation");
    grab(s("totals"));
}

// The shipped ticket pairs the batch's first and last gauge of the tank: both
// levels, both masses and the receipt between them.
TEST_P(RealDay, TheTicketShowsBothGaugesOfTheTank)
{
    ASSERT_NO_FATAL_FAILURE(firstStart());
    const Day day = dayUpToTheTotal();
    ASSERT_FALSE(HasFailure());
    const auto hand = handCalcs();
    const QString text = ticketPdf(m_docs + s("/罐收发油单.pdf"));
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(text.contains(QString::number(kGauges[i].level, 'f', 3))) << i << text.toStdString();
        EXPECT_TRUE(text.contains(hand[i].v20)) << i << text.toStdString();
        EXPECT_TRUE(text.contains(hand[i].gross)) << i << text.toStdString();
    }
}

// Gauge after gauge from the keyboard alone: F5 right after the entry cells,
// Ctrl+N right after F5, the next gauge typed and F5 again. The command state
// after each step leaves 编辑 and 计算 usable without a click on the grid.
TEST_P(RealDay, GaugeAfterGaugeFromTheKeyboardAlone)
{
    ASSERT_NO_FATAL_FAILURE(firstStart());
    newDocumentWithBatch();
    showDetails("qUery_汇总明细(1)");
    expectCaptionsReadable("a new document's tank details");
    const QString first = typeGauge(kGauges[0], s("2024-12-2 8:00:00"));
    press(s("F5"));
    ASSERT_TRUE(waitFor([&] { return m_probe.statusPanel(4).contains(s("计算完毕")); }));
    for (const char* menuName : {"Edit_编辑", "Run_计算运行", "qUery_查看", "View_视图", "Tool_工具"})
        EXPECT_TRUE(m_probe.action(s(menuName)).value(s("enabled")).toBool()) << menuName << " is grey after F5";
    const QString second = typeGauge(kGauges[1], s("2024-12-2 16:00:00"));
    EXPECT_NE(second, first);
    press(s("F5"));
    answerBox(s("汇总吗"), s("汇总"));
    EXPECT_TRUE(waitFor([&] { return stored(s("罐明细"), s("毛油量_t"), second) != s("<Null>"); }))
        << "F5 right after typing computed nothing; panel 4 says " << m_probe.statusPanel(4).toStdString();
}

// A gauge's whole row copied, a record added, its row selected and the copy
// pasted: the new record holds every field but the key, and the menus are
// usable afterwards.
TEST_P(RealDay, ARecordCopiedIntoANewOneHoldsEveryFieldButTheKey)
{
    ASSERT_NO_FATAL_FAILURE(firstStart());
    newDocumentWithBatch();
    showDetails("qUery_汇总明细(1)");
    const QString first = typeGauge(kGauges[0], s("2024-12-2 8:00:00"));
    ASSERT_FALSE(HasFailure());
    clickRowHeader(0);
    ASSERT_TRUE(waitFor([&] { return m_probe.action(s("Edit_复制")).value(s("enabled")).toBool(); }));
    press(s("ctrl+Insert"));
    const QString added = addRecord(s("罐明细"));
    ASSERT_FALSE(added.isEmpty());
    ASSERT_TRUE(waitFor([&] { return m_probe.grid().value(s("rows")).toInt() == 2; }));
    clickRowHeader(1);
    menu({s("Edit_编辑"), s("Edit_粘贴")});
    const QStringList copied = recordIn(workCopy(), s("罐明细"), first).value_or(QStringList{});
    QStringList pasted;
    waitFor([&] { return (pasted = recordIn(workCopy(), s("罐明细"), added).value_or(QStringList{})) == copied; });
    EXPECT_EQ(pasted, copied);
    EXPECT_FALSE(copied.isEmpty());
    EXPECT_TRUE(waitFor([&] { return m_probe.statusPanel(4) == s(" ... 粘贴完毕"); })) << m_probe.statusPanel(4).toStdString();
    EXPECT_TRUE(waitFor([&] { return m_probe.action(s("Edit_编辑")).value(s("enabled")).toBool()
                                     && m_probe.action(s("Run_计算运行")).value(s("enabled")).toBool(); }))
        << "the menus stayed disabled after the paste";
}

// An oil temperature left empty on a pipeline record: F5 computes, the ★
// line saying what could not be computed is in the box that ends the
// computation and in the status bar, at every F5, and the record's 油温_℃
// and 环境温度_℃ stay empty.
TEST_P(RealDay, AnEmptyOilTemperatureStaysEmptyAndItsStarLineShows)
{
    ASSERT_NO_FATAL_FAILURE(firstStart());
    newDocumentWithBatch();
    showDetails("qUery_汇总明细(2)");
    QStringList rows = keys(s("管线明细"));
    const QString key = rows.isEmpty() ? addRecord(s("管线明细")) : rows[0];
    type(s("时间"), s("2024-12-2 16:30:00"));
    type(s("管线号"), s("1#管线"));
    type(s("品名"), s("柴油"));
    type(s("视温度_℃"), s("21.0"));
    type(s("视密度_g／cm3"), s("0.8390"));
    type(s("含水率％"), s("0"));
    ASSERT_FALSE(HasFailure());
    // The computation's last line in the message list, one for each F5.
    const auto computed = [&] { return m_probe.lines(s("List1")).filter(s("记录计算完毕")).size(); };
    for (int run = 0; run < 2; ++run) {
        press(s("F5"));
        // A record that closes no measurement ends without a box; a box that
        // ends the computation carries the star lines. Either way the
        // computation's last line comes: after the box that asks, before the
        // one that tells a fault (up by the time the line can be seen).
        ASSERT_TRUE(waitFor([&] { return !m_probe.modal().isEmpty() || computed() > run; }))
            << "run " << run << ": F5 neither ended nor showed a box";
        const QJsonObject box = m_probe.modal();
        if (!box.isEmpty()) {
            const QString texts = box.value(s("texts")).toVariant().toStringList().join(u'\n');
            EXPECT_TRUE(texts.contains(u'★')) << "run " << run << ": " << texts.toStdString();
            const QJsonArray buttons = box.value(s("buttons")).toArray();
            if (!buttons.isEmpty())
                clickAt(rectOf(buttons.last().toObject().value(s("rect"))));
        }
        EXPECT_TRUE(waitFor([&] { return m_probe.modal().isEmpty() && computed() > run; }));
        bool starShown = false;
        for (int p = 1; p <= 7; ++p)
            starShown = starShown || m_probe.statusPanel(p).contains(u'★');
        EXPECT_TRUE(starShown) << "run " << run << ": no ★ line in the status bar";
        for (const QString& field : {s("油温_℃"), s("环境温度_℃")}) {
            const QString value = stored(s("管线明细"), field, key);
            EXPECT_TRUE(value.isEmpty() || value == s("<Null>")) << "run " << run << ": " << value.toStdString();
        }
    }
}

// A density typed key by key, 40 and 120 ms apart, over the completion of
// earlier values: after Enter the record holds what was typed, character for
// character; typing the start of an earlier value, Delete drops its offered
// rest.
TEST_P(RealDay, TypingOverTheCompletionKeyByKeyStoresWhatWasTyped)
{
    ASSERT_NO_FATAL_FAILURE(firstStart());
    newDocumentWithBatch();
    showDetails("qUery_汇总明细(1)");
    const QString density = s("视密度_g／cm3");
    // The cell clicked, its text selected and typed over; Delete drops an
    // offered rest when asked; the text it then shows.
    auto typeOver = [&](const QString& text, int delayMs, bool dropOffer) {
        QJsonObject item;
        EXPECT_TRUE(waitFor([&] { return (item = m_probe.entryItem(density)).value(s("enabled")).toBool(); }));
        clickAt(rectOf(item.value(s("rect"))));
        EXPECT_TRUE(waitFor([&] { return m_probe.entryItem(density).value(s("focus")).toBool(); }));
        press(s("End"));
        press(s("shift+Home"));
        EXPECT_TRUE(m_x.type(text, delayMs));
        waitFor([&] { return m_probe.entryItem(density).value(s("text")).toString().startsWith(text); });
        if (dropOffer)
            press(s("Delete"));
        return m_probe.entryItem(density).value(s("text")).toString();
    };
    const QStringList rows = keys(s("罐明细"));
    const QString a = rows.isEmpty() ? addRecord(s("罐明细")) : rows[0];
    EXPECT_EQ(typeOver(s("0.83950000"), 60, true), s("0.83950000"));
    press(s("Return"));
    EXPECT_EQ(storedOnceIs(s("罐明细"), density, a, s("0.83950000")), s("0.83950000"));
    const QString b = addRecord(s("罐明细"));
    EXPECT_EQ(typeOver(s("0.8395"), 60, true), s("0.8395"));
    press(s("Return"));
    EXPECT_EQ(storedOnceIs(s("罐明细"), density, b, s("0.8395")), s("0.8395"));
    for (const int delay : {40, 120}) {
        SCOPED_TRACE(delay);
        const QString c = addRecord(s("罐明细"));
        EXPECT_EQ(typeOver(s("0.862"), delay, false), s("0.862"));
        press(s("Return"));
        EXPECT_EQ(storedOnceIs(s("罐明细"), density, c, s("0.862")), s("0.862"));
    }
    const QString d = addRecord(s("罐明细"));
    EXPECT_EQ(typeOver(s("0.83"), 120, true), s("0.83"));
    press(s("Return"));
    EXPECT_EQ(storedOnceIs(s("罐明细"), density, d, s("0.83")), s("0.83"));
}

// A level above the tank's height, its unit box answered, then an
// impossible time: the time box puts the stored time back, and the record
// keeps it; the grid and the entry bar show the same time.
TEST_P(RealDay, AnImpossibleTimeAfterTheUnitBoxLeavesTheStoredTime)
{
    ASSERT_NO_FATAL_FAILURE(firstStart());
    newDocumentWithBatch();
    showDetails("qUery_汇总明细(1)");
    const QStringList rows = keys(s("罐明细"));
    const QString key = rows.isEmpty() ? addRecord(s("罐明细")) : rows[0];
    type(s("时间"), s("2024-12-2 13:15:00"));
    type(s("罐号"), s("1#罐"));
    // The time typed is written as the next item takes the input.
    QString before;
    ASSERT_TRUE(waitFor([&] {
        before = stored(s("罐明细"), s("时间"), key);
        return before.startsWith(s("2024-12-2 13:15"));
    })) << before.toStdString();
    type(s("液位_m"), s("98"));
    answerBox(s("液位的单位应为"), s("知道了"));
    type(s("时间"), s("2024-2-30 8:00"));
    answerBox(s("注意时间格式"), s("取消"));
    EXPECT_TRUE(waitFor([&] { return m_probe.entryItem(s("时间")).value(s("text")).toString().startsWith(s("2024-12-2 13:15")); }))
        << m_probe.entryItem(s("时间")).value(s("text")).toString().toStdString();
    // The grid's cell is clicked: the record is written with the stored time.
    clickCell(m_probe.grid().value(s("row")).toInt(), shownColumn(0));
    EXPECT_TRUE(waitFor([&] { return m_probe.modal().isEmpty(); }));
    EXPECT_EQ(stored(s("罐明细"), s("时间"), key), before);
    EXPECT_EQ(stored(s("罐明细"), s("液位_m"), key), s("98"));
    expectOneRecordNamed("after the time box");
}

INSTANTIATE_TEST_SUITE_P(Screens, RealDay, testing::Values(QSize(1024, 768), QSize(1280, 1024)), screenName);

