#pragma once
// The pure rules of one target: its source record by 选行范围, its output
// address, the number format of a "#" output form and the 备注 segments its
// format words read. The interpreter applies them; tests check them alone.
#include <QString>
#include <optional>

namespace reports {

// ---- source record selection ----------------------------------------------
// What 选行范围 selects on 复页 f over n filtered records.
struct RowChoice {
    enum class Kind {
        Record,        // record `record` (from 1)
        Nothing,       // a list item below 1: no record is selected, the set stays
        NoSource,      // the record for f does not exist
    };
    Kind kind = Kind::NoSource;
    qint64 record = 0;
    bool viaLast = false;     // "*" on its last record: MoveLast
    bool viaFirst = false;    // 首行: MoveFirst
    bool more = false;        // the row has a record for the next 复页
    QString code;             // the row code: the list item, or the text itself
};
// range: the 选行范围 after macro expansion. Counts are 64-bit: record numbers
// past 32,767 select the record they name. A 相对行号 has a next 复页 only
// when its next record lies in 1..n, and gives no source below record 1.
RowChoice chooseRow(const QString& range, qint64 n, qint64 f);

// ---- the output address ------------------------------------------------------
// The cell of a designed reference on 复页 f: stacked (f - 1) × rowSpacing rows
// down, moved by the offsets (texts, rounded ties to even; a text that is not
// a number moves nothing). nullopt when the reference has more than two
// column letters or no row, or the cell falls outside columns A..ZZ or the sheet.
std::optional<QString> targetAddress(const QString& cell, qint64 f, int rowSpacing,
                                     const QString& columnOffset, const QString& rowOffset);
// The same in two steps, for a target met on many 复页: its column and row
// on 复页 1 before the sheet's bounds apply (nullopt when the reference does
// not read as one), then the cell on 复页 f, nullopt off the sheet.
struct TargetCell {
    qint64 column = 0;   // A = 1
    qint64 row = 0;      // from 1
};
std::optional<TargetCell> targetCellOnFirstRepeat(const QString& cell, const QString& columnOffset,
                                                  const QString& rowOffset);
std::optional<TargetCell> stackedCell(const TargetCell& first, qint64 f, int rowSpacing);

// ---- output forms ------------------------------------------------------------
// numberFormatCode: the number format of a "#" output form's four fields
// (text after "#"): decimals, leading zero, negative form, thousands separator.
QString numberFormatCode(const QString& fields);

// ---- 备注 segments of the edit box ----------------------------------------------
// 下尺 / 浸尺: the height after the last "☆" + word, up to its "m"; nullopt
// when the note has no such segment.
std::optional<QString> gaugeHeight(const QString& note, const QString& word);
// 第n点 / 第n层: item n of the last point-temperature or water-layer segment;
// nullopt when the word is neither, the segment is missing or has fewer items.
std::optional<QString> segmentItem(const QString& note, const QString& word);
// Whether a 输出格式 is one of the segment words (下尺, 浸尺, 第…点/层 and any
// other word of three or more characters beginning with 第).
bool isSegmentWord(const QString& format);

} // namespace reports
