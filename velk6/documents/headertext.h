#pragma once
// The document's own settings and the header text of its container.
//
// A record document carries the per-document part of the option store in its
// header text (GBK): 23 characters "1"/"0" for switches 1 to 23, then fields
// each ended by one NUL:
//
//   texts 6 to 14     (from format version 3; version 2 and below start at 7)
//   two empty fields
//   texts 22 to 31    (27 to 31 are written, never read back)
//   texts 45 to 65    (text 45 comes back with "，" turned into ",")
//
// Reading works onto the values in effect: a field whose NUL is missing (the
// header ended early) and every field after it leave their values as they
// were. A text 8 (the administrator table) without Chr(4) is dropped.
#include <QString>
#include <array>

namespace documents {

struct DocumentSettings {
    std::array<bool, 24> flags {};      // optionFlags 1 to 23 (index 0 unused)
    std::array<QString, 66> texts;      // optionTexts; only 6-14, 22-31 and 45-65 belong here

    static bool isDocumentText(int i) { return (i >= 6 && i <= 14) || (i >= 22 && i <= 31) || (i >= 45 && i <= 65); }
    bool operator==(const DocumentSettings&) const = default;
};

void readHeaderText(const QString& header, int formatVersion, DocumentSettings& settings);
QString headerText(const DocumentSettings& settings, int formatVersion);

} // namespace documents
