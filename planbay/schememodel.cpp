/*
 * Moves a calculation scheme between three forms: the arrays and packed texts of the option state,
 * the lines of a scheme file, and the SchemeView behind the controls. loadScheme and
 * loadSchemeFile fill a view, the two fileContentOf functions build file content, and optOK checks
 * a view and writes it into one scheme of the option state. Packed texts nest by control
 * characters: Chr(3) between schemes, Chr(4) between slots or lists, Chr(5) around container
 * names. Digits go by position, so the code that loads a text and the code that saves it must
 * agree on the offsets.
 */
#include "planbay/schememodel.h"

#include "planbay/form1.h"

#include "common/msgbox.h"
#include "gaugetab/velktankrdqn.h"
#include "platform/text/seqfile.h"
#include "platform/text/vberror.h"
#include "platform/winui/objectfactory.h"

#include <QFile>
#include <QSet>

namespace planbay {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

QStringList utf8List(std::initializer_list<const char*> items)
{
    QStringList out;
    for (const char* s : items)
        out << QString::fromUtf8(s);
    return out;
}

// -1 stands both for a position outside the text and for a character that is no digit. Callers
// either raise it to 0 or leave their control as it is.
int digitValue(const QString& s, qsizetype pos)
{
    return pos >= 0 && pos < s.size() && s[pos].isDigit() ? s[pos].digitValue() : -1;
}

// Option1(i) of a method row, -1 when no option button shows it.
int optionOfRow(int row)
{
    for (int i = 0; i < 16; ++i)
        if (kOptionRow[i] == row)
            return i;
    return -1;
}

// Sets an option button as the loading does: choosing one clears the other
// buttons of its group; clearing one leaves the group without a choice.
void setOption(SchemeView& v, int i, bool value)
{
    // The whole group is cleared first, button i included, so the assignment below has to come
    // last.
    if (value)
        for (int k = 0; k < 20; ++k)
            if (kOptionGroup[k] == kOptionGroup[i])
                v.option1[size_t(k)] = false;
    v.option1[size_t(i)] = value;
}

// Five rows have check boxes of their own and the others go through the option buttons. A row with
// neither is ignored. methodRowOf is the reverse and must keep the same pairs.
void setMethodRow(SchemeView& v, int row, bool value)
{
    switch (row) {
    case 7: v.check2[17] = value; return;
    case 8: v.check2[16] = value; return;
    case 17: v.check1_2 = value; return;
    case 20: v.check5 = value; return;
    case 21: v.check4 = value; return;
    default:
        if (const int i = optionOfRow(row); i >= 0)
            setOption(v, i, value);
    }
}

// A row that no control shows reads false, and optOK then stores it as false.
bool methodRowOf(const SchemeView& v, int row)
{
    switch (row) {
    case 7: return v.check2[17] == 1;
    case 8: return v.check2[16] == 1;
    case 17: return v.check1_2;
    case 20: return v.check5;
    case 21: return v.check4;
    default: {
        const int i = optionOfRow(row);
        return i >= 0 && v.option1[size_t(i)];
    }
    }
}

void setCombo4(SchemeView& v, int list, int code)
{
    // List 1 offers only the codes 0, 3, 5 and 6, and halving gives their positions 0, 1, 2 and 3.
    // Since -1 / 2 is 0, a missing digit would pass as the first entry if code itself were not
    // tested below. A code outside the list leaves the selection alone.
    const int position = list == 1 ? code / 2 : code;
    if (code >= 0 && position >= 0 && position < steelEntriesOf(list).size())
        v.combo4[size_t(list)] = position;
}

// The digit shown by Combo4(list): the first character of its entry.
QString combo4Code(const SchemeView& v, int list)
{
    // The reverse of setCombo4: position 2 of list 1 is the entry that begins with 5, so its code
    // is "5". Nothing selected gives an empty text, which the callers handle in their own ways.
    const QStringList entries = steelEntriesOf(list);
    const int p = v.combo4[size_t(list)];
    return p >= 0 && p < entries.size() ? entries[p].left(1) : QString();
}

QString token(const QString& name) { return QChar(5) + name + QChar(5); }

} // namespace

