// Fuzz target: any text as the custom-function table of a received document
// (and, after its first line, as an expression). Cleaning, ordering,
// refreshing every function and resolving table tests and choice blocks must
// end, never crash, and leave a cleaned table that cleaning keeps as it is.
#include "tests/velk6/computation/plainhosts.h"
#include "velk6/computation/bhexpr.h"
#include "velk6/computation/functiontable.h"

#include <QString>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString input = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype cut = input.indexOf(u'\n');
    const QString table = cut < 0 ? input : input.left(cut);
    const QString expression = cut < 0 ? QString() : input.mid(cut + 1);

    const QString cleaned = computation::cleanTable(table, 20);
    const QString ordered = computation::orderTable(cleaned);
    if (computation::cleanTable(ordered, 20) != ordered)
        std::abort();

    calctest::PlainHost host;
    calctest::PlainItems items(21);
    host.record = {{QStringLiteral("油温_℃"), QStringLiteral("25")}, {QStringLiteral("时间"), QStringLiteral("2008-1-5")}};
    host.setFunctions(table);
    computation::CustomFunctions functions(host, items);
    functions.myFunReset();
    (void)functions.myFunRefresh(QString(), false);
    (void)functions.myFunRefresh(expression, false);
    (void)computation::evalBH(expression, -2, 5, functions.evaluator());
    return 0;
}
