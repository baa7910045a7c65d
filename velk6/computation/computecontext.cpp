/*
 * Gives the rule groups of one computation their shared values and the standard tables, which must
 * be passed in or loaded by loadTables() before tables() is used.
 */
#include "velk6/computation/computecontext.h"

#include "velk6/computation/roundtext.h"
#include "platform/text/vbconv.h"

namespace computation {

ComputeContext::ComputeContext(WorkValues& values, const CurrentScheme& scheme, RecordInfoSink& messages,
                               QString& unitWarnings, QString recordProduct,
                               std::shared_ptr<const GbTables> tables)
    : values(values)
    , scheme(scheme)
    , messages(messages)
    , unitWarnings(unitWarnings)
    , recordProduct(std::move(recordProduct))
    , m_tables(std::move(tables))
{
}

bool ComputeContext::crude() const
{
    return recordProduct.contains(QStringLiteral("原油"));
}

std::optional<QString> ComputeContext::loadTables()
{
    if (m_tables)
        return std::nullopt;
    QString error;
    // A failed load leaves m_tables null, so a later call tries again.
    m_tables = programTables(&error);
    if (!m_tables)
        return error;
    return std::nullopt;
}

const GbTables& ComputeContext::tables() const
{
    // Checked in debug builds only.
    Q_ASSERT(m_tables);
    return *m_tables;
}

QString ComputeContext::rounded(double v, int decimalsPosition) const
{
    // Rounding works on the number's text, with the digit count the scheme holds at that position.
    return roundText(text::numberText(v), scheme.decimalsAt(decimalsPosition));
}

} // namespace computation
