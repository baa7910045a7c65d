/*
 * Reshapes the entry bar's listing as plain data: the field and span of each item and the slots
 * that say which item holds a field category. Items are numbered from 1, row by row, so a change
 * of shape means renumbering. An operation checks its position or count, asks through Questions
 * when named items would be lost, and only then moves items, reporting function changes through
 * ItemFunctions. The captions passed in describe the bar before the operation and are not updated
 * during it. The answer parsers turn typed text into counts, widths and font sizes.
 */
#include "velk6/entrybar/entrybarstate.h"

#include "platform/text/vbconv.h"
#include "platform/text/vberror.h"

#include <cmath>
#include <limits>

namespace velk6::entrybar {

namespace {

constexpr int kCancelFirst = 305;   // exclamation, OK and Cancel, Cancel preselected
constexpr int kOkFirst = 49;        // exclamation, OK and Cancel, OK preselected

QString n2s(int v) { return QString::number(v); }

// A position outside the list reads as an empty caption, so callers may pass fewer captions than
// the grid has items.
QString captionOf(const QStringList& captions, int i)
{
    return i >= 0 && i < captions.size() ? captions[i] : QString();
}

// The first non-empty caption among the positions, in their order.
QString firstNamed(const QStringList& captions, const QList<int>& positions)
{
    // The order of the positions decides which name the question shows, so callers list them from
    // the top or left.
    for (int p : positions)
        if (!captionOf(captions, p).isEmpty())
            return captionOf(captions, p);
    return {};
}

// Asks about the first named item leaving the bar; true to go on.
bool warn(const Questions& ask, const QStringList& captions, const QList<int>& leaving,
          const std::function<QString(const QString&)>& text, const QString& title, int style = kCancelFirst)
{
    const QString caption = firstNamed(captions, leaving);
    // When no leaving item has a caption there is no question and the answer is yes. The text is
    // built only for a caption that was found.
    return caption.isEmpty() || ask.confirm(text(caption), title, style);
}

// Moves what position s holds to position d (span, field, slotValues, function).
void moveItem(EntryBarState& st, int s, int d, const QStringList& captions, ItemFunctions& f, int span = -1)
{
    // A span of -1 keeps the source's own span; 0 is a real value that makes the moved item one
    // cell wide.
    st.itemSpans[d] = span >= 0 ? span : st.itemSpans[s];
    // The source is left empty, so a chain of moves must start at the end that is dropped. Started
    // at the other end, it would overwrite items not yet moved.
    st.itemSpans[s] = 0;
    st.itemFields[d] = st.itemFields[s];
    st.itemFields[s].clear();
    // The slots of d are cleared before the loop redirects those of s. Done afterwards, the
    // clearing would also hit the entries just pointed at d.
    st.clearSlotsOf(d);
    for (int& slot : st.fieldSlots)
        if (slot == s)
            slot = d;
    // The function at d is emptied before the one from s arrives; the reverse order would empty
    // the newcomer. A bracket in the caption marks an item with a function.
    if (captionOf(captions, d).contains(u'['))
        f.emptyFunction(d, captionOf(captions, d));
    if (captionOf(captions, s).contains(u'['))
        f.moveFunction(s, d, QString());
}

// For a position that no neighbour moves into, such as one in the last row or column; elsewhere
// moveItem overwrites the target itself.
void clearItem(EntryBarState& st, int p, const QStringList& captions, ItemFunctions& f)
{
    st.itemSpans[p] = 0;
    st.itemFields[p].clear();
    st.clearSlotsOf(p);
    if (captionOf(captions, p).contains(u'['))
        f.emptyFunction(p, captionOf(captions, p));
}

// Takes the shape once, at construction, which holds because the operations using it keep the
// size. With 4 columns, position 6 gives row (6-1)/4+1 = 2 and column (6-1)%4+1 = 2. At least one
// column is assumed so that the divisions are defined.
struct Grid {
    int C, R, N;
    explicit Grid(const EntryBarState& s) : C(std::max(s.listingColumns, 1)), R(s.rows()), N(s.itemCount()) {}
    int row(int p) const { return (p - 1) / C + 1; }
    int column(int p) const { return (p - 1) % C + 1; }
    bool lastOfRow(int p) const { return p % C == 0; }
    // No item lies below p. With 12 items in 4 columns, 9+4 exceeds 12 but 8+4 does not, so the
    // last row starts at 9.
    bool inLastRow(int p) const { return p + C > N; }
    QList<int> rowItems(int r) const
    {
        QList<int> out;
        for (int d = (r - 1) * C + 1; d <= r * C; ++d)
            out << d;
        return out;
    }
    QList<int> columnItems(int c) const
    {
        QList<int> out;
        for (int k = 1; k <= R; ++k)
            out << (k - 1) * C + c;
        return out;
    }
};

// The column test matters because Grid would silently treat a bar without columns as having one.
bool validPosition(const EntryBarState& s, int p) { return p >= 1 && p <= s.itemCount() && s.listingColumns > 0; }

} // namespace

// A negative category means the field has no slot, and nothing changes. Otherwise the last caller
// wins, since a category remembers one item.
void setFieldSlot(EntryBarState& state, const QString& fieldName, int item)
{
    const int c = fieldCategory(fieldName);
    if (c >= 0)
        state.fieldSlots[c] = item;
}

void loadListing(EntryBarState& state, const QString& layout, const QString& items, const QString& slotValues,
                 int formatVersion, const QStringList& columns)
{
    // The layout is parsed first because its item count tells the decoder how many items to read.
    const ListingLayout l = parseListingLayout(layout);
    state.listingColumns = l.columns;
    const ItemBinding b = decodeListingItems(items, l.itemCount(), formatVersion, columns);
    state.itemFields = b.fields;
    state.itemSpans = b.spans;
    state.fieldSlots = decodeFieldSlots(slotValues);
}

EntryBarState::Written bindListingItem(EntryBarState& state, const QString& fieldName, int item,
                                       const QString& layout, int formatVersion, const QStringList& columns,
                                       const QString& functionTable)
{
    const int n = parseListingLayout(layout).itemCount();
    // The state grows to the size of the layout text but is not cut down to it here.
    if (state.itemCount() < n)
        state.resize(n);
    if (item >= 1 && item < state.itemFields.size())
        state.itemFields[item] = fieldName;
    EntryBarState::Written w;
    w.items = encodeListingItems(state.itemFields, state.itemSpans, n, formatVersion, columns,
                                 functionTableItems(functionTable));
    // The item's old slot is released before the new field claims one; in the other order this
    // loop could release the new entry.
    for (int& slot : state.fieldSlots)
        if (slot == item) {
            slot = 0;
            break;
        }
    setFieldSlot(state, fieldName, item);
    w.slotValues = encodeFieldSlots(state.fieldSlots);
    w.functionTable = functionTableWithin(functionTable, n);
    return w;
}

// Zero stands for cancel. An answer of 2.5 gives 2 and 3.5 gives 4, since halves round to the even
// number.
int countAnswer(const QString& answer)
{
    if (answer.isEmpty() || answer == QString(QChar(0)))
        return 0;
    double v = 0;
    try {
        v = text::val(answer);
    } catch (const text::VbError&) {
        return 0;
    }
    // The clamp keeps the conversion to int defined for huge answers.
    v = text::roundEven(std::clamp(v, -1e6, 1e6));
    return v > 0 ? int(v) : 0;   // a negative answer counts as a cancel
}

// The upper limit is a whole division: with the 99 items named in the refusal, 4 columns allow 24
// rows. A bar without columns is counted as one column, and zero rows are offered as 1.
CountQuestion rowsQuestion(const ListingLayout& l)
{
    return {QStringLiteral("请输入录入栏的行数：\n(现有") + n2s(l.columns) + QStringLiteral("列，允许 1 - ") +
                n2s(kMaxItems / std::max(l.columns, 1)) + QStringLiteral(" 行。)"),
            QStringLiteral("录入栏行数设定"), n2s(l.rows == 0 ? 1 : l.rows)};
}

CountQuestion columnsQuestion(const ListingLayout& l)
{
    // A bar of no rows names the range for one row.
    return {QStringLiteral("请输入录入栏的列数：\n(现有") + n2s(l.rows) + QStringLiteral("行，允许 1 - ") +
                n2s(kMaxItems / std::max(l.rows, 1)) + QStringLiteral("列 。)"),
            QStringLiteral("录入栏列数设定"), n2s(l.columns == 0 ? 1 : l.columns)};
}

// Changing the row count only cuts or extends the tail, so the remaining items keep their numbers
// and nothing is moved. Returns the new item count, or 0 when refused or cancelled, with layout
// and state untouched.
int setListingRows(EntryBarState& state, ListingLayout& layout, int n, const QStringList& captions,
                   const Questions& ask)
{
    const QString title = QStringLiteral("录入栏行数设定");
    const int C = layout.columns;
    if (n <= 0)
        return 0;
    if (qint64(n) * C > kMaxItems) {
        ask.refuse(QStringLiteral("行数乘以列数不可大于99！\n如果一定要设定") + n2s(n) + QStringLiteral("行请先减少列数"),
                   title);
        return 0;
    }
    const int count = layout.itemCount();
    // Going from 5 rows of 4 to 3 rows makes items 13 to 20 leave.
    if (n * C < count) {
        QList<int> leaving;
        for (int i = n * C + 1; i <= count; ++i)
            leaving << i;
        const auto text = [&](const QString& caption) {
            return QStringLiteral("减少到") + n2s(n) + QStringLiteral("行，将会剔除录入栏从 ") + caption +
                   QStringLiteral(" 行开始向下的项！\n警告：如果其中的函数被剔除将无法自动恢复！\n确定减少到") + n2s(n) +
                   QStringLiteral("行吗？");
        };
        if (!warn(ask, captions, leaving, text, title))
            return 0;
    }
    layout.rows = n;
    state.listingColumns = C;
    state.resize(n * C);
    // A slot must not point at an item that was cut off; 0 means no item.
    for (int& slot : state.fieldSlots)
        if (slot > n * C)
            slot = 0;
    return state.itemCount();
}

// Every item behind the first row gets a new number when the column count changes, so fields,
// spans and functions are remapped and the slots rebuilt. Returns the new item count, or 0 when
// refused or cancelled.
int setListingColumns(EntryBarState& state, ListingLayout& layout, int m, const QStringList& captions,
                      const Questions& ask, ItemFunctions& functions)
{
    const QString title = QStringLiteral("录入栏列数设定");
    const int R = layout.rows;
    const int C0 = layout.columns;
    if (m <= 0)
        return 0;
    if (qint64(R) * m > kMaxItems) {
        ask.refuse(QStringLiteral("列数乘以行数不可大于99！\n如果一定要设定") + n2s(m) + QStringLiteral("列请先减少行数"),
                   title);
        return 0;
    }
    // The remapping below reads old items up to R * C0, so the state must have that size first.
    state.resize(R * C0);
    if (m != C0) {
        const int D = m - C0;
        if (D < 0) {
            // The cells right of the new last column, row by row: from 5 columns to 3, items 4 and
            // 5, then 9 and 10.
            QList<int> removed;
            for (int r = 0; r < R; ++r)
                for (int i = r * C0 + m + 1; i <= r * C0 + C0; ++i)
                    removed << i;
            const auto text = [&](const QString& caption) {
                return QStringLiteral("减少到") + n2s(m) + QStringLiteral("列，将会剔除录入栏从 ") + caption +
                       QStringLiteral(" 列开始向右的项！\n警告：如果函数被剔除将无法自动恢复！\n确定减少到") + n2s(m) +
                       QStringLiteral("列吗？");
            };
            if (!warn(ask, captions, removed, text, title))
                return 0;
            // Must run before the moves. From 5 columns to 3, old item 4 goes and old item 6
            // becomes the new 4; emptying 4 later would destroy the function that had moved in.
            for (int i : removed)
                if (captionOf(captions, i).contains(u'['))
                    functions.emptyFunction(i, captionOf(captions, i));
        }
        // Old item -> new item, each keeping its row and column.
        QList<std::pair<int, int>> moves;
        // Shrinking numbers each item down, so the moves run from the first. From 5 columns to 3,
        // new item 4 comes from 4 + (3/3)*2 = 6, the start of row 2 in both shapes.
        if (D < 0) {
            for (int j = 1; j <= R * m; ++j)
                moves.append({j + ((j - 1) / m) * -D, j});
        } else {
            for (int j = R * C0; j >= 1; --j)   // from the last, so no number is taken twice
                moves.append({j, j + ((j - 1) / C0) * D});
        }
        // Fields and spans go into fresh lists and do not depend on the order of the moves; the
        // function moves do, as they work in place.
        QStringList fields(R * m + 1);
        QVector<int> spans(R * m + 1, 0);
        for (const auto& [from, to] : moves) {
            fields[to] = state.itemFields[from];
            spans[to] = state.itemSpans[from];
            if (from != to && captionOf(captions, from).startsWith(u'['))
                functions.moveFunction(from, to, captionOf(captions, from));
        }
        state.itemFields = fields;
        state.itemSpans = spans;
        // Slots are derived again from the fields in their new places. If two items share a
        // category, the one with the higher number keeps the slot.
        state.fieldSlots.fill(0);
        for (int j = 1; j <= R * m; ++j)
            setFieldSlot(state, fields[j], j);
    }
    layout.columns = m;
    state.listingColumns = m;
    state.resize(R * m);
    return state.itemCount();
}

// Shifts p's row and those below it down by one and leaves p's row empty. The size stays the same,
// so the last row falls out, which is what the question warns about.
EditResult insertListingRow(EntryBarState& s, int p, const QStringList& captions, const Questions& ask,
                            ItemFunctions& f)
{
    if (!validPosition(s, p))
        return {};
    const Grid g(s);
    const QString title = QStringLiteral("插入一行");
    if (g.inLastRow(p)) {
        ask.refuse(QStringLiteral("末行不可插入行！"), title);
        return {};
    }
    const auto text = [&](const QString& c) {
        return QStringLiteral("第") + n2s(g.R) + QStringLiteral("行的所有项目《") + c +
               QStringLiteral("》等将被移除！确定插入一行吗？\n提示：可先用“行数设定”增加录入栏总行数。");
    };
    if (!warn(ask, captions, g.rowItems(g.R), text, title))
        return {};
    // From the bottom up: with 3 rows of 4 and p = 2, items 5-8 go to 9-12, then 1-4 to 5-8.
    for (int k = g.R; k >= g.row(p) + 1; --k)
        for (int d : g.rowItems(k))
            moveItem(s, d - g.C, d, captions, f);
    return {true, QString(), p};
}

// Shifts p's column and those to its right by one, leaving p's column empty in each row; the last
// column falls out.
EditResult insertListingColumn(EntryBarState& s, int p, const QStringList& captions, const Questions& ask,
                               ItemFunctions& f)
{
    if (!validPosition(s, p))
        return {};
    const Grid g(s);
    const QString title = QStringLiteral("插入一列");
    if (g.lastOfRow(p)) {
        ask.refuse(QStringLiteral("行尾不可插入列！"), title);
        return {};
    }
    const auto text = [&](const QString& c) {
        return QStringLiteral("尾列所有项目《") + c +
               QStringLiteral("》等将被移除！确定插入一列吗？\n提示：可先用“列数设定”增加录入栏总列数。");
    };
    if (!warn(ask, captions, g.columnItems(g.C), text, title))
        return {};
    // Right to left within a row: with 4 columns and p = 2, item 3 goes to 4, then 2 to 3.
    for (int k = 1; k <= g.R; ++k)
        for (int d = k * g.C; d >= (k - 1) * g.C + g.column(p) + 1; --d)
            moveItem(s, d - 1, d, captions, f);
    return {true, QString(), p};
}

EditResult insertListingItem(EntryBarState& s, int p, bool inColumn, const QStringList& captions,
                             const Questions& ask, ItemFunctions& f)
{
    if (!validPosition(s, p))
        return {};
    const Grid g(s);
    if (inColumn) {
        const QString title = QStringLiteral("列中插入一项");
        if (g.inLastRow(p)) {
            ask.refuse(QStringLiteral("列尾不可插入！"), title);
            return {};
        }
        // The lowest cell of p's column: with 3 rows of 4 and p = 2, 2 + 2*4 = 10.
        const int last = p + (g.R - g.row(p)) * g.C;
        const auto text = [](const QString& c) {
            return QStringLiteral("列尾数据《") + c +
                   QStringLiteral("》将被移除！确定插入吗？\n提示：可先用“行数设定”增加录入栏总行数。");
        };
        if (!warn(ask, captions, {last}, text, title))
            return {};
        // Moved down the column, items lose their extra width, because a wide item would cover
        // neighbours that did not move with it.
        for (int d = last; d >= p + g.C; d -= g.C)
            moveItem(s, d - g.C, d, captions, f, 0);
    } else {
        const QString title = QStringLiteral("行中插入一项");
        if (g.lastOfRow(p)) {
            ask.refuse(QStringLiteral("行尾不可插入！"), title);
            return {};
        }
        const int last = g.row(p) * g.C;
        const auto text = [](const QString& c) {
            return QStringLiteral("行尾数据《") + c +
                   QStringLiteral("》将被移除！确定插入吗？\n提示：可先用“列数设定”增加录入栏总列数。");
        };
        if (!warn(ask, captions, {last}, text, title))
            return {};
        for (int d = last; d >= p + 1; --d) {
            // Cells left to the right of d in its row. An item with span 3 moved from 5 to 6 in 4
            // columns has room for 2, so its span becomes 2 and it does not reach past the row's
            // end.
            const int room = d % g.C == 0 ? 0 : g.C - d % g.C;
            moveItem(s, d - 1, d, captions, f, std::min(s.itemSpans[d - 1], room));
        }
    }
    return {true, QString(), p};
}

// Closes the gap from below or from the right, within one column or row; the far end becomes empty
// because moveItem clears its source. An item without a caption goes without a question.
EditResult deleteListingItem(EntryBarState& s, int p, bool inColumn, const QStringList& captions,
                             const Questions& ask, ItemFunctions& f)
{
    if (!validPosition(s, p))
        return {};
    const Grid g(s);
    const QString W = inColumn ? QStringLiteral("列中") : QStringLiteral("行中");
    const auto text = [&](const QString& c) {
        return QStringLiteral("录入栏") + W + QStringLiteral("移除项目《") + c + QStringLiteral("》？\n移除后，本") + W +
               QStringLiteral("其余项将自动填补空位。");
    };
    if (!warn(ask, captions, {p}, text, W + QStringLiteral("删除一项")))
        return {};
    if (inColumn) {
        // At the end of the column there is nothing to move up and the loop would do nothing, so
        // the item is cleared directly.
        if (g.inLastRow(p))
            clearItem(s, p, captions, f);
        else
            for (int d = p; d + g.C <= g.N; d += g.C)
                moveItem(s, d + g.C, d, captions, f);
    } else {
        if (g.lastOfRow(p))
            clearItem(s, p, captions, f);
        else
            for (int d = p; d <= g.row(p) * g.C - 1; ++d)
                moveItem(s, d + 1, d, captions, f);
    }
    // Reports the field that now stands at p, which is the neighbour's after a shift and empty
    // after a clear.
    return {true, s.itemFields[p], p};
}

EditResult deleteListingRow(EntryBarState& s, int p, const QStringList& captions, const Questions& ask,
                            ItemFunctions& f)
{
    if (!validPosition(s, p))
        return {};
    const Grid g(s);
    const int r = g.row(p);
    const auto text = [&](const QString& c) {
        return QStringLiteral("第") + n2s(r) + QStringLiteral("行的所有项目《") + c +
               QStringLiteral("》等将被移除！确定删除一行吗？");
    };
    if (!warn(ask, captions, g.rowItems(r), text, QStringLiteral("录入栏删除行")))
        return {};
    if (r == g.R) {
        for (int d : g.rowItems(r))
            clearItem(s, d, captions, f);
    } else {
        // Top down, so each row is copied up before it is overwritten; the last row ends up empty.
        for (int k = r; k <= g.R - 1; ++k)
            for (int d : g.rowItems(k))
                moveItem(s, d + g.C, d, captions, f);
    }
    return {true, QString(), 0};
}

EditResult inputBarDeleteColumn(EntryBarState& s, int p, const QStringList& captions, const Questions& ask,
                                ItemFunctions& f)
{
    if (!validPosition(s, p))
        return {};
    const Grid g(s);
    const int c = g.column(p);
    const auto text = [&](const QString& cap) {
        return QStringLiteral("第") + n2s(c) + QStringLiteral("列的所有项目《") + cap +
               QStringLiteral("》等将被移除！确定删除一列吗？");
    };
    // Unlike the other reshaping questions, this one preselects OK.
    if (!warn(ask, captions, g.columnItems(c), text, QStringLiteral("录入栏删除列"), kOkFirst))
        return {};
    if (g.lastOfRow(p)) {
        for (int d : g.columnItems(g.C))
            clearItem(s, d, captions, f);
    } else {
        // Each row closes up on its own: with 4 columns and c = 3, item 4 goes to 3 and item 8 to
        // 7.
        for (int k = 1; k <= g.R; ++k)
            for (int d = (k - 1) * g.C + c; d <= k * g.C - 1; ++d)
                moveItem(s, d + 1, d, captions, f);
    }
    return {true, QString(), 0};
}

// Turns a typed width into a span, the number of extra cells beyond the item's own. Returns -1
// when nothing should change; 0 is a valid result, one cell wide.
int itemWidthSpan(const EntryBarState& s, int item, const QString& answer, const QStringList& captions,
                  const Questions& ask)
{
    if (answer.isEmpty() || answer == QString(QChar(0)) || item < 1 || item > s.itemCount())
        return -1;
    const auto v = text::parseNumber(answer);
    if (!v) {
        ask.refuse(QStringLiteral("您输入的宽度无效！请输入一位正整数(1 - 9)。"), QStringLiteral("录入项宽度设定"));
        return -1;
    }
    const double r = text::roundEven(*v);
    int w = s.itemSpans[item] + 1;
    // Only the last digit counts, without sign: 12 gives 2, -3 gives 3, and 10 gives 0, raised to
    // 1. A number outside the 16-bit range keeps the current width.
    if (r >= std::numeric_limits<qint16>::min() && r <= std::numeric_limits<qint16>::max()) {
        w = std::abs(int(r)) % 10;
        if (w == 0)
            w = 1;
    }
    const int C = std::max(s.listingColumns, 1);
    const int c = item % C == 0 ? C : item % C;
    // The item may not pass the end of its row: in 6 columns, item 3 can be at most 4 wide.
    w = std::min(w, C - c + 1);
    int j = item + w;
    // The width also stops before the next captioned item. For item 3 with width 4, a caption at 5
    // sets j to 5 and the span to 1.
    for (int k = item + 1; k <= item + w - 1; ++k)
        if (!captionOf(captions, k).isEmpty()) {
            j = k;
            break;
        }
    return j - item - 1;
}

// Returns 0 when there is no usable size, which cannot be mistaken for an answer because sizes
// must be above 0.
float fontSizeAnswer(const QString& answer, const Questions& ask)
{
    if (answer.isEmpty() || answer == QString(QChar(0)))
        return 0;
    const QString title = QStringLiteral("修改字号");
    const auto v = text::parseNumber(answer);
    if (!v) {
        ask.refuse(QStringLiteral("输入有误！请输入数字，允许小数。"), title);
        return 0;
    }
    const float f = float(*v);
    // Tested after the conversion to float, so a value that rounds up to 18 is refused; written as
    // a negation, the test also refuses NaN.
    if (!(f > 0 && f < 18)) {
        ask.refuse(QStringLiteral("输入有误。 允许范围：大于0且小于18磅。 "), title);
        return 0;
    }
    return f;
}

} // namespace velk6::entrybar
