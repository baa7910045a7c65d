#include "velk6/computation/computecontext.h"

#include "velk6/computation/roundtext.h"
#include "platform/text/vbconv.h"
#include "platform/text/vberror.h"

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

const GbTables& ComputeContext::tables()
{
    if (!m_tables) {
        QString error;
        m_tables = programTables(&error);
        if (!m_tables)
            throw text::VbError(error.startsWith(QStringLiteral("缺文件")) ? 53 : 62, error);
    }
    return *m_tables;
}

QString ComputeContext::rounded(double v, int decimalsPosition) const
{
    return roundText(text::numberText(v), scheme.decimalsAt(decimalsPosition));
}

} // namespace computation
