#include "velk6/reports/printtask.h"

#include "velk6/reports/truthtext.h"

#include "platform/text/seqfile.h"
#include "platform/text/vbconv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <limits>
#include <optional>

namespace reports {

namespace {

const QChar kFieldSep(4);
const QChar kLineBreakMark(23);

// A decimal text rounded (ties to even) to a whole number within [lo, hi].
std::optional<qint64> toWhole(const QString& s, qint64 lo, qint64 hi)
{
    // Ties go to the even number: "2.5" gives 2 and "3.5" gives 4. The range is tested on the
    // double, since converting one that does not fit qint64 is undefined.
    const auto n = text::parseNumber(s);
    if (!n || !std::isfinite(*n))
        return std::nullopt;
    const double r = text::roundEven(*n);
    if (r < double(lo) || r > double(hi))
        return std::nullopt;
    return qint64(r);
}

void setBool(const QStringList& f, int i, bool& field)
{
    if (i < f.size())
        if (const auto b = truthOf(f.at(i)))
            field = *b;
}

// The bounds must lie within T, as the cast to T would otherwise change the number.
template <typename T>
void setWhole(const QStringList& f, int i, T& field, qint64 lo, qint64 hi)
{
    if (i < f.size())
        if (const auto n = toWhole(f.at(i), lo, hi))
            field = T(*n);
}

QString boolText(bool b)
{
    return b ? QStringLiteral("True") : QStringLiteral("False");
}

} // namespace

void PrintTask::resetForDialog()
{
    defaultTask = false;
    clearStandbyTargets = false;
    saveExcel = false;
    pageByPage = false;
    textColour = 1;
    copies = 0;
    reportCount = 0;
    description.clear();
    reports.clear();
}

QString taskFilePath(const QString& programFolder, const QString& taskName)
{
    return programFolder + QLatin1Char('/') + taskName + QStringLiteral(".plan");
}

void readPrintTaskBytes(const QByteArray& bytes, PrintTask& task)
{
    task.reportCount = 0;
    task.copies = 1;
    task.description.clear();
    task.reports.clear();
    // With no bytes the flags, the colour and 公共变量 of the earlier task remain, while copies is
    // already 1 and the report list empty.
    if (bytes.isEmpty())
        return;
    text::SeqReader reader(bytes);
    const QStringList f = reader.lineInput().split(kFieldSep);
    constexpr qint64 i16lo = std::numeric_limits<int16_t>::min(), i16hi = std::numeric_limits<int16_t>::max();
    setBool(f, 0, task.defaultTask);
    setBool(f, 1, task.clearStandbyTargets);
    setBool(f, 2, task.reopenExcel);
    setBool(f, 3, task.saveExcel);
    setBool(f, 4, task.pageByPage);
    setWhole(f, 5, task.copies, i16lo, i16hi);
    if (f.size() > 6)
        task.description = f.at(6);
    setWhole(f, 7, task.textColour, 1, 6);
    setWhole(f, 8, task.reportCount, 0, i16hi);
    if (f.size() > 9)
        task.publicMacros = f.at(9);
    task.reports.reserve(task.reportCount);
    // When the lines run out, empty names fill the rest, so reports ends with reportCount entries,
    // at most 32767.
    for (int i = 0; i < task.reportCount; ++i)
        task.reports.append(reader.atEnd() ? QString() : reader.lineInput());
}

void readPrintTask(const QString& programFolder, const QString& taskName, PrintTask& task)
{
    const QString path = taskFilePath(programFolder, taskName);
    if (!QFileInfo::exists(path)) {
        QFile made(path);
        // NewOnly makes the open fail if the file has appeared since the test, where WriteOnly
        // alone would empty it. If the file cannot be made or read, the task is filled as from an
        // empty one.
        made.open(QIODevice::WriteOnly | QIODevice::NewOnly);
    }
    QFile file(path);
    readPrintTaskBytes(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray(), task);
}

QByteArray printTaskBytes(const PrintTask& task)
{
    QString description = task.description;
    description.replace(QStringLiteral("\r\n"), QString(kLineBreakMark));
    const QStringList fields {
        boolText(task.defaultTask), boolText(task.clearStandbyTargets), boolText(task.reopenExcel),
        boolText(task.saveExcel), boolText(task.pageByPage), QString::number(task.copies), description,
        QString::number(task.textColour), QString::number(task.reports.size()), task.publicMacros,
    };
    text::SeqWriter w;
    w.printLine(fields.join(kFieldSep));
    for (const QString& name : task.reports)
        w.printLine(name);
    return w.bytes();
}

bool writePrintTask(const QString& programFolder, const QString& taskName, const PrintTask& task, QString* error)
{
    return text::replaceFileAtomically(taskFilePath(programFolder, taskName), printTaskBytes(task), error);
}

QStringList listPrintTasks(const QString& programFolder)
{
    QDir dir(programFolder);
    QStringList names;
    const QStringList files = dir.entryList({QStringLiteral("*.plan")}, QDir::Files | QDir::Hidden,
                                            QDir::Name | QDir::IgnoreCase);
    for (const QString& f : files) {
        // The suffix has 5 characters: "a.plan" has 6 and gives the task name "a".
        if (!f.endsWith(QStringLiteral(".plan"), Qt::CaseInsensitive) || f.size() <= 5)
            continue;
        names.append(f.left(f.size() - 5));
    }
    return names;
}

QString shownDescription(const QString& description)
{
    QString s = description;
    s.replace(kLineBreakMark, QStringLiteral("\r\n"));
    return s;
}

QString designerArgs(const QString& programFolder, const QString& reportName, const QString& documentPath)
{
    // Folder "/p", report "r" and document "/d" give Chr(1), "/p/r", Chr(2), "/d"; the report path
    // carries no file extension.
    return QString(QChar(1)) + programFolder + QLatin1Char('/') + reportName + QChar(2) + documentPath;
}

} // namespace reports
