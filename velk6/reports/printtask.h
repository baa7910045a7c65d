#pragma once
// Print tasks (打印任务): which reports velk6 outputs together and how. Each
// task is the file <task name>.plan in the program folder, GBK, every line
// ended by CR LF:
//
//   line 1       the ten fields below joined by Chr(4) (none before the first
//                or after the last); Booleans "True"/"False", integers in
//                decimal, 任务说明 with each CR LF written as Chr(23), 公共变量
//                as typed
//   lines 2..N+1 one report base name per line, N = field 8
//
// Nothing follows the last report line; an empty file is a task in which
// nothing is set. The print-task editor writes the files, the print dialog
// reads the chosen one into the one working PrintTask of velk6.
#include <QString>
#include <QStringList>
#include <cstdint>

namespace reports {

// The hint the print dialog shows while a task is read.
inline constexpr char16_t kRefreshingTaskHint[] = u"刷新任务内容......";

struct PrintTask {
    bool defaultTask = false;          // 0 默认任务
    bool clearStandbyTargets = false;  // 1 清空“待命”的无源目标
    bool reopenExcel = false;          // 2 重新打开Excel
    bool saveExcel = false;            // 3 保存Excel
    bool pageByPage = false;           // 4 逐页 (False: 逐份)
    int16_t copies = 1;                // 5 打印份数
    QString description;               // 6 任务说明, line breaks held as Chr(23)
    int32_t textColour = 1;            // 7 输出字色, an Excel ColorIndex 1..6
    int16_t reportCount = 0;           // 8 the number of entries of 任务内容
    QString publicMacros;              // 9 公共变量: "" = the letters A to Z
    QStringList reports;               // 任务内容: report base names in output order

    // The values the print dialog sets when it opens; 重新打开Excel and
    // 公共变量 keep those of the last task read.
    void resetForDialog();
};

QString taskFilePath(const QString& programFolder, const QString& taskName);

// readPrintTask: fills the task from <taskName>.plan in the folder. The
// report count, copies and description are reset first (0, 1, ""); a field
// that line 1 lacks, or whose text does not convert or is out of range,
// keeps its value. A missing file is created empty.
void readPrintTask(const QString& programFolder, const QString& taskName, PrintTask& task);
// The same from the file's bytes (for the fuzz target too).
void readPrintTaskBytes(const QByteArray& bytes, PrintTask& task);

// The file's bytes for the task (its report list gives the count).
QByteArray printTaskBytes(const PrintTask& task);
// Writes the file through a file beside it; false with *error on failure.
bool writePrintTask(const QString& programFolder, const QString& taskName, const PrintTask& task,
                    QString* error = nullptr);

// The task names: the *.plan files of the folder sorted by name, without
// ".plan"; a file named ".plan" alone is left out.
QStringList listPrintTasks(const QString& programFolder);

// The description as shown: each Chr(23) back to CR LF.
QString shownDescription(const QString& description);

// DesignerArgs for one report of a task: Chr(1), the report's base path in
// the program folder, Chr(2) and the document's full path.
QString designerArgs(const QString& programFolder, const QString& reportName, const QString& documentPath);

} // namespace reports