// The position in this list is the digit stored for the scheme, 0 to 7, so entries cannot be
// reordered without changing the meaning of stored digits.
const QStringList& totalsChoices()
{
    static const QStringList l = utf8List({"无 ", "罐量 ", "管线量 ", "流量计量 ", "车船量 ", "罐量 + 管线量 ", "管线量 - 车船量 ",
                                           "流量计量 + 管线量 "});
    return l;
}

// Each entry begins with its own code, which is also its position here; setCombo4 and combo4Code
// rely on both.
const QStringList& steelEntries()
{
    static const QStringList l = utf8List({"0 不修正", "1 轴向修正", "2 径向修正（1：1）", "3 轴径向修正（1：1）", "4 径向修正（7：1）",
                                           "5 轴径向修正（7：1）", "6 钢膨修正函数"});
    return l;
}

QStringList steelEntriesOf(int list)
{
    if (list != 1)
        return steelEntries();
    const QStringList& all = steelEntries();
    return {all[0], all[3], all[5], all[6]};
}

// Slot k of a scheme shows text k while it is empty, so the list must cover kFunctionSlots in slot
// order.
const QStringList& defaultSlotTexts()
{
    static const QStringList l = utf8List({"[标准体积函数]", "[静压力函数]", "[桶吨系数函数]", "[罐钢膨系数函数]", "[管线钢膨系数函数]",
                                           "[车船钢膨系数函数]"});
    return l;
}

// The order is that of the displayed list, not of the stored digits; decimalPosition translates
// between the two. A label added or moved here needs its position there.
const QStringList& decimalLabels()
{
    static const QStringList l = utf8List({
        "液位/管长/表数(米/立方米)-- ", "水高/表数(米/立方米)------- ", "环境温度tq(℃)------------- ", "计量温度t(℃)-------------- ",
        "试验温度t'(℃)------------- ", "视密度ρt'(吨/立方米)------ ", "标准密度ρ20(吨/立方米)---- ", "密度ρ15、ρt(吨/立方米)--- ",
        "含水率 w%------------------ ", "表载/管线体积(立方米)------ ", "明水体积(立方米)----------- ", "静压修正(立方米)----------- ",
        "体积系数 VCF20------------- ", "钢膨系数------------------- ", "标准体积(立方米)----------- ", "浮顶(吨 或 立方米)--------- ",
        "毛油量(吨)----------------- ", "净油量(吨)----------------- ", "桶吨系数------------------- ", "毛桶(桶)------------------- ",
        "净桶(桶)------------------- ", "收付毛油量(吨)------------- ", "收付净油量(吨)------------- ", "收付毛桶(桶)--------------- ",
        "收付净桶(桶)--------------- ", "管线内径(m)---------------- ", "流量计体积(立方米)--------- ", "流量计压力(千帕)----------- ",
        "流量计体积压力系数--------- ", "流量计修正系数------------- ", "吃水差(m)------------------ ", "石油体积温度修正系数 f----- ",
        "空气浮力系数 F------------- ", "合计毛量(吨)--------------- ", "合计净量(吨)--------------- ", "合计毛桶(桶)--------------- ",
        "合计净桶(桶)--------------- ", "罐毛量(吨)----------------- ", "罐净量(吨)----------------- ", "罐毛桶(桶)----------------- ",
        "罐净桶(桶)----------------- ", "管线毛量(吨)--------------- ", "管线净量(吨)--------------- ", "管线毛桶(桶)--------------- ",
        "管线净桶(桶)--------------- ", "流量计毛量(吨)------------- ", "流量计净量(吨)------------- ", "流量计毛桶(桶)------------- ",
        "流量计净桶(桶)------------- ", "车船毛量(吨)--------------- ", "车船净量(吨)--------------- ", "车船毛桶(桶)--------------- ",
        "车船净桶(桶)--------------- ",
    });
    return l;
}

