#pragma once
// Folders where a process writes temporaries for a while outside the
// folders a start sweeps anyway (the program folder, the listed documents'
// folders): an export into any folder. While a ScratchPlace lives, its
// folders stand in this process's note in the note folder,
// ".scratch.<host>.<pid>.places", on the disk before the first temporary is
// made there. When the process is killed the note stays; the next start
// sweeps every folder named in the notes of this host's ended processes
// (removeLeftTemps) and removes those notes.
#include <QString>
#include <QStringList>

namespace text {

class ScratchPlace {
public:
    // The folders of `targets` (and, for a symbolic link, the folder of the
    // file it names) in the note of `noteFolder`; none of them when
    // `noteFolder` is empty or is that folder.
    ScratchPlace(const QString& noteFolder, const QStringList& targets);
    ~ScratchPlace();
    ScratchPlace(const ScratchPlace&) = delete;
    ScratchPlace& operator=(const ScratchPlace&) = delete;

    // Whether the note could be written (false leaves the folders unnoted).
    bool noted() const { return m_noted; }

private:
    QString m_noteFolder;
    QStringList m_folders;
    bool m_noted = true;
};

// Sweeps the folders noted by this host's ended processes and removes their
// notes; answers how many temporaries went.
int sweepScratchPlaces(const QString& noteFolder);

} // namespace text
