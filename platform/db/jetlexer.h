#pragma once
// Tokens of Jet SQL: the lexer of the translator and of the Find criteria,
// and the failure the translator's stages throw, turned into a Result where
// translation starts.
#include "platform/db/dberror.h"

#include <QString>
#include <vector>

namespace db::jet {

struct Catalog;

namespace syntax {

struct Failure {
    Error error;
};

[[noreturn]] void fail(int number, const QString& description, const QString& detail = {});
// Jet's "语法错误 (操作符丢失) 在查询表达式 '...' 中。" at a position (0-based).
[[noreturn]] void syntaxError(const QString& what, int pos);

enum class Tok { End, Ident, Number, String, Date, Param, Op };

struct Token {
    Tok type = Tok::End;
    QString text;            // identifier, number text, string value, date text, operator
    bool bracketed = false;  // [name]
    int pos = 0;
};

bool isKeyword(const QString& s);

// The tokens of one statement, ending with Tok::End. With a catalog, a bare
// run that names a table or column is never split where a keyword touches it.
std::vector<Token> tokenize(const QString& sql, const Catalog* catalog);

} // namespace syntax
} // namespace db::jet
