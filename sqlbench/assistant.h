#pragma once
// What the query window's input assistant offers: its own lists of SQL
// words, functions and typical values, and the explanations of its tips. The
// list handling, the column lists, the document's values, the name-list
// reader and the insertion at the caret are the content picker's.
#include "rptcraft/picker/contentpicker.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

namespace sqlbench {

// SQL: the 21 words in the order offered, each with its blanks.
QStringList assistantSqlWords();
// DATA for the chosen column item: the current time between "#", the fixed
// values, the tank names or the entries of the column's name-list files,
// read with quote q. tankNames is asked only for 罐号.
QStringList assistantValues(const QString& item, const QString& q, const QDateTime& now,
                            const std::function<QStringList()>& tankNames);
// The tip over a content entry: title s + "的说明：" and the explanation of s
// (s itself for any entry without one); a five-character macro entry
// " @a@ " is first read as " 宏 a 的展开 ".
reportpick::Tip assistantTip(QString s);

} // namespace sqlbench
