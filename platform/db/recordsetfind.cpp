// The finds of a record set: Find of one criterion, through the table's
// index where that finds what the row-by-row comparison finds, else row by
// row; and the positions of the rows whose text starts with or contains a
// part, found by one query on the table.
#include "platform/db/recordset.h"

#include "platform/db/recordsetimpl.h"

#include <algorithm>

namespace db {

namespace {

// Up to this many rows found by an indexed find are looked up by a walk
// over the keys rather than through the map of positions.
constexpr size_t kFewMatches = 1024;

// The positions (from 1, ascending) of the rows whose field index, as
// text, meets match: the table's rows found by condition (SQL with %1 the
// column and ?1 the value), met at their positions through the map of
// positions; the current row's edit and pending rows as valueAt gives them.
template <class Match>
Result<QList<qint64>> positionsMatching(RecordsetImpl& set, int index, const QString& condition, const QString& value,
                                        Match match, QHash<qint64, QString>* texts)
{
    if (auto st = set.checkOpen(); !st)
        return st.error();
    if (index < 0 || index >= set.tr.columns.size())
        return Error::make(err::ItemNotFound);
    const jet::ResultColumn& column = set.tr.columns[index];
    const bool text = column.known && (column.kind == ColumnKind::Text || column.kind == ColumnKind::LongText);
    if (!set.keyed || !text || column.table.isEmpty() || column.storedName.isEmpty())
        return Error::make(err::NotSupported);
    QList<qint64> out;
    if (value.isEmpty())
        return out;
    if (auto st = set.keys.complete(); !st)
        return st.error();
    const QString name = quoteName(column.storedName);
    const QString sql = QStringLiteral("SELECT rowid, ") + name + QStringLiteral(" FROM ") + quoteName(column.table)
                        + QStringLiteral(" WHERE ") + condition.arg(name);
    auto p = set.c().prepare(sql);
    if (!p)
        return p.error();
    StatementGuard g(p.value());
    bindValue(g.get(), 1, value);
    set.keys.buildPositions();
    auto plain = [&](qint64 position, qint64 key) {
        return !set.keys.isNew(key) && !(position == set.pos && set.changes.edits.contains(index))
               && !set.changes.pending.count(key);
    };
    std::vector<qint64> found;
    int rc;
    while ((rc = sqlite3_step(g.get())) == SQLITE_ROW) {
        const qint64 key = sqlite3_column_int64(g.get(), 0);
        const qint64 at = set.keys.positionOfKey(key);
        if (at < 0 || !plain(at, key))
            continue;
        found.push_back(at);
        if (texts)
            texts->insert(at + 1, value::vbText(set.shown(index, columnValue(g.get(), 1))));
    }
    if (rc != SQLITE_DONE)
        return set.c().lastError(rc, sql);
    // The rows this set holds changes of: the current row and the pending ones.
    std::vector<qint64> held;
    if (set.onRow())
        held.push_back(set.pos);
    for (const auto& [key, row] : set.changes.pending)
        if (const qint64 at = set.keys.positionOfKey(key); at >= 0)
            held.push_back(at);
    for (qint64 position : held) {
        if (plain(position, set.keyAt(position)))
            continue;
        if (auto v = set.valueAt(position, index, position == set.pos); v) {
            const QString text = value::vbText(v.value());
            if (match(text)) {
                found.push_back(position);
                if (texts)
                    texts->insert(position + 1, text);
            }
        }
    }
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    out.reserve(qsizetype(found.size()));
    for (qint64 position : found)
        out << position + 1;
    return out;
}

// The position of the first of the sorted keys found from start in the
// direction (-1: none), when the keys read so far tell it: start lies
// among them and one of them is found from it in the direction (the
// keys not read yet all stand after them). Otherwise nothing.
std::optional<qint64> findAmongKnownKeys(const RecordsetImpl& set, const std::vector<qint64>& found, qint64 start,
                                         SearchDirection dir)
{
    const qint64 known = set.count();
    if (start < 0 || start >= known)
        return std::nullopt;
    const qint64 step = dir == SearchDirection::Forward ? 1 : -1;
    for (qint64 at = start; at >= 0 && at < known; at += step)
        if (std::binary_search(found.begin(), found.end(), set.keyAt(at)))
            return at;
    if (dir == SearchDirection::Backward)
        return qint64(-1);
    return std::nullopt;
}

// Whether the column of field f holds text only (a declared type naming
// CHAR, CLOB or TEXT: every value written is stored as text or Null) and
// orders it by its bytes: false, BINARY; true, NOCASE (the letters A-Z
// as a-z). Nothing for another column.
std::optional<bool> textOrderIgnoresCase(RecordsetImpl& set, int f)
{
    const char* declared = nullptr;
    const char* collation = nullptr;
    const QByteArray tableName = set.table.name.toUtf8(), columnName = set.tr.columns[f].storedName.toUtf8();
    if (sqlite3_table_column_metadata(set.c().db(), "main", tableName.constData(), columnName.constData(), &declared,
                                      &collation, nullptr, nullptr, nullptr)
            != SQLITE_OK
        || !collation)
        return std::nullopt;
    const QByteArray type = QByteArray(declared ? declared : "").toUpper();
    if (type.contains("INT") || !(type.contains("CHAR") || type.contains("CLOB") || type.contains("TEXT")))
        return std::nullopt;
    if (qstricmp(collation, "BINARY") == 0)
        return false;
    if (qstricmp(collation, "NOCASE") == 0)
        return true;
    return std::nullopt;
}

// The range of the column's index holding the texts an SQL LIKE pattern
// finds, when the pattern is a start (not empty) and one % and the start
// holds only caseless characters (so that LIKE, the column's order and
// the row-by-row find all take its characters as they stand): from the
// start up to, not including, the start with its last byte one higher.
// Under NOCASE that end, an @ raised to A, is taken as a and would also
// hold the starts going on with [ \ ] ^ _ `: it is [ there, which lies
// next to @ once A-Z are read as a-z. Otherwise nothing.
std::optional<std::pair<QByteArray, QByteArray>> prefixRange(bool nocase, const QString& pattern)
{
    if (pattern.size() < 2 || !pattern.endsWith(u'%'))
        return std::nullopt;
    const QString lead = pattern.chopped(1);
    if (!value::storableText(lead))
        return std::nullopt;
    for (char32_t ch : lead.toUcs4())
        if (ch == u'%' || ch == u'_' || !value::caseless(ch))
            return std::nullopt;
    const QByteArray from = lead.toUtf8();
    QByteArray past = from;
    past.back() = char(quint8(past.back()) + 1);   // never 0xFF in UTF-8
    if (nocase && past.back() >= 'A' && past.back() <= 'Z')
        past.back() = '[';
    return std::pair(from, past);
}

// Whether the column's own comparison (= under its order, or LIKE, which
// ignores the case of A-Z alone) finds for text v what the row-by-row
// find finds, which ignores the case of every letter: each character of
// v is caseless, or under NOCASE and LIKE a letter A-Z or a-z with no
// other case. A LIKE pattern holds no _: SQLite counts it as one
// character, the row-by-row find as one UTF-16 unit.
bool columnCompareAgrees(const QString& op, bool nocase, const QString& v)
{
    // (A text no file holds as written is sought as its bytes.)
    if (!value::storableText(v))
        return false;
    const bool like = op == QLatin1String("like");
    for (char32_t ch : v.toUcs4()) {
        if (like && ch == u'_')
            return false;
        if (!((like || nocase) ? value::asciiCaseAlike(ch) : value::caseless(ch)))
            return false;
    }
    return true;
}

// The position found through the table's index (-1: none); nothing when
// the index cannot tell. *failed: the rest of the keys could not be read.
std::optional<qint64> fastFind(RecordsetImpl& set, const jet::Criterion& cr, int f, qint64 start, SearchDirection dir,
                               Status* failed)
{
    // Through the index of the table: only for a plain text or date
    // column with no pending change, and a text or date value.
    if (!set.keyed || !set.changes.pending.empty() || set.changes.mode != EditMode::None || set.columnOfField[f] < 0)
        return std::nullopt;
    const ColumnKind k = set.kindOf(f);
    QVariant v = cr.value;
    QString op = cr.op;
    std::optional<std::pair<QByteArray, QByteArray>> range;
    if (k == ColumnKind::Text || k == ColumnKind::LongText) {
        if (v.typeId() != QMetaType::QString || (op != QLatin1String("=") && op != QLatin1String("like")))
            return std::nullopt;
        const std::optional<bool> nocase = textOrderIgnoresCase(set, f);
        if (!nocase)
            return std::nullopt;
        if (op == QLatin1String("like")) {
            // Jet's wildcards * and ? as SQLite writes them, as the row-by-row path reads them.
            QString pattern = v.toString();
            pattern.replace(u'*', u'%').replace(u'?', u'_');
            v = pattern;
            // A text that begins with a given start: read as a range of
            // the column's index, where LIKE walks the whole table.
            range = prefixRange(*nocase, pattern);
        }
        if (!range && !columnCompareAgrees(op, *nocase, v.toString()))
            return std::nullopt;
    } else if (k == ColumnKind::DateText || k == ColumnKind::DateTime) {
        auto d = value::toDate(v);
        if (!d || op == QLatin1String("like") || op == QLatin1String("not like"))
            return std::nullopt;
        v = value::isoText(*d);
    } else {
        return std::nullopt;
    }
    const QString column = quoteName(set.tr.columns[f].storedName);
    const QString table = quoteName(set.table.name);
    const QString sql = range ? QStringLiteral("SELECT rowid FROM %1 WHERE %2 >= ?1 AND %2 < ?2").arg(table, column)
                              : QStringLiteral("SELECT rowid FROM %1 WHERE %2 %3 ?1").arg(table, column, op.toUpper());
    auto p = set.c().prepare(sql);
    if (!p)
        return std::nullopt;
    StatementGuard g(p.value());
    if (range) {
        sqlite3_bind_text(g.get(), 1, range->first.constData(), int(range->first.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(g.get(), 2, range->second.constData(), int(range->second.size()), SQLITE_TRANSIENT);
    } else {
        bindValue(g.get(), 1, v);
    }
    std::vector<qint64> found;
    int rc;
    while ((rc = sqlite3_step(g.get())) == SQLITE_ROW)
        found.push_back(sqlite3_column_int64(g.get(), 0));
    if (rc != SQLITE_DONE) {
        // A look-up that failed (a lock) finds nothing: it is an error.
        *failed = set.c().lastError(rc, sql);
        return std::nullopt;
    }
    if (found.empty())
        return qint64(-1);
    // A few matching rows are met by walking the keys from the start in
    // the direction of the search; many, through the map of positions
    // (built once and kept while the keys stay).
    if (!set.keys.positionsBuilt() && found.size() <= kFewMatches) {
        std::sort(found.begin(), found.end());
        if (!set.ks.keysComplete)
            if (const auto at = findAmongKnownKeys(set, found, start, dir))
                return *at;
        if (auto st = set.keys.complete(); !st) {
            *failed = st;
            return std::nullopt;
        }
        const qint64 step = dir == SearchDirection::Forward ? 1 : -1;
        for (qint64 at = start; at >= 0 && at < set.count(); at += step)
            if (std::binary_search(found.begin(), found.end(), set.keyAt(at)))
                return at;
        return qint64(-1);
    }
    if (auto st = set.keys.complete(); !st) {
        *failed = st;
        return std::nullopt;
    }
    set.keys.buildPositions();
    qint64 best = -1;
    for (qint64 key : found) {
        const qint64 at = set.keys.positionOfKey(key);
        if (at < 0)
            continue;
        if (dir == SearchDirection::Forward ? at >= start && (best < 0 || at < best)
                                            : at <= start && (best < 0 || at > best))
            best = at;
    }
    return best;
}

} // namespace

// ---------------------------------------------------------------- Recordset

Status Recordset::find(const QString& criteria, qint64 skipRows, SearchDirection dir)
{
    if (auto st = d->checkOpen(); !st)
        return st;
    auto cr = jet::parseCriterion(criteria);
    if (!cr)
        return cr.error();
    const int f = d->fieldIndex(cr->field);
    if (f < 0)
        return Error::make(err::ArgumentWrongType, QStringLiteral("参数类型不正确，或不在可以接受的范围之内，或与其他参数冲突。"),
                           cr->field);
    bool removed;
    if (auto st = d->leaveRow(&removed); !st)
        return st;
    qint64 n = d->count();
    qint64 start = dir == SearchDirection::Forward ? std::max<qint64>(d->pos, 0) + skipRows
                                                   : std::min<qint64>(d->pos, n - 1) - skipRows;
    if (removed && dir == SearchDirection::Backward)
        --start;
    Status failed;
    const auto fast = fastFind(*d, cr.value(), f, start, dir, &failed);
    if (!failed)
        return failed;
    if (fast) {
        // None found forward: the set stands past its last row, all of them.
        if (*fast < 0 && dir == SearchDirection::Forward)
            if (auto st = d->keys.complete(); !st)
                return st;
        if (*fast >= 0)
            d->setPos(*fast);
        else
            d->setPos(dir == SearchDirection::Forward ? d->count() : -1);
        return {};
    }
    const ColumnKind kind = d->kindOf(f);
    // Row by row: every key read first (the database may have changed
    // since the rows were counted).
    if (auto st = d->keys.complete(); !st)
        return st;
    n = d->count();
    for (qint64 p = start; p >= 0 && p < n; p += (dir == SearchDirection::Forward ? 1 : -1)) {
        auto v = d->valueAt(p, f, p == d->pos);
        if (!v)
            return v.error();
        if (value::criterionMatches(v.value(), kind, cr->op, cr->value)) {
            d->setPos(p);
            return {};
        }
    }
    d->setPos(dir == SearchDirection::Forward ? n : -1);
    return {};
}

Result<QList<qint64>> Recordset::positionsStartingWith(int index, const QString& prefix, QHash<qint64, QString>* texts)
{
    return positionsMatching(*d, index, QStringLiteral("substr(%1, 1, length(?1)) = ?1 COLLATE BINARY"), prefix,
                             [&prefix](const QString& shown) { return shown.startsWith(prefix); }, texts);
}

Result<QList<qint64>> Recordset::positionsContaining(int index, const QString& part)
{
    return positionsMatching(*d, index, QStringLiteral("instr(%1, ?1) > 0"), part,
                             [&part](const QString& shown) { return shown.contains(part); }, nullptr);
}

} // namespace db
