#pragma once
// Wave sounds from the program folder (QSoundEffect); silent without an audio
// device. A test seam records what was played.
#include <QString>
#include <QStringList>

namespace winui::sound {

// Plays the wave file asynchronously; false when it is missing or cannot play.
bool playWave(const QString& path);

void setRecording(bool on);            // tests: record instead of playing
const QStringList& played();
void clearPlayed();

} // namespace winui::sound