// Gives the position, counted from 1, of an entry's digit in the stored text. The 53 entries must
// map to 53 different positions, or decimalsText would overwrite one digit with another.
int decimalPosition(int entry)
{
    // Entries 0..2 are positions 1..3, entries 3 and 4 swap 4 and 5, 25 is 52,
    // 30 is 53, and the others follow in order.
    if (entry <= 2)
        return entry + 1;
    if (entry == 3)
        return 5;
    if (entry == 4)
        return 4;
    if (entry <= 24)
        return entry + 1;
    if (entry == 25)
        return 52;
    // Entry 25 is stored near the end, so 26 to 29 sit one place earlier than the entries before
    // it.
    if (entry <= 29)
        return entry;
    if (entry == 30)
        return 53;
    // With entry 30 also stored at the end, the rest move up once more: entry 31 is position 30
    // and entry 52 is position 51.
    return entry - 1;
}

const QStringList& saveTargetsFixed()
{
    static const QStringList l = utf8List({"当前方案", "常用方案", "备用1方案", "备用2方案"});
    return l;
}

SchemeView startingView()
{
    SchemeView v;
    // Buttons 16 to 18 lie outside the 16 that carry a method row. Loading a scheme does not
    // choose them; it can only clear them by choosing another button of their group.
    for (int i : {2, 8, 10, 16, 17, 18})
        v.option1[size_t(i)] = true;
    return v;
}

// Row 0 is the mark of the scheme in use. With several marks the lowest scheme wins, and with none
// the answer is kFileScheme.
int markedScheme(const OptionState& o)
{
    for (int s = 0; s < kSchemes; ++s)
        if (o.method(0, s))
            return s;
    return kFileScheme;
}

QList<DecimalEntry> decimalsOf(const QString& decimals)
{
    QList<DecimalEntry> out;
    const QStringList& labels = decimalLabels();
    for (int e = 0; e < kDecimalEntries; ++e) {
        const int p = decimalPosition(e) - 1;
        // The test comes before the indexing, so a short text is not read past its end. A missing
        // or non-digit character becomes a null QChar, an entry without a digit.
        out.append({labels[e], digitValue(decimals, p) >= 0 ? decimals[p] : QChar()});
    }
    return out;
}

QString decimalsText(const QList<DecimalEntry>& entries)
{
    // Entries without a digit are saved as 3, so the text has its full length even when the list
    // is short. Entry 25 goes to index 51.
    QString out(kDecimalEntries, u'3');
    for (int e = 0; e < entries.size() && e < kDecimalEntries; ++e)
        if (!entries[e].digit.isNull())
            out[decimalPosition(e) - 1] = entries[e].digit;
    return out;
}

// A scheme the store lacks, or holds as empty, is read as empty slots. Each slot still empty after
// conversion gets its default text, so the result has no empty slot.
std::array<QString, kFunctionSlots> slotsOfScheme(const QString& functionStore, int scheme)
{
    std::array<QString, kFunctionSlots> functionTexts;
    QString part = functionStore.split(QChar(3)).value(scheme);
    if (part.isEmpty())
        part = QString(5, QChar(4));
    const QStringList pieces = part.split(QChar(4));
    for (int k = 0; k < kFunctionSlots; ++k) {
        functionTexts[size_t(k)] = common::functionPlainForm(pieces.value(k));
        if (functionTexts[size_t(k)].isEmpty())
            functionTexts[size_t(k)] = defaultSlotTexts()[k];
    }
    return functionTexts;
}

