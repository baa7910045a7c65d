#pragma once
// The print range (打印范围) of the print dialog: one line per output page,
// built by a dry run, with the entry arrays that say where each page comes
// from, and the notes the dialog shows beside it. Line i is entry i + 1.
#include <QAbstractListModel>
#include <QString>
#include <QStringList>
#include <vector>

namespace reports {

class PrintRange : public QAbstractListModel {
    Q_OBJECT
public:
    explicit PrintRange(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // ---- lines --------------------------------------------------------------
    const QStringList& lines() const { return m_lines; }
    int lineCount() const { return int(m_lines.size()); }
    QString line(int i) const { return m_lines.value(i); }
    // Adds a line; the next recording adds an entry for it.
    void addLine(const QString& text);
    // Changes line i in place; the next recording updates the last entry.
    void setLine(int i, const QString& text);
    void appendToLine(int i, const QString& text);
    // A line that ends with "被取消】" is a cancelled entry (no page number).
    static bool isCancelled(const QString& line);

    // ---- entries (entry 1 = line 0; index 0 of the arrays holds nothing) ---
    int entryCount() const { return m_entryCount; }
    bool rewriteFlag() const { return m_rewrite; }
    void setRewriteFlag(bool on) { m_rewrite = on; }
    // Recording an entry: unless the rewrite flag is set the count goes up;
    // the entry at the count gets the report index, 复页 and sheet.
    void recordEntry(int reportIndex, qint64 repeat, const QString& sheet);
    int entryReport(int entry) const;
    qint64 entryRepeat(int entry) const;
    QString entrySheet(int entry) const;

    // ---- page numbers (set by the dialog after a dry run) -------------------
    std::vector<qint64> pageNumbers;   // per entry, index entry - 1; 0 = cancelled
    qint64 pageTotal = 0;

    // ---- notes ----------------------------------------------------------------
    // The hint label Label2: the notes of the last run (the no-source step,
    // bounded passes, workbooks that could not be opened or saved, targets
    // that cannot be written), each once, in the order they were made.
    QStringList label2Notes;

    // A dry run's fresh start: no lines, no entries, no page numbers.
    void clear();

signals:
    void changed();

private:
    QStringList m_lines;
    std::vector<int> m_entryReport {0};
    std::vector<qint64> m_entryRepeat {0};
    std::vector<QString> m_entrySheet {QString()};
    int m_entryCount = 0;
    bool m_rewrite = false;
};

} // namespace reports
