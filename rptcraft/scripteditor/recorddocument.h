#pragma once
// The designer's two databases, both copies it reads and never writes back:
// its own copy of the record-document template, for the column lists of the
// record tables, and the record document opened beside the report, read from
// a copy of its database image beside the document.
#include "platform/db/connection.h"

#include <QString>
#include <optional>

class QWidget;

namespace rptcraft {

// The template rcdf.modl unwrapped for this designer alone: every designer
// (and any other reader of the template) has a copy under a name of its own,
// so one that ends deletes its copy while the others keep theirs.
class TemplateCopy {
public:
    TemplateCopy() = default;
    ~TemplateCopy();
    TemplateCopy(const TemplateCopy&) = delete;
    TemplateCopy& operator=(const TemplateCopy&) = delete;

    struct Failure {
        QString description;   // what went wrong ("" when the template is missing)
        QString detail;        // "以下模板文件丢失：" LF path, or ""
        bool cancelled = false;   // the user stopped the reading of a Windows template (取消)
    };
    // Unwraps programFolder/rcdf.modl into copyPathFor(programFolder) and
    // opens it read-only; a template of the Windows system is read off the
    // window's thread, owner's window answering meanwhile (a box with 取消
    // after a moment).
    std::optional<Failure> open(QWidget* owner, const QString& programFolder);
    // The connection on the copy (closed before open() or after a failure).
    db::Connection& connection() { return m_conn; }
    QString path() const { return m_path; }
    // Closes the connection and deletes this designer's copy, nothing else.
    void close();

    // programFolder + "/rcdf.modl." + this process's id + ".tmp".
    static QString copyPathFor(const QString& programFolder);

private:
    db::Connection m_conn;
    QString m_path;
};

// A record document's path as the designer takes it: the part up to the last
// ".rcdf" (case-sensitive) when at most one character follows it, else
// nullopt (the text is then not a record document's name).
std::optional<QString> recordDocumentName(const QString& path);

// Extracts the database image of the document into document + ".tmp" and
// opens that copy read-only (a copy that does not open is deleted again). A container that is not a record document, or
// whose image is not a database, is refused before anything is written. A
// document of the Windows system is read as TemplateCopy::open reads its
// template; 取消 gives err::JetReadCancelled, nothing written.
db::Status openRecordCopy(QWidget* owner, const QString& documentPath, db::Connection& conn);
// Closes the connection and deletes the copy beside the document: a closed
// record document (关闭记录, another opened, the designer ended) leaves
// nothing beside it.
void closeRecordCopy(const QString& documentPath, db::Connection& conn);

} // namespace rptcraft
