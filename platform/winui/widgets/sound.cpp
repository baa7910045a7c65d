#include "platform/winui/widgets/sound.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibrary>

namespace winui::sound {
namespace {
struct SoundState {
    bool recording = false;
    QStringList played;
};
SoundState& state()
{
    static SoundState s;
    return s;
}

// The player lives in velksound.so beside the executable, loaded on the
// first sound: the multimedia and audio libraries cost a program's start
// dozens of libraries to map and bind. Without the module it is silent.
using PlayWave = bool (*)(const char16_t*, int);
PlayWave player()
{
    static const PlayWave play = [] {
        QLibrary module(QCoreApplication::applicationDirPath() + QStringLiteral("/velksound.so"));
        return module.load() ? reinterpret_cast<PlayWave>(module.resolve("velkPlayWave")) : PlayWave(nullptr);
    }();
    return play;
}
} // namespace

bool playWave(const QString& path)
{
    if (!QFile::exists(path))
        return false;
    if (state().recording) {
        state().played << path;
        return true;
    }
    if (!QCoreApplication::instance())
        return false;
    const PlayWave play = player();
    return play && play(reinterpret_cast<const char16_t*>(path.utf16()), int(path.size()));
}

void setRecording(bool on)
{
    state().recording = on;
}

const QStringList& played()
{
    return state().played;
}

void clearPlayed()
{
    state().played.clear();
}

} // namespace winui::sound
