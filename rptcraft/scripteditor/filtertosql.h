#pragma once
// The filter language of report targets (筛选条件) turned into Jet SQL, as the
// report output reads a script and as the filter builder previews it.
//
// The symbols ≠ ≤ ≥ ≈, the words " 非 ", " 并且 ", " 或者 ", the sort suffix
// " 排序：" with "，" between keys and " 降序", and the system macros
// $当前汇总号$ $输出批次$ $主线批号$ $主线批次$ $选定记录号$ are replaced, every
// occurrence, case-sensitive, in a fixed order; the series repeats until a pass
// changes nothing. Nothing else is translated: other symbols and other "$...$"
// texts reach the database as written.
#include <QString>

namespace reportscript {

// mainBatch: the document's main batch (汇总号); each batch macro becomes the
// quoted LIKE pattern "'" + batch + "%'", with an apostrophe of the batch
// doubled so that the pattern stays one SQL text. selectedKeyList: the quoted
// keys of the selected rows, "'k1','k2'", put between parentheses.
QString filterToSql(const QString& filter, const QString& mainBatch, const QString& selectedKeyList);

} // namespace reportscript
