// velksound.so: the wave player, loaded by winui::sound on the first sound.
// The multimedia libraries (and the audio system's) come with it, so a
// program that plays nothing does not load them at its start.
#include <QAudioDevice>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QString>
#include <QUrl>

extern "C" __attribute__((visibility("default"))) bool velkPlayWave(const char16_t* path, int length)
{
    if (!QCoreApplication::instance() || QMediaDevices::audioOutputs().isEmpty())
        return false;
    auto* effect = new QSoundEffect(QCoreApplication::instance());
    effect->setSource(QUrl::fromLocalFile(QString::fromUtf16(path, length)));
    QObject::connect(effect, &QSoundEffect::playingChanged, effect, [effect] {
        if (!effect->isPlaying())
            effect->deleteLater();
    });
    effect->play();
    return true;
}