// Replaces one scheme's part and keeps the others. scheme must be 0 to 3, as it indexes the parts
// directly.
QString functionStoreWith(const QString& functionStore, int scheme, const std::array<QString, kFunctionSlots>& functionTexts)
{
    QStringList parts = functionStore.split(QChar(3));
    // A store with fewer schemes is filled up with empty slots first, so that parts[scheme]
    // exists.
    while (parts.size() < kSchemes)
        parts << QString(kFunctionSlots, QChar(4));
    QString part;
    for (const QString& s : functionTexts)
        part += s + QChar(4);
    parts[scheme] = part;
    QString joined;
    // Each part ends with Chr(3), so a split yields an empty fifth piece; taking kSchemes parts
    // only keeps such pieces from piling up on repeated saves.
    for (int k = 0; k < kSchemes; ++k)
        joined += parts[k] + QChar(3);
    return common::functionStoreForm(joined);
}

// List 0 holds the tanks, and lists 1 to 3 the names from five numbered files per kind,
// pipeline0.dat to pipeline4.dat for the first. Without tank names list 0 gets the one entry 无罐号,
// while an empty text gives an empty list.
std::array<QStringList, 4> containerLists(const QString& folder, const std::optional<QString>& allTanksName)
{
    std::array<QStringList, 4> lists;
    const QStringList tanks = allTanksName ? allTanksName->split(u',') : QStringList {QStringLiteral("无罐号")};
    for (const QString& t : tanks)
        if (!t.isEmpty())
            lists[0] << t;
    const char* stems[3] = {"pipeline", "flowmeter", "ship"};
    for (int k = 0; k < 3; ++k)
        for (int g = 0; g < 5; ++g) {
            const QString path = folder + u'/' + QString::fromLatin1(stems[k]) + QString::number(g) + QStringLiteral(".dat");
            // A missing file is created empty; one that cannot be opened afterwards adds no names,
            // and the loop goes on with the next.
            if (!QFile::exists(path)) {
                QFile made(path);
                (void)made.open(QIODevice::WriteOnly);
            }
            text::SeqReader r;
            if (!r.open(path))
                continue;
            // A read error ends this file only, and the names read before it stay in the list.
            try {
                while (!r.atEnd()) {
                    const QString name = r.input();
                    if (!name.isEmpty())
                        lists[size_t(k + 1)] << name;
                }
            } catch (const text::VbError&) {
                // the end of the items
            }
        }
    return lists;
}

// Both a failed creation and an error while reading the names give nullopt, the case
// containerLists answers with its single entry.
std::optional<QString> tankNamesFromCapacityTables()
{
    auto created = winui::createObject<gaugetab::_velktankRdqn>(QString::fromLatin1(gaugetab::kProgId));
    if (!created)
        return std::nullopt;
    try {
        return created.object->getAllTanksName();
    } catch (const text::VbError&) {
        return std::nullopt;
    }
}

std::array<QList<bool>, 4> containerTicks(const QString& store, int scheme, const std::array<QStringList, 4>& lists)
{
    std::array<QList<bool>, 4> ticks;
    const QStringList groups = store.split(QChar(3));
    // The store has groups for schemes 1 to 3 only, at index scheme - 1. Scheme 0 therefore gets a
    // false tick for each name.
    const bool hasGroup = scheme >= 1 && scheme - 1 < groups.size();
    const QStringList parts = hasGroup ? groups[scheme - 1].split(QChar(4)) : QStringList();
    for (int k = 0; k < 4; ++k) {
        // The names the list holds wrapped in Chr(5); what stands between two
        // wrapped names is no name of it.
        QSet<QStringView> names;
        // The set below holds views into this text, so list must live as long as names does.
        const QString& list = k < parts.size() ? parts[k] : QString();
        for (qsizetype at = list.indexOf(QChar(5)); at >= 0;) {
            const qsizetype end = list.indexOf(QChar(5), at + 1);
            if (end < 0)
                break;
            names.insert(QStringView(list).mid(at + 1, end - at - 1));
            // Steps to the next opening mark after the closing one. For Chr(5) A Chr(5) Chr(5) B
            // Chr(5) the pairs are 0 and 2, then 3 and 5, giving A and B. An unclosed name is
            // dropped.
            at = list.indexOf(QChar(5), end + 1);
        }
        ticks[size_t(k)].reserve(lists[size_t(k)].size());
        for (const QString& name : lists[size_t(k)])
            ticks[size_t(k)] << (hasGroup && !name.isEmpty() && names.contains(QStringView(name)));
    }
    return ticks;
}

