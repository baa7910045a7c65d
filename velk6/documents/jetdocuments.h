#pragma once
// Record documents and templates made by the Windows system: their database
// image is a Jet file. The opening reads it into a working copy of this
// system's shape; the first save over such a document says once that the
// file is saved in the new format and keeps the original under the backup
// name, which no later backup replaces.
#include "platform/db/container.h"
#include "platform/db/jetdocument.h"

#include <QList>
#include <QString>
#include <memory>
#include <stop_token>
#include <utility>

class QWidget;

namespace documents {

// A scratch database in the program folder under the name of a temporary of
// this process, removed (with its journal) when the last holder lets go; a
// kill leaves it to the sweeps of the next start and opening.
struct ScratchDatabase {
    explicit ScratchDatabase(QString file) : path(std::move(file)) {}
    ~ScratchDatabase();
    ScratchDatabase(const ScratchDatabase&) = delete;
    ScratchDatabase& operator=(const ScratchDatabase&) = delete;
    const QString path;
};

struct JetDocumentImage {
    enum State { NotJet, Ready, NoRecordTables, Unreadable, Cancelled } state = NotJet;
    QString message;                        // Unreadable: the box's text
    std::shared_ptr<ScratchDatabase> copy;  // Ready: the database read from the image
    QList<db::LeftOut> leftOut;             // Ready: what the record tables could not take
    bool ready() const { return state == Ready; }
    QString copyPath() const;
};

// Reads the Jet image of the container at source (its header read before)
// into a scratch database; NotJet when the image is no Jet file. Runs on any
// thread; a stop asked for through stop ends the reading (Cancelled).
JetDocumentImage readJetDocumentImage(const QString& source, const db::ContainerHeader& header, std::stop_token stop = {});

// The same, off the window's thread: a box with a busy bar and 取消 shows
// while the reading takes longer than a moment, and the window answers
// input meanwhile. 取消 ends the reader; nothing is changed.
JetDocumentImage readJetDocumentImageWaiting(QWidget* owner, const QString& source, const db::ContainerHeader& header);

// The box's text after an opening whose record tables could not take all
// of what the Windows document held; empty when they took everything.
QString leftOutText(const QString& documentPath, const QList<db::LeftOut>& leftOut);

// The backup name of a document: program folder + "(备份)" + file name.
QString backupPathOf(const QString& documentPath);
// True when the backup file of the document holds the Windows system's
// original (a container with a Jet image): a backup never replaces it.
bool backupKeepsJetOriginal(const QString& documentPath);

// Before the first save over a Jet-image document: the notice, once, and the
// original kept under the backup name. false: the original could not be kept
// and the save must not go on (the box said why).
bool keepJetOriginalBeforeSave(QWidget* owner, const QString& documentPath, const QString& title);

} // namespace documents
