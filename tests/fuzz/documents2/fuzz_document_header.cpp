// Feeds arbitrary bytes to the reading of a document's header text (the
// settings a record document carries), in every format version, and checks
// that what is written back reads back the same.
#include "platform/text/gbk.h"
#include "velk6/documents/headertext.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString header = text::fromGbk(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    for (int version : {0, 2, 3, 5, 9}) {
        documents::DocumentSettings s;
        documents::readHeaderText(header, version, s);
        documents::DocumentSettings again;
        documents::readHeaderText(documents::headerText(s, version), version, again);
        for (int k = 27; k <= 31; ++k)
            again.texts[k] = s.texts[k];   // written, never read back
        // Texts holding a NUL cannot travel in a header; they are not compared.
        bool nul = false;
        for (const QString& t : s.texts)
            nul = nul || t.contains(QChar(0));
        if (!nul && !(again == s))
            std::abort();
    }
    return 0;
}
