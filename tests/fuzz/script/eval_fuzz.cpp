// Fuzz target: any text as an expression. Evaluating must end in a value or
// in an error with a description, never in a crash, a hang or unbounded
// memory; and the cached, uncached and compiled paths must agree.
#include "platform/script/evaluator.h"
#include "platform/text/clock.h"

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <cstdlib>

namespace {

QString render(const script::Result<script::Value>& r)
{
    if (!r) {
        if (r.error().description.isEmpty())
            std::abort();
        return r.error().errText();
    }
    if (r->isNull())
        return QStringLiteral("Null");
    const auto t = script::toText(*r);
    return script::typeName(r->type()) + u':' + (t ? *t : t.error().errText());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool fixed = [] {
        text::clock::setFixed(QDateTime(QDate(2008, 3, 15), QTime(10, 20, 30)));
        return true;
    }();
    (void)fixed;
    const QString expression = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));

    script::Evaluator uncached;
    uncached.setCacheCapacity(0);
    const QString a = render(uncached.eval(expression));

    script::Evaluator cached;
    const QString b = render(cached.eval(expression));
    const QString c = render(cached.eval(expression));   // from the cache

    const auto compiled = script::Evaluator::compile(expression);
    const QString d = compiled ? render(uncached.run(**compiled)) : compiled.error().errText();

    if (a != b || b != c || c != d)
        std::abort();
    (void)uncached.isTrue(expression);
    (void)uncached.evalText(expression);
    return 0;
}
