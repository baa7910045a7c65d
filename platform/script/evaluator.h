#pragma once
// The evaluator in place of the script control's Eval (language VBScript):
// one expression text in, a Variant or a VBScript error out.
//
// What it understands: VBScript's operators and precedence, number, &H/&O,
// "text" and #date# literals, comments after "'", the named constants
// (vbCrLf ...), and a whitelist of pure functions (Abs ... TypeName, plus
// VBA's Val and Str, which the report designer offers). A name it does not
// know is Empty; called with arguments it raises 13. It has no objects and
// no statements: CreateObject and GetObject raise 429; Eval, Execute,
// ExecuteGlobal, GetRef, MsgBox, InputBox, LoadPicture, SetLocale raise 70;
// a member access raises 424 - none of them ever runs. Texts it builds are
// bounded (14 beyond a million characters), and so is nesting (28).
//
// An Evaluator belongs to one thread.
#include "platform/script/scripterror.h"
#include "platform/script/value.h"

#include <QHash>
#include <QString>
#include <array>
#include <memory>
#include <vector>

namespace script {

class Program;
using CompiledProgram = std::shared_ptr<const Program>;

class Evaluator {
public:
    Evaluator();
    ~Evaluator();
    Evaluator(const Evaluator&) = delete;
    Evaluator& operator=(const Evaluator&) = delete;

    // Eval: the value of the expression.
    Result<Value> eval(const QString& expression);
    // The value as text in CStr form; a Null value raises 94.
    Result<QString> evalText(const QString& expression);
    // The value as a condition: a non-zero number is true, Null is false.
    Result<bool> isTrue(const QString& expression);

    // Compiling apart from running, for a caller that runs one text often.
    static Result<CompiledProgram> compile(const QString& expression);
    Result<Value> run(const Program& program);

    // eval() keeps the compiled form of the texts it met more than once,
    // keyed by the text, up to this many (then it starts again); 0 turns the
    // cache off.
    void setCacheCapacity(int entries);
    int cacheCapacity() const { return m_cacheCapacity; }

private:
    struct CacheEntry {
        CompiledProgram program;
        Error error;   // a text that does not compile
    };

    // A text with its hash, worked out once a call.
    struct TextKey {
        QString text;
        size_t hash = 0;
        bool operator==(const TextKey& other) const { return hash == other.hash && text == other.text; }
        friend size_t qHash(const TextKey& key, size_t seed) noexcept { return key.hash ^ seed; }
    };

    std::vector<Value> m_stack;   // arguments of the calls being evaluated
    QHash<TextKey, CacheEntry> m_cache;
    std::array<size_t, 1024> m_seen {};   // hashes of texts met once, by hash
    int m_cacheCapacity = 256;
    std::unique_ptr<Program> m_scratch;   // reused when the cache is off
};

} // namespace script
