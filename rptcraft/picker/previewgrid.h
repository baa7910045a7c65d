#pragma once
// The preview grid: the records a query selects in an open record document,
// shown read-only in a window that remembers where it was closed (settings
// kvor, section 查看, shared by every program that shows such a grid).
#include "platform/db/connection.h"

#include <QWidget>

class QLabel;
class QTableView;

namespace reportpick {

class RecordsetModel;
class PreviewGrid;

// What the window tells the program that shows it.
class PreviewHost {
public:
    virtual ~PreviewHost() = default;
    // The window was loaded (from its stored placement).
    virtual void previewLoaded(PreviewGrid*) {}
    // The window was closed: rows released, placement stored.
    virtual void previewClosed(PreviewGrid*) {}
    // How the host's window behaves: whether it opens at its stored place
    // (or where it was designed), whether its statements may write into the
    // database they run on (a private copy), the title of its messages and
    // its caption for a document.
    virtual bool restoresPlacement() const { return true; }
    virtual bool readOnlyQueries() const { return true; }
    virtual QString messageTitle() const { return QStringLiteral("预览"); }
    virtual QString windowTitleFor(const QString& documentPath) const
    {
        return QStringLiteral("筛选自< ") + documentPath + QStringLiteral(" >");
    }
};

class PreviewGrid : public QWidget {
    Q_OBJECT
public:
    explicit PreviewGrid(PreviewHost* host = nullptr, QWidget* parent = nullptr);
    ~PreviewGrid() override;

    static QString settingsSection();   // "查看"

    // Releases the rows of the last view (loads the window first when it is
    // not loaded), runs the query as one statement on the database of conn
    // (read-only unless the host allows writing), shows the window and its
    // captions, its columns fitted to what they hold. A query the database
    // refuses shows the database's error with the statement and opens no
    // window (one open from an earlier run stays, its grid empty); the
    // result is the query's status.
    db::Status fill(const db::Connection& conn, const QString& query, const QString& gridCaption,
                    const QString& documentPath);
    // Loads the window from its stored placement when it is not loaded.
    void ensureLoaded();
    bool isLoaded() const { return m_loaded; }
    // Unbinds the grid (the set closes).
    void unbind();

    QTableView* view() const { return m_view; }
    RecordsetModel* model() const { return m_model; }
    QString gridCaption() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Columns fitted to their names and the rows in sight; with widenWindow
    // the window grows to show them.
    void fitColumns(bool widenWindow);

    PreviewHost* m_host;
    QLabel* m_caption;
    QTableView* m_view;
    RecordsetModel* m_model;
    bool m_loaded = false;
};

} // namespace reportpick
