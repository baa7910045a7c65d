#pragma once
// RecordClipText, the clipboard text of records: what cut and copy write and
// paste reads back (a spreadsheet takes it as a block of cells).
//
// Whole-row form: one line per record, every field in field order joined by
// Tab, Null as nothing; lines joined by LF; every CR of a value becomes LF and
// each LF LF one LF, so a value holding a line break goes on over a further
// line. Cell form: one line per row of the selection, the selected columns
// joined by Tab, a blank after an empty or Null last value; values as stored.
// Neither form has a header or a final line feed.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace editing {

// Records in runs of consecutive rows, in order.
using ClipRun = QList<QVariantList>;

struct WholeRowText {
    QString text;
    bool surplusBreaks = false;   // values hold CRs that split records over lines
};
WholeRowText wholeRowText(const QList<ClipRun>& runs);

// Rows of the selection, each the values of the selected columns left to right.
QString cellText(const QList<QVariantList>& rows);

// Status panel 4 at the end of a cut or copy (op 剪切 or 复制): the
// operation completed or stopped, then what the panel said before it, with
// the ending of an earlier cut or copy it still showed left out.
QString endingText(const QString& op, bool stopped, QString before);

// The clipboard text as paste reads it: a final LF dropped once, then lines
// at LF and cells at Tab (a CR stays part of its value).
QList<QStringList> clipLines(QString text);

} // namespace editing
