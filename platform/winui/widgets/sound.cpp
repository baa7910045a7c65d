#include "platform/winui/widgets/sound.h"

#include <QCoreApplication>
#include <QFile>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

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
} // namespace

bool playWave(const QString& path)
{
    if (!QFile::exists(path))
        return false;
    if (state().recording) {
        state().played << path;
        return true;
    }
    if (!QCoreApplication::instance() || QMediaDevices::audioOutputs().isEmpty())
        return false;
    auto* effect = new QSoundEffect(QCoreApplication::instance());
    effect->setSource(QUrl::fromLocalFile(path));
    QObject::connect(effect, &QSoundEffect::playingChanged, effect, [effect] {
        if (!effect->isPlaying())
            effect->deleteLater();
    });
    effect->play();
    return true;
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
