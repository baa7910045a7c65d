/*
 * Looks up a pipeline by name in the bytes of the list and builds the line that adds a new one.
 * Both sides rely on Chr(1) between the fields, and fileablePipelineName tells beforehand whether
 * a name would survive being written and read back. No function here opens or writes the file
 * itself.
 */
#include "velk6/computation/pipelinelist.h"

#include "platform/text/gbk.h"
#include "platform/text/seqfile.h"
#include "platform/text/vberror.h"

#include <QStringList>

namespace computation {

std::optional<PipelineEntry> findPipeline(const QByteArray& fileBytes, const QString& name)
{
    const QChar sep(1);
    // The separator belongs to the search text, so that looking for "A1" does not find "A10".
    const QString head = name + sep;
    text::SeqReader in(fileBytes);
    try {
        while (!in.atEnd()) {
            const QString item = in.input();
            if (!item.startsWith(head))
                continue;
            const QStringList fields = item.split(sep);
            if (fields.size() < 3)
                continue;
            // value() yields an empty string for a missing product or insulation, so three fields
            // are enough.
            return PipelineEntry{fields[0], fields[1], fields[2], fields.value(3), fields.value(4)};
        }
    } catch (const text::VbError&) {
        // no item left: only blank lines followed
    }
    return std::nullopt;
}

bool fileablePipelineName(const QString& name)
{
    for (QChar c : name)
        if (c == u',' || c == u'"' || c == QChar(1) || c == u'\r' || c == u'\n')
            return false;
    return !name.isEmpty();
}

QByteArray pipelineLine(const PipelineEntry& e)
{
    const QChar sep(1);
    const QString line = e.name + sep + e.length + sep + e.diameter + sep + e.product + sep + e.insulation;
    return text::toGbk(line) + "\r\n";
}

} // namespace computation
