/*
 * Finds the product and insulation filed for an entered vessel name and proposes them for the
 * shown record. judgeProduct chooses the source by the kind of record table, hands the finding to
 * setRecordProduct and then passes both values through offer, which asks before it replaces a
 * differing one. ShownRecord hides from these steps whether reads and writes go to the locked
 * record or to the grid's current one.
 */
#include "velk6/entrycells/productjudge.h"

#include "velk6/entrycells/entrycellhost.h"
#include "velk6/entrycells/filingchecks.h"

#include "velk6/computation/pipelinelist.h"

#include "common/msgbox.h"
#include "platform/db/recordtables.h"
#include "platform/text/gbk.h"
#include "platform/text/seqfile.h"
#include "platform/text/vberror.h"

#include <QDir>
#include <QFile>

namespace velk6::entrycells {

QStringList readListFile(const QString& path)
{
    text::SeqReader reader(readOrCreate(path));
    QStringList entries;
    while (!reader.atEnd()) {
        // A VbError ends the reading, and the entries collected before it are still returned.
        try {
            entries << reader.input();
        } catch (const text::VbError&) {
            break;
        }
    }
    return entries;
}

namespace {

// The group of the list (0 原油, 1 柴油, 2 汽油) in which the name is filed.
QString productOfListed(const QString& folder, const QString& stem, const QString& name)
{
    // The leading * makes group i start at 2 * i + 1: i = 1 gives offset 3 and so 柴油.
    static const QString products = QStringLiteral("*原油柴油汽油");
    for (int i = 0; i < 3; ++i) {
        const QStringList entries = readListFile(QDir(folder).filePath(stem + QString::number(i) + QStringLiteral(".dat")));
        // The whole entry must equal the name, and a name filed in two groups gets the lower one.
        if (entries.contains(name))
            return products.mid(2 * i + 1, 2);
    }
    return {};
}

// The record the bar shows: the locked one while the grid's cursor stands
// on another record, else the grid's current record.
class ShownRecord {
public:
    // The choice between locked and current record is made once here, so reads and later writes go
    // to the same one.
    ShownRecord(RecordHost& record, BarHost& bar)
        : m_record(record), m_bar(bar), m_locked(bar.barLocked() && !bar.currentRecordLocked())
    {
    }
    int kind() const
    {
        // An unknown table gives -1 from indexOf and is raised to 0, which judgeProduct handles in
        // its default branch.
        return m_locked ? std::max(0, int(db::recordTableNames().indexOf(m_bar.lockedTable())))
                        : std::abs(m_record.currentTable());
    }
    QString field(const QString& column) const   // Null counts as empty
    {
        return (m_locked ? m_bar.lockedValue(column) : m_record.field(column)).value_or(QString());
    }
    void setField(const QString& column, const QString& value)
    {
        if (m_locked)
            m_bar.writeLocked(column, value);
        else
            m_record.setField(column, value);
    }

private:
    RecordHost& m_record;
    BarHost& m_bar;
    bool m_locked;
};

// Writes `proposed` into the column: silently when it is empty, not at all
// when it already holds it, else when the user agrees.
void offer(ProgramHost& program, ShownRecord& record, const QString& column, const QString& proposed,
           const QString& question, const QString& title)
{
    const QString current = record.field(column);
    if (current.isEmpty()) {
        record.setField(column, proposed);
        return;
    }
    // This is a substring test: 0号柴油 stays when 柴油 is proposed, and an empty proposal never
    // replaces a filled column.
    if (current.contains(proposed))
        return;
    const QString answer = common::myMsgBox(program.owner(), question, title, common::Information | common::OkCancel);
    // "1" is the OK answer; after another answer the old value is written back, so setField runs
    // either way.
    record.setField(column, answer == QStringLiteral("1") ? proposed : current);
}

} // namespace

void judgeProduct(ProgramHost& program, RecordHost& record, BarHost& bar, VesselHost& vessel,
                  const QString& enterText)
{
    if (enterText.isEmpty())
        return;
    ShownRecord shown(record, bar);
    const int kind = shown.kind();
    QString product;
    bool insulated = false;
    switch (kind) {
    case 1:
        vessel.selectTank(enterText);
        product = vessel.oilType();
        insulated = vessel.tankShell() == QStringLiteral("保温");
        break;
    case 2: {
        const QByteArray bytes = readOrCreate(QDir(program.programFolder()).filePath(QStringLiteral("gxdat.dat")));
        // A pipeline that is not found leaves product empty and insulated false, so 无 is then
        // proposed for 保温.
        if (const auto e = computation::findPipeline(bytes, enterText)) {
            product = e->product;
            insulated = e->insulated();
        }
        break;
    }
    case 3:
        product = productOfListed(program.programFolder(), QStringLiteral("flowmeter"), enterText);
        break;
    default:
        product = productOfListed(program.programFolder(), QStringLiteral("ship"), enterText);
        break;
    }
    // The record host gets the lookup result as it is, even empty; the fallbacks below serve the
    // 品名 column alone.
    record.setRecordProduct(product, insulated);

    QString p = product;
    if (p.isEmpty())
        p = shown.field(QStringLiteral("品名"));
    if (p.isEmpty())
        p = record.mainProduct();
    // The length counts a Chinese character as 2, so five of them still fit. Kind 0 skips a longer
    // name without a message.
    if (text::gbkLength(p) > 10) {
        if (kind != 0)
            common::myMsgBox(program.owner(),
                             QStringLiteral("明细表的<品名>不许超过10个字符（1个汉字算2个字符）无法写入“") + p
                                 + QStringLiteral("”！"),
                             QStringLiteral("自动品种"), common::Critical, QStringLiteral("知道了"));
    } else {
        offer(program, shown, QStringLiteral("品名"), p, QStringLiteral("自动将品名改为“") + p + QStringLiteral("”?"),
              QStringLiteral("自动品种"));
    }
    // Kind 4 has no insulation lookup above, so it is offered 无.
    if (kind == 1 || kind == 2 || kind == 4) {
        const QString q = insulated ? QStringLiteral("有") : QStringLiteral("无");
        offer(program, shown, QStringLiteral("保温"), q, QStringLiteral("自动将保温改为“") + q + QStringLiteral("”?"),
              QStringLiteral("自动保温"));
    }
    if (std::abs(program.focus().editOrigin) == 2)
        bar.refreshListing();
}

} // namespace velk6::entrycells
