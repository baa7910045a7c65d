#pragma once
// The texts the entry cells judge typed values with: the warnings in front of
// the filing summary, the pipeline look-up in gxdat.dat, the explanation of
// the water layers kept in 备注 and the length messages.
#include <QByteArray>
#include <QString>

namespace computation {
struct VesselState;
}

namespace velk6::entrycells {

// tankFilingText: w + LF + LF in front, and every w + LF + LF removed.
void putWarningInFront(QString& filingText, const QString& warning);
void removeWarning(QString& filingText, const QString& warning);

// The bytes of a data file of the program folder; a missing file is made
// empty first, one that cannot be read gives nothing.
QByteArray readOrCreate(const QString& path);

// The pipeline look-up of the 管线号 cell: reads gxdat.dat in folder (made
// empty when missing) and sets the vessel's reference height (length, mm),
// roof weight (inner diameter, mm), uncertain top (medium holds 原油) and
// bottom (insulated) and its filing text. An unfiled or empty number gives
// the error summary; the uncertain top then keeps its value.
void lookupPipeline(computation::VesselState& vessel, const QString& folder, const QString& pipeline);

// The water-layer explanation of the last "☆各层水杂m：" note in remarks.
QString waterLayersExplanation(const QString& remarks);
// "未完全沉降，共有n层：" and one line a layer of "a-b/c-d".
QString waterLayersText(const QString& layers);

// The leave check's message part for a text of `bytes` GBK bytes in a field of size n.
QString lengthMessage(const QString& column, int size, const QString& text, int bytes);

} // namespace velk6::entrycells