void loadScheme(SchemeView& v, const OptionState& o, int s)
{
    const QStringList& t = o.optionTexts;
    v.functionTexts = slotsOfScheme(t.value(textFunctions), s);
    // Choosing a button clears its group, so if a stored scheme has two rows of one group set, the
    // later button wins.
    for (int i = 0; i < 16; ++i)
        setOption(v, i, o.method(kOptionRow[i], s));
    v.check2[17] = o.method(7, s);
    v.check2[16] = o.method(8, s);
    // The inputs fill check2 from 2 to 15; 16 and 17 belong to method rows 8 and 7 set above.
    for (int r = 0; r < kInputRows; ++r)
        v.check2[size_t(r + 2)] = o.schemeInputs[size_t(OptionState::element(r, s))];
    v.remark = t.value(textRemark0 + s);
    v.remark.replace(QChar(7), kCrLf);
    v.name = s == 1 ? QStringLiteral("常用") : s == 2 ? t.value(textSpare1Name) : s == 3 ? t.value(textSpare2Name)
                                                                                           : QStringLiteral("当前");
    // For scheme 0 row 20 has another meaning, so check5 keeps its earlier value.
    if (s != 0)
        v.check5 = o.method(20, s);
    v.check4 = o.method(21, s);
    v.decimals = decimalsOf(t.value(textDecimals0 + s));
    // Five blocks of four digits, one digit per scheme in each: totals choice, check1_4, then the
    // three combo4 lists. Scheme 2 reads indexes 2, 6, 10, 14 and 18.
    const QString digits = t.value(textDigits);
    const int total = digitValue(digits, s);
    // A missing digit passes as -1 and becomes 0; 8 or 9 is past the eight choices and leaves
    // combo3 unchanged.
    if (total < int(totalsChoices().size()))
        v.combo3 = qMax(total, 0);
    v.check1_2 = o.method(17, s);
    v.check1_4 = digitValue(digits, s + 4) > 0;
    for (int list = 0; list < 3; ++list)
        setCombo4(v, list, digitValue(digits, s + 8 + 4 * list));
}

void loadSchemeFile(SchemeView& v, const common::SchemeFile& f)
{
    if (f.has(1)) {
        v.remark = f.remark();
        v.remark.replace(QChar(7), kCrLf);
    }
    for (int row = 1; row <= 21; ++row) {
        const int line = row + 2;
        // Some rows are kept as numbers and the rest as booleans, so the row decides which reader
        // is used.
        if (common::isNumberRow(row)) {
            if (const auto n = f.intAt(line))
                setMethodRow(v, row, *n != 0);
        } else if (const auto b = f.boolAt(line)) {
            setMethodRow(v, row, *b);
        }
    }
    for (int r = 0; r < kInputRows; ++r)
        if (const auto n = f.intAt(r + 25))
            v.check2[size_t(r + 2)] = *n != 0 ? 1 : 0;
    if (f.has(39)) {
        const QStringList pieces = f.functionLine().split(QChar(4));
        for (int k = 0; k < kFunctionSlots && k < pieces.size(); ++k)
            v.functionTexts[size_t(k)] = common::functionPlainForm(pieces[k]);
    }
    // A file holds one scheme, so its five digits stand side by side at 0 to 4 instead of four
    // apart as in the option state.
    const QString digits = f.line(40);
    const int total = qMax(digitValue(digits, 0), 0);
    if (total < int(totalsChoices().size()))
        v.combo3 = total;
    v.check1_4 = digitValue(digits, 1) > 0;
    for (int list = 0; list < 3; ++list)
        setCombo4(v, list, digitValue(digits, 2 + list));
    v.decimals = decimalsOf(f.line(41));
}

