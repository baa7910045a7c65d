// The scheme editor side by side with its yardsticks (run in one go):
//   BM_EditorOnAPreset     备用1方案 loaded into the editor: 2,000 tanks from
//                          the capacity tables, 15 name lists of 1,000 names,
//                          a third of every list ticked
//   BM_ReadListsAndTanks   reading the same 15 files item by item and
//                          getAllTanksName of a new capacity-table object
//   BM_OptOK               the commit of 常用方案 with 1,000 ticked tanks into
//                          a container store of three groups of 1,000 entries
//   BM_StoreWithAHashSet   building the same store with a hash set of the
//                          ticked entries
#include "bench/shell/benchapp.h"
#include "planbay/form22.h"
#include "planbay/schememodel.h"

#include "common/msgbox.h"
#include "gaugetab/tankdb.h"
#include "gaugetab/velktankrdqn.h"
#include "platform/db/connection.h"
#include "platform/text/gbk.h"
#include "platform/text/seqfile.h"
#include "platform/winui/objectfactory.h"
#include "platform/winui/programfolder.h"

#include <QApplication>
#include <QFile>
#include <QListWidget>
#include <QSet>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Times loading and committing a calculation scheme next to plain code doing comparable work.
// folder() makes the tank database and name files once, and ensureApp() sets that folder as the
// program folder. The container store used throughout is one string: C3 separates its three
// groups, C4 the four lists of a group, and C5 stands on both sides of each name. presetState()
// builds such a store for the editor, and CommitCase builds one for the two commit runs.
const QChar C3(3), C4(4), C5(5);

// Numbers are padded to four digits: tank(7) is 0007#罐.
QString tank(int i) { return QStringLiteral("%1#罐").arg(i, 4, 10, QLatin1Char('0')); }
// With a mark on both sides, a search for one name cannot match inside a longer one, such as
// ship1-1 in ship1-10. Neighbouring names therefore have two marks between them.
QString tok(const QString& name) { return C5 + name + C5; }

// A program folder with the capacity tables, the library and the name lists.
const QString& folder()
{
    static QTemporaryDir dir;
    // The static initialiser runs the whole set-up once; later calls just return the path.
    static const bool made = [] {
        db::Connection conn;
        (void)conn.open(dir.filePath(QStringLiteral("tkdt6.tkb")), db::Connection::Mode::Create);
        (void)gaugetab::createTankTable(conn);
        (void)conn.beginTransaction();
        for (int i = 0; i < 2000; ++i) {
            gaugetab::TankRow r;
            r.tkname = tank(i);
            r.Pin = QStringLiteral("原油");
            (void)gaugetab::insertTankRow(conn, r);
        }
        (void)conn.commit();
        // Closed once the rows are committed, so this connection is not left open during the
        // timings.
        conn.close();
        QFile::link(QStringLiteral(VELK_PROGRAM_DIR "/gaugetab.so"), dir.filePath(QStringLiteral("gaugetab.so")));
        const char* stems[3] = {"pipeline", "flowmeter", "ship"};
        for (int k = 0; k < 3; ++k)
            for (int g = 0; g < 5; ++g) {
                QString text;
                // Names are the stem, the file number and a counter, from pipeline0-0 to
                // ship4-999, one per CRLF line and written as GBK.
                for (int i = 0; i < 1000; ++i)
                    text += QStringLiteral("%1%2-%3\r\n").arg(QString::fromLatin1(stems[k])).arg(g).arg(i);
                QFile f(dir.filePath(QStringLiteral("%1%2.dat").arg(QString::fromLatin1(stems[k])).arg(g)));
                (void)f.open(QIODevice::WriteOnly);
                f.write(text::toGbk(text));
            }
        return true;
    }();
    (void)made;
    static const QString path = dir.path();
    return path;
}

void ensureApp()
{
    if (!qApp) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        shellbench::ensureApplication<QApplication>();
        common::scriptAnswers({});
    }
    // Set on every call, even when the application already exists; the first call also fills the
    // folder, so call this before a timed loop.
    winui::setProgramFolder(folder());
}

// Every third name of every list in 备用1方案's group.
planbay::OptionState presetState()
{
    planbay::OptionState o;
    const std::array<QStringList, 4> lists = planbay::containerLists(folder(), planbay::tankNamesFromCapacityTables());
    QString group;
    for (int k = 0; k < 4; ++k) {
        // Takes positions 0, 3, 6 and so on: a list of 2,000 names gives 667, the last at position
        // 1998.
        for (int i = 0; i < lists[size_t(k)].size(); i += 3)
            group += tok(lists[size_t(k)][i]);
        // Four lists need three separators, so none follows the last one.
        if (k < 3)
            group += C4;
    }
    // The first and third groups are three bare C4, which means four empty lists; the middle group
    // alone holds names.
    o.optionTexts[planbay::textContainers] = QString(3, C4) + C3 + group + C3 + QString(3, C4);
    o.optionTexts[planbay::textDigits] = QStringLiteral("00000000000000000000");
    o.method(0, 2) = true;
    return o;
}

