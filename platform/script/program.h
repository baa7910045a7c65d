#pragma once
// A compiled expression: a tree of nodes in one array, the root last-built.
#include "platform/script/value.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace script {

namespace detail {

enum class NodeKind : uint8_t {
    Constant,      // a: index into constants
    DateLiteral,   // a: index into constants (the text between the #), read when run
    Unary,         // op: UnaryOp; a: operand
    Binary,        // op: BinaryOp; a, b: operands
    Call,          // fn: builtin; a: first slot in args; b: argument count
    UnknownCall,   // a unknown name with arguments: a, b as Call; raises 13
    Blocked,       // b: the error number
    Member,        // a: the object's node; raises 424 (there are no objects)
};

struct Node {
    NodeKind kind = NodeKind::Constant;
    uint8_t op = 0;
    int32_t a = -1;
    int32_t b = -1;
    int32_t fn = -1;
    int32_t nameAt = 0;       // the name as written in the source (calls, members, blocked names)
    int32_t nameLength = 0;
};

// Nesting beyond these raises 28 (堆栈空间溢出) instead of exhausting the stack.
inline constexpr int kMaxNesting = 200;    // parentheses, signs, Not
inline constexpr int kMaxTreeDepth = 1000; // depth of the tree (long operator chains)

} // namespace detail

class Program {
public:
    QString source;
    std::vector<detail::Node> nodes;
    std::vector<Value> constants;
    std::vector<int32_t> args;   // argument nodes of calls, in order
    int32_t root = -1;

    QString nameOf(const detail::Node& n) const { return source.mid(n.nameAt, n.nameLength); }
};

namespace detail {
// Compiles `source` into `out`; raises (convert.h) on a syntax error.
void compileInto(const QString& source, Program& out);
} // namespace detail

} // namespace script
