#pragma once
// The pipeline list gxdat.dat in the program folder (PipelineEntry): one
// pipeline a line, GBK, CR LF; the fields 管线名, 管线总长 (m), 管线内径 (m),
// 管线介质 and 管线保温 separated by Chr(1). equiplist writes the file whole
// (each field followed by Chr(1), 管线保温 "保温" or blank); the computation
// appends one line for a pipeline it has not seen ("有保温" or "无保温", no
// Chr(1) after the last field). Every reader takes the file item by item as
// Input # does, so an item ends at a line end or at an ASCII comma.
#include <QByteArray>
#include <QString>
#include <optional>

namespace computation {

struct PipelineEntry {
    QString name;
    QString length;     // m, as stored
    QString diameter;   // m, as stored
    QString product;
    QString insulation;
    bool insulated() const { return insulation == QStringLiteral("保温") || insulation == QStringLiteral("有保温"); }
};

// The entry of the named pipeline: the first item that begins with the name
// followed by Chr(1) and holds at least its length and diameter fields.
// Malformed items (too few fields) are passed over.
std::optional<PipelineEntry> findPipeline(const QByteArray& fileBytes, const QString& name);

// Whether a pipeline name can be filed in the list: a comma, a double quote,
// Chr(1) or a line break in it would split or merge the file's items.
bool fileablePipelineName(const QString& name);

// The line the computation appends, with its CR LF, in GBK.
QByteArray pipelineLine(const PipelineEntry& entry);

} // namespace computation