void BM_EditorOnAPreset(benchmark::State& st)
{
    ensureApp();
    planbay::PlanbayState state;
    state.programFolder = folder();
    state.options = presetState();
    int tanks = 0;
    for (auto _ : st) {
        // A new editor in each pass, so its construction and destruction are timed along with the
        // load.
        planbay::Form22 editor(state, 2, QString(), QStringLiteral("备用1计算方案内容"));
        editor.Form_Load();
        tanks = editor.List2[0]->count();
    }
    // Shows how many tanks the editor listed, so a load that found none is visible in the results.
    st.counters["tanks"] = tanks;
}
BENCHMARK(BM_EditorOnAPreset)->Unit(benchmark::kMillisecond);

void BM_ReadListsAndTanks(benchmark::State& st)
{
    ensureApp();
    for (auto _ : st) {
        QStringList names;
        for (const char* stem : {"pipeline", "flowmeter", "ship"})
            for (int g = 0; g < 5; ++g) {
                text::SeqReader r;
                (void)r.open(folder() + QStringLiteral("/%1%2.dat").arg(QString::fromLatin1(stem)).arg(g));
                while (!r.atEnd())
                    names << r.input();
            }
        // Created inside the loop, so making the object counts as well as reading the names.
        auto created = winui::createObject<gaugetab::_velktankRdqn>(QString::fromLatin1(gaugetab::kProgId));
        benchmark::DoNotOptimize(created.object->getAllTanksName());
        benchmark::DoNotOptimize(names);
    }
}
BENCHMARK(BM_ReadListsAndTanks)->Unit(benchmark::kMillisecond);

// 1,000 ticked tanks for 常用方案; the three groups hold 1,000 entries each,
// half of the ticked tanks among them.
struct CommitCase {
    planbay::OptionState o;
    planbay::SchemeView v = planbay::startingView();
    CommitCase()
    {
        QString groups[3];
        // Group p holds tanks p * 500 to p * 500 + 999, and the ticked ones are 1000 to 1999. The
        // first group thus shares none with them, the second shares 500 (1000 to 1499) and the
        // third all 1,000.
        for (int p = 0; p < 3; ++p) {
            for (int i = 0; i < 1000; ++i)
                groups[p] += tok(tank(p * 500 + i));
            // Ends the filled first list and leaves the other three empty.
            groups[p] += QString(3, C4);
        }
        o.optionTexts[planbay::textContainers] = groups[0] + C3 + groups[1] + C3 + groups[2];
        o.optionTexts[planbay::textDigits] = QStringLiteral("00000000000000000000");
        for (int i = 0; i < 1000; ++i) {
            v.containers[0] << tank(1000 + i);
            v.ticks[0] << true;
        }
        v.decimals = planbay::decimalsOf(QString(53, u'3'));
    }
};

void BM_OptOK(benchmark::State& st)
{
    ensureApp();
    const CommitCase c;
    planbay::CommitContext context;
    context.edited = 1;
    context.target = 1;
    for (auto _ : st) {
        // Each pass commits into a fresh copy; otherwise the second pass would start from a store
        // already changed by the first.
        planbay::OptionState o = c.o;
        bool edited = false;
        benchmark::DoNotOptimize(planbay::optOK(o, edited, c.v, context));
    }
}
BENCHMARK(BM_OptOK)->Unit(benchmark::kMillisecond);

void BM_StoreWithAHashSet(benchmark::State& st)
{
    const CommitCase c;
    for (auto _ : st) {
        QSet<QString> ticked;
        QString target;
        for (int i = 0; i < c.v.containers[0].size(); ++i) {
            const QString t = tok(c.v.containers[0][i]);
            ticked.insert(t);
            target += t;
        }
        QStringList groups = c.o.optionTexts[planbay::textContainers].split(C3);
        // Starts at 1 because group 0 is replaced as a whole below. Ticked names are dropped from
        // the other two: the second keeps tanks 500 to 999, the third keeps none.
        for (int p = 1; p < 3; ++p) {
            QString kept;
            for (const QString& list : groups[p].split(C4)) {
                // Empty parts are skipped because the doubled C5 between neighbouring names would
                // otherwise produce empty names.
                for (const QString& name : list.split(C5, Qt::SkipEmptyParts))
                    if (!ticked.contains(tok(name)))
                        kept += tok(name);
                kept += C4;
            }
            // Each of the four lists added a C4; removing the last leaves the three that separate
            // them.
            kept.chop(1);
            groups[p] = kept;
        }
        // The ticked names become the first list of the target group, followed by three empty
        // lists; its earlier names are not kept.
        groups[0] = target + QString(3, C4);
        benchmark::DoNotOptimize(groups.join(C3));
    }
}
BENCHMARK(BM_StoreWithAHashSet)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
