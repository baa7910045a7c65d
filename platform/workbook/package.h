#pragma once
// The .xlsx package: a zip archive of parts with relationship parts (.rels)
// and a content-type list. Internal to the workbook layer.
#include "platform/workbook/result.h"
#include "platform/workbook/workbook.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <functional>

namespace workbook::package {

struct Relation {
    QString id;
    QString type;            // full relationship type URI
    QString target;          // package path for internal targets, as written for external ones
    bool external = false;
};

namespace rel {
inline const QString kBase = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/");
inline QString type(const char* shortName) { return kBase + QLatin1String(shortName); }
bool is(const QString& type, const char* shortName);   // by the last path segment
} // namespace rel

QString relsPathFor(const QString& partPath);     // "xl/_rels/workbook.xml.rels"
QString resolveTarget(const QString& fromPart, const QString& target);   // -> package path
QString relativeTarget(const QString& fromPart, const QString& toPath);  // -> as a .rels writes it
QList<Relation> parseRels(const QByteArray& xml, const QString& ownerPart);
QByteArray writeRels(const QList<Relation>& rels, const QString& ownerPart);

// Zip archives. Reading refuses entries and totals beyond sane sizes.
Result readZip(const QByteArray& bytes, QMap<QString, QByteArray>& entries);
// A part whose bytes are a head, the whole of a file, then a tail, read
// from the file while the archive is written (a sheet's rows kept on disk).
// Its entry in the list is given with empty bytes.
struct FilePart {
    QByteArray head;
    QString file;
    QByteArray tail;
};
// Writes the archive into the open file fd from its start (the file is cut
// to the archive; flushing it is the caller's). `reading` is called after
// each megabyte read from those files, while they are packed (a window stays
// alive).
Result writeZipFile(int fd, const QList<std::pair<QString, QByteArray>>& entries,
                    const QHash<QString, FilePart>& fileParts = {}, const std::function<void()>& reading = {});
Result writeZipBytes(QByteArray& out, const QList<std::pair<QString, QByteArray>>& entries);

// Copies a carried part (and, through its relationships, the parts it uses)
// from one store into another under free names; answers the new path.
// `done` maps source paths already copied in this operation to their copies.
QString cloneCarriedPart(const PartStore& from, const QString& path, PartStore& to,
                         QMap<QString, QString>& done);

} // namespace workbook::package
