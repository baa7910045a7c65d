#pragma once
// The Jet functions and collations registered on every connection.
//
// Functions (jet_left, jet_val ...) follow Jet's Null rules: most give Null
// for a Null argument (Val too); CDbl, CInt, CLng, CStr, CDate, Replace, Sqr, Asc
// and Chr raise 94 (无效使用 Null). A failure inside a function ends the
// statement with the message "VBERR:<number>:<description>", which the
// connection turns back into an Error with that number.
//
// Collation ZHCN: the Chinese order (code page 936 order, which puts the
// common characters in pinyin order), Latin letters without regard to case.
// The translator adds it to ORDER BY terms on text; it is never declared in
// a schema, so database files stay readable by any SQLite tool.
#include <QString>
#include <QStringView>

struct sqlite3;

namespace db {

void registerJetFunctions(sqlite3* db);

// The ZHCN order of two texts: negative, 0 or positive.
int zhcnCompare(QStringView a, QStringView b);

// Splits "VBERR:<number>:<description>"; false when msg has another form.
bool parseFunctionError(const QString& msg, int* number, QString* description);

} // namespace db
