// Damaged copies of every shared sample through the reader program as the
// programs start it: cut at page starts and in pages, pages zeroed, pages of
// rows overwritten with random bytes. Each copy is refused as damaged or
// reads exactly as the whole file does; none reads short or changed. This
// takes a subset of the sweep that still has every kind of damage on every
// role of page of every sample (all of the catalogue's and the tables'
// definitions); build/tools/jetdamage --sweep runs all of it.
#include "tests/common/jetdamage.h"
#include "tests/common/jetsamples.h"

#include <QTemporaryDir>
#include <algorithm>
#include <thread>
#include <gtest/gtest.h>

namespace {

const char* const kSamples[] = {"nwind.mdb",         "DateTestDatabase.mdb", "flowmeter-jet4.mdb",
                                "mismatch-jet3.mdb", "codepage936-jet3.mdb", "tanks-jet4.mdb"};

} // namespace

TEST(JetDamage, EveryDamagedCopyIsRefusedOrReadAsTheWholeFile)
{
    jetsamples::ReaderFolder folder;
    const int threads = int(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
    int phase = 0;
    for (const char* name : kSamples) {
        SCOPED_TRACE(name);
        const QByteArray image = jetsamples::bytes(name);
        ASSERT_FALSE(image.isEmpty());
        // The small Jet 4 samples whole; of the large Jet 3 ones a page in
        // 24 besides the catalogue, the definitions and the ends, at a
        // different phase for each.
        const qint64 pages = image.size() / jetdamage::pageSizeOf(image);
        const QList<jetdamage::Damage> damage = jetdamage::sweep(image, pages > 200 ? 24 : 1, phase++);
        const jetdamage::Tally t = jetdamage::check(QString::fromLatin1(name), image, damage, folder.path(), 1, threads);
        std::printf("%s: %lld copies, %d refused (%d of them ended by a crash or a bound), %d equal, %d differing; "
                    "slowest %lld ms\n",
                    name, qint64(damage.size()), t.refused, t.ended, t.equal, t.differing, t.slowest);
        EXPECT_EQ(t.differing, 0);
        EXPECT_EQ(t.refused + t.equal + t.differing, damage.size());
        EXPECT_TRUE(t.faults.isEmpty()) << t.faults.join(u'\n').toStdString();
    }
}
