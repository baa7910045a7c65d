// Fuzz target: Options.dat as the option store reads it, and a command as it
// comes in on the channel (frame and options reply digits).
#include "platform/ipc/channel.h"
#include "velk6/program/optionstore.h"

#include <QByteArray>
#include <QStringList>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    velk6::OptionStore store;
    store.readBytes(bytes);
    const QStringList items = store.fileItems();
    if (items.size() != velk6::optionsFileItems)
        __builtin_trap();

    ipc::FrameReader reader;
    reader.feed(bytes);
    if (reader.complete())
        store.takeSwitchDigits(reader.text());
    return 0;
}