// Builds file content from the controls, in the layout loadSchemeFile reads back.
common::SchemeContent fileContentOf(const SchemeView& v)
{
    common::SchemeContent c;
    c.remark = v.remark;
    for (int row = 1; row <= 21; ++row)
        c.methods[size_t(row)] = methodRowOf(v, row);
    for (int r = 0; r < kInputRows; ++r)
        c.inputs[size_t(r)] = v.check2[size_t(r + 2)] == 1;
    for (const QString& s : v.functionTexts)
        c.functions += s + QChar(4);
    // Here -1, nothing chosen, becomes 0, and so does an empty combo4 code below, so that the five
    // digits keep their places. Choice 5 with check1_4 set and the codes 3, 5 and 0 gives "51350".
    c.digits = QString::number(qMax(v.combo3, 0)) + (v.check1_4 ? u'1' : u'0');
    for (int list = 0; list < 3; ++list)
        c.digits += combo4Code(v, list).isEmpty() ? QStringLiteral("0") : combo4Code(v, list);
    c.decimals = decimalsText(v.decimals);
    return c;
}

// Builds the same content straight from the option state, with remark, functions and decimals
// taken in their stored form instead of passing through a view.
common::SchemeContent fileContentOf(const OptionState& o, int s)
{
    common::SchemeContent c;
    c.remark = o.optionTexts.value(textRemark0 + s);
    for (int row = 1; row <= 21; ++row)
        c.methods[size_t(row)] = o.method(row, s);
    for (int r = 0; r < kInputRows; ++r)
        c.inputs[size_t(r)] = o.schemeInputs[size_t(OptionState::element(r, s))];
    c.functions = o.optionTexts.value(textFunctions).split(QChar(3)).value(s);
    const QString digits = o.optionTexts.value(textDigits);
    for (int b = 0; b < 5; ++b)
        c.digits += digits.mid(4 * b + s, 1);
    c.decimals = o.optionTexts.value(textDecimals0 + s);
    return c;
}

namespace {

// The entries of a container group, list by list, as tokens.
struct GroupTokens {
    std::array<QStringList, 4> lists;
    QSet<QString> all;
    // Removals are only noted here, and holds() and text() apply them; the lists keep their
    // original order.
    QSet<QString> removed;

    explicit GroupTokens(const QString& group)
    {
        const QStringList parts = group.split(QChar(4));
        for (int k = 0; k < 4 && k < parts.size(); ++k) {
            const QStringList pieces = parts[k].split(QChar(5));
            // Splitting at Chr(5) puts the wrapped names at odd indexes, with the text between
            // names at even ones. The bound i + 1 skips a last name without its closing mark, the
            // same rule as in containerTicks.
            for (int i = 1; i + 1 < pieces.size(); i += 2) {
                lists[size_t(k)] << token(pieces[i]);
                all.insert(lists[size_t(k)].last());
            }
        }
    }
    bool holds(const QString& t) const { return all.contains(t) && !removed.contains(t); }
    // The group without the removed entries (the text itself when none was).
    QString text(const QString& original) const
    {
        // An untouched group goes back character for character, whereas a rebuilt one holds just
        // its tokens and the three Chr(4) between its lists.
        if (removed.isEmpty())
            return original;
        QString out;
        for (int k = 0; k < 4; ++k) {
            for (const QString& t : lists[size_t(k)])
                if (!removed.contains(t))
                    out += t;
            if (k < 3)
                out += QChar(4);
        }
        return out;
    }
};

} // namespace

