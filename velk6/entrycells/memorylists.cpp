/*
 * Supplies the choices offered for a field and stores confirmed values so they can be offered
 * again. The caption decides the source: numbered files per group, one shared file, compartment
 * table names, fixed words, or values held in memory. Filling and saving use the same caption
 * lookups, so a value saved to a list file is found by the next fill for that group. Values
 * without a file are kept per table kind and column in the object itself and last only as long as
 * it does.
 */
#include "velk6/entrycells/memorylists.h"

#include "velk6/entrycells/productjudge.h"

#include "velk6/entrybar/committext.h"
#include "velk6/entrybar/entrybaritems.h"

#include "platform/text/gbk.h"
#include "platform/text/seqfile.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontMetrics>

#include <algorithm>

namespace velk6::entrycells {

QStringList listFileEntries(const QString& path, bool sort)
{
    QStringList entries = readListFile(path);
    // Sorting sees the whole line, including what follows Chr(1); the cut comes afterwards, so
    // entries that look alike are still ordered by their hidden part.
    if (sort)
        std::sort(entries.begin(), entries.end());
    for (QString& e : entries) {
        const qsizetype cut = e.indexOf(QChar(1));
        if (cut >= 0)
            e.truncate(cut);
    }
    return entries;
}

bool storeInListFile(const QString& path, const QString& value)
{
    if (value.isEmpty())
        return true;
    // The comparison uses the full stored line, not the shortened form shown in the list: a line
    // holding a, Chr(1) and x does not count as a.
    if (readListFile(path).contains(value))
        return true;
    QByteArray line = text::toGbk(value) + "\r\n";
    QFile f(path);
    if (f.size() > 0 && f.open(QIODevice::ReadOnly)) {
        // One byte is enough to tell whether the last line is ended, because the second byte of a
        // GBK character is never CR or LF.
        f.seek(f.size() - 1);
        const QByteArray tail = f.read(1);
        const char last = tail.isEmpty() ? '\n' : tail.at(0);
        if (last != '\n' && last != '\r')
            line.prepend("\r\n");
        f.close();
    }
    return text::appendToFile(path, line);
}

QStringList compartmentTables(const QString& folder, const std::optional<QString>& vehicle, bool sort)
{
    if (!vehicle)
        return {};
    const QDir dir(folder);
    const QString suffix = QStringLiteral(".cc.dat");
    auto list = [&](const QString& pattern) {
        return dir.entryList({pattern}, QDir::Files, QDir::Name);
    };
    // An empty vehicle matches every table, with or without a prefix, and so differs from a
    // missing one, which returned above.
    QStringList files = vehicle->isEmpty() ? list(QStringLiteral("*") + suffix)
                                           : list(*vehicle + QStringLiteral("_*") + suffix);
    const bool generic = files.isEmpty();
    if (generic)
        files = list(QStringLiteral("*") + suffix);
    QStringList names;
    for (const QString& file : std::as_const(files)) {
        if (file.size() <= suffix.size())
            continue;
        QString name = file.left(file.indexOf(suffix));
        if (generic && name.contains(u'_'))
            continue;   // a table of one vehicle; the generic ones after it are still listed
        const qsizetype us = name.indexOf(u'_');
        // Drops the vehicle prefix: V_3.cc.dat is listed as 3.
        if (us >= 0)
            name = name.mid(us + 1);
        names << name;
    }
    if (sort)
        std::sort(names.begin(), names.end());
    // Added after sorting so that the heading stays first. It is there even when the folder holds
    // no tables at all.
    if (generic)
        names.prepend(QStringLiteral("【以下通用】:"));
    return names;
}

int memoryGroupOf(const std::array<QString, kGroups>& groupNames, const QString& product)
{
    if (!product.isEmpty()) {
        // Groups are tried in order and a part may match anywhere in the product. With 原油 in group
        // 0 and 汽油，柴油 in group 1, the product 0号柴油 gives 1.
        for (int g = 0; g < kGroups; ++g)
            for (const QString& part : groupNames[g].split(u'，'))
                if (product.contains(part))
                    return g;
    }
    int all = -1;
    // There is no early exit, so the highest matching index wins. Here a part must equal 全部
    // exactly.
    for (int g = 0; g < kGroups; ++g)
        if (groupNames[g].split(u'，').contains(QStringLiteral("全部")))
            all = g;
    return all >= 0 ? all : 0;
}

std::optional<QString> renamedGroupName(const QString& answer)
{
    QString name = answer;
    name.remove(QChar(0));
    if (name.isEmpty())
        return std::nullopt;
    // memoryGroupOf splits only at the full-width comma, so a name typed as 汽油,柴油 would otherwise
    // count as one part.
    name.replace(u',', u'，');
    return name;
}

QString renamePrompt(const QString& presentName)
{
    return QStringLiteral("请为“") + presentName + QStringLiteral("”组记忆列表重新命名\n\n")
           + QStringLiteral("若要得到所有记忆，可命名为“全部”。\n") + QStringLiteral("若需含有多个品种，可用逗号分开。\n")
           + QStringLiteral("若输入简称或统称，可截取品名中的一部分，但必须是“连续”的部分。\n\n")
           + QStringLiteral("(记忆列表分组只为方便输入，不影响计算。)");
}

QString memoryGroupNamesText(const std::array<QString, kGroups>& groupNames)
{
    return QStringList(groupNames.begin(), groupNames.end()).join(QChar(1));
}

int dropDownWidth(const QStringList& entries, int editBoxWidthPx)
{
    QString longest;
    for (const QString& e : entries)
        if (e.size() > longest.size())
            longest = e;
    // Only one string is measured, chosen by character count rather than by pixels. An empty list
    // gives 28, still limited by the edit box.
    const int w = QFontMetrics(entrybar::EntryBarItems::templateFont()).horizontalAdvance(longest) + 28;
    return std::min(w, editBoxWidthPx);
}

QString MemoryLists::path(const QString& name) const { return QDir(m_folder).filePath(name); }

QString MemoryLists::remembered(int tableKind, int column) const
{
    // The limits mirror the 5 by 42 array; an index outside it reads as nothing remembered.
    if (tableKind < 0 || tableKind > 4 || column < 0 || column >= 42)
        return {};
    return m_remembered[tableKind][column];
}

namespace {

// The list-file stem of a caption that has one file per group; empty when none.
QString groupStem(const QString& c)
{
    if (c == QStringLiteral("管线号"))
        return QStringLiteral("pipeline");
    if (c == QStringLiteral("流量计号"))
        return QStringLiteral("flowmeter");
    if (c == QStringLiteral("船名") || c == QStringLiteral("车船号"))
        return QStringLiteral("ship");
    if (c == QStringLiteral("品名"))
        return QStringLiteral("oil");
    return {};
}

// The one list of a caption whatever the group, and its listInTab.
QString sharedList(const QString& c, int* listInTab)
{
    struct Shared { const char16_t* a; const char16_t* b; const char16_t* file; int tab; };
    static const Shared lists[] = {{u"计量", u"复核", u"name.dat", 0}, {u"货主", u"申请人", u"sqr.dat", 1},
                                   {u"地点", u"申请地点", u"sqd.dat", 2}, {u"备用", u"备用", u"by.dat", 3}};
    for (const Shared& s : lists)
        if (c == QStringView(s.a) || c == QStringView(s.b)) {
            // Written only on a match, so without one the caller's value is left alone; a null
            // pointer means the caller needs just the file name.
            if (listInTab)
                *listInTab = s.tab;
            return QString::fromUtf16(s.file);
        }
    return {};
}

int tabOfStem(const QString& stem)
{
    if (stem == QStringLiteral("pipeline"))
        return 0;
    if (stem == QStringLiteral("flowmeter"))
        return 1;
    if (stem == QStringLiteral("ship"))
        return 2;
    // Reached for oil, the remaining stem that groupStem can return.
    return 3;
}

} // namespace

MemoryFill MemoryLists::fill(const Request& r) const
{
    MemoryFill out;
    out.listInTab = r.group;
    const bool all = r.groupCaption == QStringLiteral("全部");
    // The group named 全部 covers files 0 to 4; any other reads just its own.
    const int first = all ? 0 : r.group, last = all ? kGroups - 1 : r.group;
    const QString& c = r.caption;
    const QString stem = groupStem(c);
    int shared = 0;
    const QString sharedFile = sharedList(c, &shared);
    if (c == QStringLiteral("罐号")) {
        const QString names = r.allTanks ? r.allTanks(r.groupCaption) : QString();
        // Takes what lies between the outer commas: for ",a,b," they are at 0 and 4, the middle is
        // "a,b" and the entries are a and b. A lone comma has no second one after it and gives no
        // entries.
        const qsizetype a = names.indexOf(u','), b = names.lastIndexOf(u',');
        if (a >= 0 && b > a)
            out.entries = names.mid(a + 1, b - a - 1).split(u',');
    } else if (!stem.isEmpty()) {
        if (c == QStringLiteral("品名"))
            out.entries << QStringLiteral("原油") << QStringLiteral("成品油") << QString();
        // Each file is sorted by itself and appended in group order, so the combined list is not
        // sorted as a whole, and a name held by two groups appears twice.
        for (int g = first; g <= last; ++g)
            out.entries += listFileEntries(path(stem + QString::number(g) + QStringLiteral(".dat")), r.sort);
        out.tabIndex = tabOfStem(stem);
    } else if (c == QStringLiteral("表号／舱号")) {
        out.entries = compartmentTables(m_folder, r.vehicle, r.sort);
    } else if (c == QStringLiteral("保温")) {
        out.entries = {QStringLiteral("有"), QStringLiteral("无")};
    } else if (c == QStringLiteral("首／末")) {
        out.entries = {QStringLiteral("首次"), QStringLiteral("末次"), QStringLiteral("盘点")};
    } else if (c == QStringLiteral("动向")) {
        out.entries = {QStringLiteral("收"), QStringLiteral("发"), QStringLiteral("存")};
    } else if (!sharedFile.isEmpty()) {
        out.entries = listFileEntries(path(sharedFile), r.sort);
        out.tabIndex = 4;
        out.listInTab = shared;
    } else {
        const QString values = remembered(r.tableKind, r.column);
        // save puts Chr(1) before each value, so the split starts with an empty piece that mid(1)
        // removes; Chr(1), 5, Chr(1), 7 gives 5 and 7.
        if (!values.isEmpty())
            out.entries = values.split(QChar(1)).mid(1);
    }
    // Outside the chain above, so a time field gets this entry after its remembered values.
    if (c.contains(QStringLiteral("时间")))
        out.entries << entrybar::timeSwitchEntry();
    return out;
}

void MemoryLists::save(const QString& c, const QString& value, int tableKind, int column, int group,
                       const QString& groupCaption)
{
    // A group outside 0 to 4 is treated like 全部, and the value is then stored in all five files of
    // the stem.
    const bool all = groupCaption == QStringLiteral("全部") || group < 0 || group >= kGroups;
    const int first = all ? 0 : group, last = all ? kGroups - 1 : group;
    const QString stem = groupStem(c);
    const QString sharedFile = sharedList(c, nullptr);
    if (!stem.isEmpty()) {
        for (int g = first; g <= last; ++g)
            storeInListFile(path(stem + QString::number(g) + QStringLiteral(".dat")), value);
    } else if (!sharedFile.isEmpty()) {
        storeInListFile(path(sharedFile), value);
    } else if (tableKind >= 0 && tableKind <= 4 && column >= 0 && column < 42) {
        // The separator goes in front, as fill expects. Unlike the file lists, nothing is compared
        // here, so confirming a value twice keeps it twice.
        m_remembered[tableKind][column] += QChar(1) + value;
    }
}

} // namespace velk6::entrycells
