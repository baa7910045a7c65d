#pragma once
// The files of the stand-in companion (standins/standin.cpp) in a program
// folder: what it is told to do (<tool>.reply), what it was given
// (<tool>.got) and the answer velk6 gave its reply (<tool>.result).
#include "tests/velk6/shell/shellfixture.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace standin {

inline QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The stand-in's part: a mode ("wait", "reply", "silent") and the reply it
// sends at its close.
inline void script(const QString& folder, const QString& tool, const QString& mode, const QString& reply = {},
                   bool withReply = true)
{
    QJsonObject o;
    o[QStringLiteral("mode")] = mode;
    if (withReply)
        o[QStringLiteral("reply")] = reply;
    QFile f(folder + QLatin1Char('/') + tool + QStringLiteral(".reply"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QJsonDocument(o).toJson());
}

// What the stand-in recorded of its start, once it has.
inline QJsonObject got(const QString& folder, const QString& tool)
{
    const QString path = folder + QLatin1Char('/') + tool + QStringLiteral(".got");
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo(path).size() > 0; }, shelltest::kWaitMs)) << tool.toStdString();
    return QJsonDocument::fromJson(readAll(path).split('\n').first()).object();
}

// The answer the stand-in got for its reply, once it has written it.
inline QByteArray result(const QString& folder, const QString& tool)
{
    const QString path = folder + QLatin1Char('/') + tool + QStringLiteral(".result");
    (void)QTest::qWaitFor([&] { return readAll(path).endsWith('\n'); }, shelltest::kWaitMs);
    return readAll(path);
}

} // namespace standin