// Rebuilds the target's group from the ticked containers and takes them out of the other presets,
// so a container just assigned belongs to one preset. A container held by another protected preset
// stays there and is reported. If preset 2 holds tank A and A is ticked for preset 1, A moves to 1
// when 2 is unprotected; otherwise 2 keeps it and the report gains a line.
QString commitContainers(const QString& store, int target, const SchemeView& v, const std::array<bool, 4>& isProtected,
                         QString* lockedReport)
{
    QStringList groups = store.split(QChar(3));
    if (groups.size() != 3) {
        // Three Chr(4) make four empty lists, and three such groups joined by Chr(3) are the empty
        // store.
        const QString empty(3, QChar(4));
        return empty + QChar(3) + empty + QChar(3) + empty;
    }
    if (target < 1 || target > 3)
        return store;
    static const char* shortNames[4] = {"", "常用 ", "备用1", "备用2"};
    std::array<std::optional<GroupTokens>, 4> others;
    // The target gets no GroupTokens, so the loops below must test k != target before they
    // dereference others[k].
    for (int k = 1; k <= 3; ++k)
        if (k != target)
            others[size_t(k)].emplace(groups[k - 1]);
    QString group;
    for (int g = 0; g < 4; ++g) {
        for (int e = 0; e < v.containers[size_t(g)].size(); ++e) {
            // value(e) is false past the end of the ticks, so a shorter tick list counts as
            // unticked.
            if (!v.ticks[size_t(g)].value(e))
                continue;
            const QString t = token(v.containers[size_t(g)][e]);
            bool locked = false;
            for (int k = 1; k <= 3 && !locked; ++k) {
                if (k == target || !isProtected[size_t(k)] || !others[size_t(k)]->holds(t))
                    continue;
                locked = true;
                if (lockedReport)
                    *lockedReport += t + QStringLiteral("已被锁定在") + QString::fromUtf8(shortNames[k])
                                     + QStringLiteral("计算方案中，无法重新预设") + t + QStringLiteral("的计算方案。") + QChar(10);
            }
            if (locked)
                continue;
            for (int k = 1; k <= 3; ++k)
                if (k != target && others[size_t(k)]->all.contains(t))
                    others[size_t(k)]->removed.insert(t);
            group += t;
        }
        group += QChar(4);
    }
    // Each list was closed with Chr(4); dropping the last one leaves three separators for four
    // lists.
    group.chop(1);
    for (int k = 1; k <= 3; ++k)
        groups[k - 1] = k == target ? group : others[size_t(k)]->text(groups[k - 1]);
    return groups.join(QChar(3));
}

