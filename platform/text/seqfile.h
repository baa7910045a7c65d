#pragma once
// VB sequential files in code page 936: Input #, Line Input #, Print #, Write #.
// Lines end with CR LF on write; on read a CR LF or a lone CR ends a line and
// a lone LF does not (it stays in the text).
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace text {

class SeqReader {
public:
    SeqReader() = default;
    explicit SeqReader(QByteArray bytes);
    // Reads the whole file; false with error() set when it cannot be read.
    bool open(const QString& path);
    const QString& error() const { return m_error; }
    int badSequences() const { return m_bad; }     // GBK sequences replaced on decoding

    bool atEnd() const;
    // Line Input #: the next line without its line end.
    QString lineInput();
    // Input #: the next item; items end at a comma or a line end, a quoted
    // item keeps its commas, blanks around unquoted items are dropped.
    QString input();

private:
    QString m_text;
    qsizetype m_pos = 0;
    QString m_error;
    int m_bad = 0;
};

class SeqWriter {
public:
    // Print #: the text followed by CR LF.
    void printLine(const QString& s);
    // Print # with a trailing ";": the text without a line end.
    void print(const QString& s);
    // Write #: items quoted (texts) or bare (numbers, as numberText), comma-separated, CR LF.
    void writeItems(const QStringList& items, const QList<bool>& quoted = {});
    const QByteArray& bytes() const { return m_bytes; }
    int unmappable() const { return m_unmappable; }  // characters written as "?"

    // Replaces the file at path with the bytes: written beside it and renamed
    // over, so a failed write never truncates the old file.
    bool save(const QString& path, QString* error = nullptr) const;
    // Appends the bytes to the file with one write on an append-only descriptor.
    bool append(const QString& path, QString* error = nullptr) const;

private:
    QByteArray m_bytes;
    int m_unmappable = 0;
};

// Writes bytes to path through a temporary file beside it, flushed and renamed
// over the old one (file mode kept). The old file is untouched on failure.
bool replaceFileAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr);
// Appends bytes with one write(2) on an O_APPEND descriptor (creates the file).
bool appendToFile(const QString& path, const QByteArray& bytes, QString* error = nullptr);

} // namespace text
