#pragma once
// The condition field (筛选条件) of an instruction: its display form with
// Chinese operators, quoted literals, macros and a sort suffix, as the filter
// builder stores it (normalizeFilter) and as the designer's own preview turns
// it into the tail of a Jet SQL query (previewFilter). No widgets: the
// questions and messages go through the hooks the caller passes in.
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace reportscript {

// One of the three sort keys of the filter builder: the key box's text and
// its descending switch.
struct SortKey {
    QString name;
    bool descending = false;
};
using SortKeys = QList<SortKey>;   // at most three are read

// The failure result of normalizeFilter; never stored.
QString invalidFilter();   // "无效"
// What an empty condition is stored as.
QString allRecordsFilter();   // "1 = 1"
// The filter builder's help text on delimiters.
QString filterDelimiterHelp();

// Free texts ((文本), (用户输入)) keep their line breaks as Chr(3) / Chr(4);
// every other kind loses them.
enum class FilterContent { Condition, FreeText };

struct NormalizedFilter {
    QString text;          // the text to store, or invalidFilter()
    QString message;       // why it was refused (title "筛选条件无效", stop icon)
    int selStart = -1;     // the offending part in the normalised text
    int selLength = 0;
    bool ok() const { return message.isEmpty(); }
};
NormalizedFilter normalizeFilter(const QString& text, FilterContent kind, const SortKeys& keys);

// The sort suffix " 排序：" key [" 降序"] {"，" key [" 降序"]}; "" without key 1.
QString sortSuffix(const SortKeys& keys);

struct SplitFilter {
    QString condition;     // before "排序：" (keeps the blank before it)
    SortKeys keys;         // from the suffix, at most three
    bool tooManyKeys = false;
};
// Reads a stored condition back into the edit box and the key boxes; without
// a suffix the condition gets Chr(3) / Chr(4) back as CR / LF.
SplitFilter splitStoredFilter(const QString& stored);

// The questions of the preview. inputBox returns nullopt for Cancel.
struct PreviewHooks {
    std::function<std::optional<QString>(const QString& prompt, const QString& title,
                                         const QString& defaultText)> inputBox;
    std::function<void(const QString& text, const QString& title, int style)> message;
    std::function<void()> dropTopmost;   // before the main-batch question
};
QString mainBatchPrompt();
QString macroPrompt(QChar name);

// The SQL tail of a preview: "", a whole query, or " where " condition
// [" order by " ...]. lastBatch is the main-batch answer kept by the filter
// builder: the default of the question, replaced by each answer.
// Every answer goes into the query once, as a quoted literal with its
// apostrophes doubled, after the condition has been translated, so an answer
// is never translated or searched again.
QString previewFilter(const QString& text, const SortKeys& keys, QString& lastBatch,
                      const PreviewHooks& hooks);

// The query the preview runs: a tail that starts with "SELECT " (any case)
// is the query; otherwise "select * from " + table + tail.
QString previewQuery(const QString& tail, const QString& sourceTable);

} // namespace reportscript
