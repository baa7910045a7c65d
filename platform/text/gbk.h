#pragma once
// Code page 936 (GBK) as Windows has it. Every text file the system reads or
// writes is GBK on disk; in memory text is QString.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <cstdint>

namespace text {

struct GbkDecoded {
    QString text;
    int badSequences = 0;   // byte sequences that could not be mapped (each became U+FFFD)
    qsizetype firstBadOffset = -1; // byte offset of the first of them
};

// Decodes as Windows' MultiByteToWideChar(936) does; never fails on bad bytes.
// 0x80 is the euro sign; the user-defined areas and the pairs GBK leaves
// unassigned map to the private use area (U+E000..U+E864), so every lead byte
// followed by a trail byte (0x40..0xFE but 0x7F) is a character; 0xFF, and a
// lead byte at the end or before any other byte, are bad (the next byte is
// then read on its own).
GbkDecoded decodeGbk(QByteArrayView bytes);
inline QString fromGbk(QByteArrayView bytes) { return decodeGbk(bytes).text; }

// Encodes; every character GBK cannot hold becomes "?". *unmappable counts them.
QByteArray toGbk(QStringView s, int* unmappable = nullptr);

// GBK code of one BMP character: 0 when GBK has none, below 0x100 a single
// byte (ASCII, 0x80 for the euro sign), else lead << 8 | trail. NUL gives 0.
uint16_t gbkCode(char16_t c);

// Length of s in GBK bytes (LenB of the ANSI string): 1 for ASCII, 2 for the rest.
int gbkLength(QStringView s);

// Asc/Chr in code page 936: Asc gives the signed 16-bit code of the first
// character's GBK bytes (negative for double-byte characters, as VB does);
// Chr takes such a code (or 0..255) back to a one-character text.
int asc(QStringView s);            // raises VbError(5) on an empty text
QString chr(int code);             // raises VbError(5) outside -32768..65535

} // namespace text
