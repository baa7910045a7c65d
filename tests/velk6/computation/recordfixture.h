#pragma once
// A program folder of its own (the build's standard tables, d0.dll and demo
// tank database tkdt6.tkb) and a record document's working copy made from the
// template rcdf.modl, with records put in as the tests need them.
#include "tests/tools/recordprobe/probehost.h"
#include "platform/db/container.h"
#include "platform/db/recordtables.h"
#include "platform/text/gbk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

namespace recordtest {

using Row = std::map<QString, QVariant>;

class RecordFixture {
public:
    RecordFixture()
    {
        folder = dir.path();
        for (const char* name : {"d0.dll", "d1.dll", "d2.dll", "d3.dll", "d4.dll", "d5.dll", "d6.dll", "tkdt6.tkb"})
            EXPECT_TRUE(QFile::copy(QStringLiteral(VELK_PROGRAM_DIR_BUILD "/") + QLatin1String(name),
                                    folder + QLatin1Char('/') + QLatin1String(name)))
                << name;
        const QString modl = db::templatePath(folder);
        EXPECT_TRUE(db::writeTemplate(modl).ok());
        workPath = folder + QStringLiteral("/1.tmp");
        EXPECT_TRUE(db::extractContainer(modl, workPath).ok());
        EXPECT_TRUE(conn.open(workPath).ok());
    }

    // A record as the record-adding operation leaves it: every text column
    // empty (not Null) unless the row names it; QVariant() puts a Null.
    void insert(const QString& table, const Row& given)
    {
        Row row = given;
        for (const db::TableDef& def : db::recordTableDefs())
            if (def.name == table)
                for (const db::ColumnDef& c : def.columns)
                    if (c.kind != db::ColumnKind::DateText && !row.count(c.name))
                        row[c.name] = QStringLiteral("");
        QStringList names;
        QStringList marks;
        db::Params params;
        for (const auto& [name, value] : row) {
            names << name;
            marks << QStringLiteral("?");
            params << value;
        }
        const auto n = conn.execute(QStringLiteral("insert into %1 (%2) values (%3)")
                                        .arg(table, names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                                    params);
        ASSERT_TRUE(n.ok()) << n.error();
    }

    QString column(const QString& table, const QString& key, const QString& name)
    {
        return recordprobe::recordColumns(workPath, table, key)[name];
    }

    void writeFile(const QString& name, const QString& text)
    {
        QFile f(folder + QLatin1Char('/') + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text::toGbk(text));
    }

    QTemporaryDir dir;
    QString folder;
    QString workPath;
    db::Connection conn;
};

} // namespace recordtest
