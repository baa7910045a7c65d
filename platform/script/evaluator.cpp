#include "platform/script/evaluator.h"

#include "platform/script/builtins.h"
#include "platform/script/convert.h"
#include "platform/script/operators.h"
#include "platform/script/program.h"
#include "platform/text/vbdate.h"
#include "platform/text/vberror.h"

#include <new>
#include <optional>

namespace script {

using namespace detail;

namespace {

class Runner {
public:
    Runner(const Program& p, std::vector<Value>& stack) : m_p(p), m_stack(stack) {}

    Value eval(int32_t i)
    {
        const Node& n = m_p.nodes[size_t(i)];
        switch (n.kind) {
        case NodeKind::Constant: return m_p.constants[size_t(n.a)];
        case NodeKind::DateLiteral: return dateLiteral(m_p.constants[size_t(n.a)].asString());
        case NodeKind::Unary: return unary(UnaryOp(n.op), eval(n.a));
        case NodeKind::Binary: {
            const Value left = eval(n.a);
            return binary(BinaryOp(n.op), left, eval(n.b));
        }
        case NodeKind::Call: return call(n);
        case NodeKind::UnknownCall: {
            // The arguments are evaluated first, as VBScript does before it finds no such function.
            const size_t base = m_stack.size();
            pushArguments(n);
            m_stack.resize(base);
            raise(err::TypeMismatch, m_p.nameOf(n));
        }
        case NodeKind::Blocked: raise(n.b, m_p.nameOf(n));
        case NodeKind::Member: {
            eval(n.a);
            raise(err::ObjectRequired, m_p.nameOf(n));
        }
        }
        return {};
    }

private:
    static Value dateLiteral(const QString& inner)
    {
        // Read when run: a month-day literal takes the current year.
        const auto dt = text::parseDate(inner);
        if (!dt)
            raise(err::SyntaxError);
        Value v = Value::date(text::toOleDate(*dt));
        v.setLiteral(true);
        return v;
    }

    void pushArguments(const Node& n)
    {
        for (int32_t k = 0; k < n.b; ++k) {
            Value v = eval(m_p.args[size_t(n.a + k)]);
            m_stack.push_back(std::move(v));
        }
    }

    Value call(const Node& n)
    {
        const Builtin& f = builtin(n.fn);
        const size_t base = m_stack.size();
        pushArguments(n);
        struct Pop {
            std::vector<Value>& s;
            size_t base;
            ~Pop() { s.resize(base); }
        } pop{m_stack, base};
        if (n.b < f.minArgs || n.b > f.maxArgs)
            raise(err::WrongArgumentCount, m_p.nameOf(n));
        try {
            Value r = f.fn(m_stack.data() + base, n.b);
            r.setLiteral(false);
            return r;
        } catch (Raise& r) {
            // Errors inside a function name the function as it was written.
            r.name = m_p.nameOf(n);
            throw;
        } catch (const text::VbError& e) {
            raise(e.number(), m_p.nameOf(n));
        }
    }

    const Program& m_p;
    std::vector<Value>& m_stack;
};

// Runs f; an error raised inside comes back as the Error the caller returns.
template <class F>
std::optional<Error> guarded(F f)
{
    try {
        f();
    } catch (const Raise& r) {
        return Error::make(r.number, r.name);
    } catch (const text::VbError& e) {
        return Error::make(e.number());
    } catch (const std::bad_alloc&) {
        return Error::make(7);   // 内存不足
    }
    return std::nullopt;
}

} // namespace

Evaluator::Evaluator() : m_scratch(std::make_unique<Program>()) {}

Evaluator::~Evaluator() = default;

Result<CompiledProgram> Evaluator::compile(const QString& expression)
{
    auto p = std::make_shared<Program>();
    if (auto e = guarded([&] { compileInto(expression, *p); }))
        return *e;
    return CompiledProgram(std::move(p));
}

Result<Value> Evaluator::run(const Program& program)
{
    const size_t base = m_stack.size();
    Value v;
    if (auto e = guarded([&] { v = Runner(program, m_stack).eval(program.root); })) {
        m_stack.resize(base);
        return *e;
    }
    v.setLiteral(false);
    return v;
}

Result<Value> Evaluator::eval(const QString& expression)
{
    if (m_cacheCapacity > 0) {
        const TextKey key {expression, qHash(expression)};
        auto it = m_cache.constFind(key);
        // A text is kept from its second coming on: most texts are met once
        // (a formula with one record's values put in), and those are compiled
        // into the reused program, as with the cache off, at no cost beyond
        // the look-ups. The table of hashes seen is fixed, so a collision only
        // lets a text in early.
        if (it == m_cache.constEnd()) {
            size_t& seen = m_seen[key.hash % m_seen.size()];
            if (seen == key.hash) {
                if (m_cache.size() >= m_cacheCapacity)
                    m_cache.clear();
                Result<CompiledProgram> compiled = compile(expression);
                CacheEntry entry;
                if (compiled)
                    entry.program = *compiled;
                else
                    entry.error = compiled.error();
                it = m_cache.insert(key, entry);
            } else {
                seen = key.hash;
            }
        }
        if (it != m_cache.constEnd()) {
            if (!it->program)
                return it->error;
            const CompiledProgram keep = it->program;   // the cache may be cleared by a later call
            return run(*keep);
        }
    }
    if (auto e = guarded([&] { compileInto(expression, *m_scratch); }))
        return *e;
    return run(*m_scratch);
}

Result<QString> Evaluator::evalText(const QString& expression)
{
    Result<Value> v = eval(expression);
    if (!v)
        return v.error();
    return toText(*v);
}

Result<bool> Evaluator::isTrue(const QString& expression)
{
    Result<Value> v = eval(expression);
    if (!v)
        return v.error();
    return toCondition(*v);
}

void Evaluator::setCacheCapacity(int entries)
{
    m_cacheCapacity = entries;
    if (entries <= 0 || m_cache.size() > entries)
        m_cache.clear();
    m_seen.fill(0);
}

} // namespace script
