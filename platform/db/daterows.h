#pragma once
// Reading the rows of a record set for a workbook: the values as the fields
// give them, with the values of date columns as QDateTime so that a sheet
// stores them as dates.
#include "platform/db/jetvalue.h"
#include "platform/db/recordset.h"

#include <QDateTime>
#include <QVariantList>
#include <optional>
#include <vector>

namespace db {

class DatedRowReader {
public:
    explicit DatedRowReader(Recordset& set) : m_rs(set)
    {
        for (int i = 0; i < m_rs.fieldCount(); ++i) {
            const ColumnKind k = m_rs.field(i).kind();
            m_isDate.push_back(k == ColumnKind::DateText || k == ColumnKind::DateTime);
        }
    }
    // The current row into `row` (cleared first).
    Status read(QVariantList& row)
    {
        row.clear();
        row.reserve(qsizetype(m_isDate.size()));
        for (int i = 0; i < int(m_isDate.size()); ++i) {
            Result<QVariant> v = m_rs.field(i).read();
            if (!v)
                return v.status();
            if (m_isDate[size_t(i)] && !v->isNull())
                if (std::optional<QDateTime> d = value::toDate(*v))
                    v = QVariant(*d);
            row.append(*v);
        }
        return {};
    }

private:
    Recordset& m_rs;
    std::vector<bool> m_isDate;
};

} // namespace db