// Writes the view into scheme c.target. The refusals and the question come first, and each return
// of false happens before o is changed, so a refused or cancelled save leaves the option state as
// it was.
bool optOK(OptionState& o, bool& currentSchemeEdited, const SchemeView& v, const CommitContext& c)
{
    const int target = c.target;
    if (target < 0 || target > 3)
        return false;
    // 2. Names the fixed schemes carry.
    if ((target == 2 || target == 3) && (v.name == QStringLiteral("常用") || v.name == QStringLiteral("当前"))) {
        common::myMsgBox(c.owner, c.targetText + QStringLiteral("不能命名为“") + v.name + QStringLiteral("”"), QStringLiteral("选项"),
                         common::Critical);
        return false;
    }
    // 3. Protection and lock rows.
    bool clearPassword = false;
    // Saving a scheme onto itself takes protection and lock from the controls without asking.
    // Another target is refused when protected; otherwise it is overwritten after a question, and
    // row 21 keeps its value.
    if (target == c.edited) {
        // Row 20 of 当前方案 is velk6's flag, not a protection: it keeps it.
        if (target != 0)
            o.method(20, target) = v.check5;
        o.method(21, target) = v.check4;
    } else if (target >= 1 && o.method(20, target)) {
        common::myMsgBox(c.owner, QStringLiteral("“") + c.targetText + QStringLiteral("”已被保护，无法保存到该方案！"),
                         QStringLiteral("选项"), common::Critical);
        return false;
    } else {
        const QString answer = common::myMsgBox(c.owner,
                                                QStringLiteral("将") + c.caption + QStringLiteral("保存到“") + c.targetText
                                                    + QStringLiteral("”？"),
                                                QStringLiteral("选项"), common::Information + common::OkCancel,
                                                QStringLiteral("保存"));
        // "2" is the Cancel button's answer.
        if (answer == QStringLiteral("2"))
            return false;
        if (target != 0)
            o.method(20, target) = false;
        // A preset overwritten from another scheme loses its unlock password along with its
        // protection, so step 7 does not ask for a new one.
        clearPassword = target >= 1;
    }
    if (clearPassword)
        o.optionTexts[textUnlock0 + target].clear();
    // 4. Method rows 1..19.
    for (int row = 1; row <= 19; ++row)
        o.method(row, target) = methodRowOf(v, row);
    // 5. Name.
    if (target == 2 || target == 3) {
        QString name = v.name;
        name.remove(u'\r');
        name.remove(u'\n');
        // Scheme 2 has its name in text 1 and scheme 3 in text 2. Line breaks are taken out so the
        // name remains a single line.
        o.optionTexts[target - 1] = name.trimmed();
    }
    // 6. Remark.
    QString remark = v.remark;
    // The pair is replaced before the single characters, otherwise one line break would become two
    // Chr(7).
    remark.replace(kCrLf, QString(QChar(7)));
    remark.replace(u'\r', QChar(7));
    remark.replace(u'\n', QChar(7));
    // The reply separates the option texts by plain commas, so one inside a remark would shift the
    // texts after it.
    remark.replace(u',', QStringLiteral("，"));
    o.optionTexts[textRemark0 + target] = remark;
    // 7. Unlock password of a newly protected preset.
    if (target >= 1 && o.method(20, target) && o.optionTexts[textUnlock0 + target].isEmpty()) {
        const QString prompt = QStringLiteral("您选择了“方案保护”。") + QChar(10)
                               + QStringLiteral("为避免他人修改本方案内容，可设置解除保护的口令,(请输入字母或数字)。") + QChar(10) + QChar(10)
                               + QStringLiteral("(若不设口令可输入空值或取消)");
        QString accepted;
        for (;;) {
            // Cancelling counts as an empty text. The question is repeated until the check returns
            // the answer unchanged.
            const QString answer = common::secretInputBox(c.owner, prompt, QStringLiteral("解锁口令")).value_or(QString()).trimmed();
            accepted = checkNameText(answer, c.owner, true, false);
            if (accepted == answer)
                break;
        }
        o.optionTexts[textUnlock0 + target] = accepted;
    }
    // 8. Input rows.
    for (int r = 0; r < kInputRows; ++r)
        o.schemeInputs[size_t(OptionState::element(r, target))] = v.check2[size_t(r + 2)] == 1;
    // 9. Decimals.
    o.optionTexts[textDecimals0 + target] = decimalsText(v.decimals);
    // 10. Functions.
    o.optionTexts[textFunctions] = functionStoreWith(o.optionTexts[textFunctions], target, v.functionTexts);
    // 11. Digits.
    QString& digits = o.optionTexts[textDigits];
    // Filled with zeros to 20 digits, because the highest index written below is 3 + 8 + 4 * 2 =
    // 19.
    if (digits.size() < 20)
        digits = digits.leftJustified(20, u'0');
    digits[target] = QChar(u'0' + qBound(0, v.combo3, 7));
    digits[target + 4] = v.check1_4 ? u'1' : u'0';
    // A list with nothing selected keeps its stored digit, unlike fileContentOf, which writes 0.
    for (int list = 0; list < 3; ++list)
        if (const QString code = combo4Code(v, list); !code.isEmpty())
            digits[target + 8 + 4 * list] = code[0];
    // 12, 13. Containers.
    QString locked;
    // Read after the target's own row 20 was settled above; commitContainers consults the entries
    // of the other presets only.
    const std::array<bool, 4> isProtected {false, o.method(20, 1), o.method(20, 2), o.method(20, 3)};
    o.optionTexts[textContainers] = commitContainers(o.optionTexts[textContainers], target, v, isProtected, &locked);
    if (!locked.isEmpty())
        common::myMsgBox(c.owner, QString(locked).replace(QChar(5), u' '), QStringLiteral("预设计算方案"), common::Exclamation);
    // 14.
    if (target == 0 && c.schemeEdited)
        currentSchemeEdited = true;
    return true;
}

} // namespace planbay
