#include "platform/workbook/workbook.h"

#include "platform/workbook/formula.h"
#include "platform/workbook/package.h"

#include <QRegularExpression>

namespace workbook {

Workbook::Workbook()
{
    m_sheets.push_back(std::make_unique<Worksheet>(QStringLiteral("Sheet1")));
    m_sheets[0]->selected = true;
}

SheetList::SheetList(const SheetList& other) : std::vector<std::unique_ptr<Worksheet>>()
{
    reserve(other.size());
    for (const auto& sheet : other)
        push_back(std::make_unique<Worksheet>(*sheet));
}

std::unique_ptr<Workbook> Workbook::clone() const
{
    return std::unique_ptr<Workbook>(new Workbook(*this));
}

int Workbook::sheetIndex(const QString& name) const
{
    for (size_t i = 0; i < m_sheets.size(); ++i)
        if (m_sheets[i]->name().compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

Worksheet* Workbook::sheetByName(const QString& name)
{
    int i = sheetIndex(name);
    return i < 0 ? nullptr : m_sheets[size_t(i)].get();
}

QColor Workbook::color(const Color& c, QColor automatic) const
{
    return resolveColor(c, theme, palette, automatic);
}

QString Workbook::uniqueSheetName(const QString& base) const
{
    if (sheetIndex(base) < 0)
        return base;
    // Excel names a copy "Name (2)", "Name (3)" ..., cutting the name to keep 31 characters.
    QString stem = base;
    static const QRegularExpression counted(QStringLiteral("^(.*) \\(\\d+\\)$"));
    if (auto m = counted.match(base); m.hasMatch())
        stem = m.captured(1);
    for (int n = 2;; ++n) {
        QString suffix = QStringLiteral(" (%1)").arg(n);
        QString name = stem.left(31 - suffix.size()) + suffix;
        if (sheetIndex(name) < 0)
            return name;
    }
}

namespace {
Result checkName(const Workbook& w, const QString& name, int except)
{
    if (!isValidSheetName(name))
        return Result::failure(QStringLiteral("工作表名称“%1”无效：名称须为 1 到 31 个字符，不能含有 : \\ / ? * [ ]，不能以单引号开头或结尾").arg(name));
    int i = w.sheetIndex(name);
    if (i >= 0 && i != except)
        return Result::failure(QStringLiteral("工作表名称“%1”已被使用").arg(name));
    return {};
}
} // namespace

Result Workbook::addSheet(const QString& name, int* index)
{
    QString n = name;
    if (n.isEmpty()) {
        for (int k = sheetCount() + 1;; ++k) {
            n = QStringLiteral("Sheet%1").arg(k);
            if (sheetIndex(n) < 0)
                break;
        }
    }
    if (Result r = checkName(*this, n, -1); !r)
        return r;
    m_sheets.push_back(std::make_unique<Worksheet>(n));
    if (index)
        *index = sheetCount() - 1;
    return {};
}

Result Workbook::copySheet(const Workbook& source, int from, const QString& name, int* index)
{
    if (from < 0 || from >= source.sheetCount())
        return Result::failure(QStringLiteral("要复制的工作表不存在"));
    const Worksheet& src = source.sheet(from);
    QString n = name.isEmpty() ? uniqueSheetName(src.name()) : name;
    if (Result r = checkName(*this, n, -1); !r)
        return r;
    auto copy = std::make_unique<Worksheet>(src);
    copy->setNameUnchecked(n);
    copy->selected = false;
    copy->state = Worksheet::State::Visible;
    if (&source != this) {
        // Formats are values: each one used by the copy is taken into this workbook's table.
        QHash<int, int> map;
        auto remap = [&](int s) {
            if (s < 0)
                return s;
            auto it = map.constFind(s);
            if (it != map.constEnd())
                return it.value();
            int t = m_styles.intern(source.styles().at(s));
            map.insert(s, t);
            return t;
        };
        for (auto& [k, c] : copy->cells())
            c.style = remap(c.style);
        for (auto& [c, run] : copy->columns())
            run.style = remap(run.style);
        for (const auto& [r, info] : src.rows())
            if (info.style >= 0)
                copy->rowAt(r).style = remap(info.style);
    }
    // Parts the sheet uses (drawings and their pictures, printer settings ...) are copied too.
    QMap<QString, QString> done;
    QList<KeptRelation> rels;
    for (KeptRelation r : copy->keptRelations) {
        if (!r.external) {
            QString c = package::cloneCarriedPart(source.store(), r.target, m_store, done);
            if (c.isEmpty())
                continue;
            r.target = c;
        }
        rels.append(r);
    }
    copy->keptRelations = rels;
    if (src.carriedSheet) {
        QString c = package::cloneCarriedPart(source.store(), src.carriedSheet.part, m_store, done);
        if (c.isEmpty())
            return Result::failure(QStringLiteral("要复制的图表工作表“%1”缺少其部件").arg(src.name()));
        copy->carriedSheet.part = c;
    }
    if (&source != this)
        keepValuesOfOutsideReferences(source, from, *copy);
    if (src.name() != n) {
        for (auto& [k, c] : copy->cells())
            if (c.hasFormula())
                c.formula = formula::renameSheet(c.formula, src.name(), n);
    }
    m_sheets.push_back(std::move(copy));
    int newIndex = sheetCount() - 1;
    for (const DefinedName& d : source.names()) {
        if (d.localSheet != from)
            continue;
        DefinedName x = d;
        x.localSheet = newIndex;
        x.value = formula::renameSheet(d.value, src.name(), n);
        m_names.append(x);
    }
    if (index)
        *index = newIndex;
    return {};
}

Result Workbook::copySheetAfter(const Workbook& source, int from, int after, const QString& name, int* index)
{
    if (after < 0 || after >= sheetCount())
        return Result::failure(QStringLiteral("工作表不存在"));
    int added = -1;
    if (Result r = copySheet(source, from, name, &added); !r)
        return r;
    int target = after + 1;
    if (Result r = moveSheet(added, target); !r)
        return r;
    if (index)
        *index = target;
    return {};
}

void Workbook::keepValuesOfOutsideReferences(const Workbook& source, int from, Worksheet& copy) const
{
    // A formula of the copy that reads another sheet of the source workbook
    // (or one of its workbook names) would find nothing here: like a pasted
    // value, it keeps what it computes in the source.
    const QString own = source.sheet(from).name();
    auto outside = [&](const QString& text) {
        for (const formula::Token& t : formula::tokenize(text)) {
            if ((t.kind == formula::Token::Ref || t.kind == formula::Token::Name) && t.hasSheet
                && t.sheet.compare(own, Qt::CaseInsensitive) != 0)
                return true;
            if (t.kind == formula::Token::Name && !t.hasSheet)
                for (const DefinedName& d : source.names())
                    if ((d.localSheet < 0 || d.localSheet == from) && d.name.compare(t.text, Qt::CaseInsensitive) == 0)
                        return true;
        }
        return false;
    };
    for (auto& [k, c] : copy.cells()) {
        if (!c.hasFormula() || !outside(c.formula))
            continue;
        bool unsupported = false;
        Value v = formula::evaluate(source, from, keyAddress(k), c.formula, &unsupported);
        if (!unsupported)
            c.value = v;
        c.formula.clear();
        c.arrayRange.clear();
        c.formulaUnsupported = false;
    }
}

void Workbook::renameInFormulas(const QString& oldName, const QString& newName)
{
    for (auto& s : m_sheets)
        for (auto& [k, c] : s->cells())
            if (c.hasFormula())
                c.formula = formula::renameSheet(c.formula, oldName, newName);
    for (auto& d : m_names)
        d.value = formula::renameSheet(d.value, oldName, newName);
}

Result Workbook::renameSheet(int i, const QString& name)
{
    if (i < 0 || i >= sheetCount())
        return Result::failure(QStringLiteral("工作表不存在"));
    if (Result r = checkName(*this, name, i); !r)
        return r;
    QString old = m_sheets[size_t(i)]->name();
    if (old == name)
        return {};
    m_sheets[size_t(i)]->setNameUnchecked(name);
    renameInFormulas(old, name);
    return {};
}

Result Workbook::deleteSheet(int i)
{
    if (i < 0 || i >= sheetCount())
        return Result::failure(QStringLiteral("工作表不存在"));
    int visible = 0;
    for (const auto& s : m_sheets)
        visible += s->state == Worksheet::State::Visible;
    if (sheetCount() == 1 || (visible == 1 && m_sheets[size_t(i)]->state == Worksheet::State::Visible))
        return Result::failure(QStringLiteral("工作簿中至少要有一张可见的工作表"));
    QString old = m_sheets[size_t(i)]->name();
    m_sheets.erase(m_sheets.begin() + i);
    renameInFormulas(old, QString());
    QList<DefinedName> kept;
    for (DefinedName d : m_names) {
        if (d.localSheet == i)
            continue;
        if (d.localSheet > i)
            --d.localSheet;
        kept.append(d);
    }
    m_names = kept;
    if (m_active >= sheetCount() || m_active == i)
        m_active = std::min(i, sheetCount() - 1);
    else if (m_active > i)
        --m_active;
    activateSheet(m_active);
    return {};
}

Result Workbook::moveSheet(int from, int to)
{
    if (from < 0 || from >= sheetCount() || to < 0 || to >= sheetCount())
        return Result::failure(QStringLiteral("工作表不存在"));
    if (from == to)
        return {};
    auto s = std::move(m_sheets[size_t(from)]);
    m_sheets.erase(m_sheets.begin() + from);
    m_sheets.insert(m_sheets.begin() + to, std::move(s));
    auto moved = [&](int p) {
        if (p == from)
            return to;
        if (from < to && p > from && p <= to)
            return p - 1;
        if (to < from && p >= to && p < from)
            return p + 1;
        return p;
    };
    for (auto& d : m_names)
        if (d.localSheet >= 0)
            d.localSheet = moved(d.localSheet);
    m_active = moved(m_active);
    return {};
}

void Workbook::activateSheet(int i)
{
    if (i < 0 || i >= sheetCount())
        return;
    m_active = i;
    for (size_t k = 0; k < m_sheets.size(); ++k)
        m_sheets[k]->selected = int(k) == i;
    if (m_sheets[size_t(i)]->state != Worksheet::State::Visible)
        m_sheets[size_t(i)]->state = Worksheet::State::Visible;
}

} // namespace workbook
