#pragma once
// Working-copy numbers in the program folder, shared by every copy of velk6
// that uses the folder.
//
// An opening (and a save as) claims the lowest n from 1 whose <n>.tmp does
// not exist by making <n>.tmp itself with an exclusive create: of two copies
// of velk6 that look at the same moment, only one makes the file, and the
// other goes on to the next number. The claimed file stays empty, and locked,
// until the working copy is written over it; a claim given up removes it
// again. An empty working copy that nobody holds locked is therefore the
// trace of an opening that ended in a crash before its working copy was
// written; one that is locked belongs to an opening still on its way.
#include "velk6/program/filestamp.h"

#include <QString>
#include <future>

namespace db {
struct ContainerHeader;
}

namespace documents {

class WorkClaim {
public:
    WorkClaim() = default;
    ~WorkClaim();
    WorkClaim(WorkClaim&& o) noexcept;
    WorkClaim& operator=(WorkClaim&& o) noexcept;
    WorkClaim(const WorkClaim&) = delete;
    WorkClaim& operator=(const WorkClaim&) = delete;

    // The lowest free number, claimed. A failure leaves number() 0 and gives
    // the errno of the failed create (ENOSPC for a full program folder).
    static WorkClaim claim(int* error = nullptr);

    int number() const { return m_number; }
    QString path() const;
    // Where the working copy is written before it takes the claimed name.
    QString stagingPath() const;
    // Exchanges the written staging file with the claimed empty one (an
    // exchange, not a rename over it, so the file system is not made to
    // flush the new file at once) and removes the empty one. false: errno.
    bool putInPlace();
    // The working copy has been written over the claimed file: it stays.
    void keep();
    // The opening stopped: the claimed file goes, unless something else was
    // written over it meanwhile.
    void giveUp();

private:
    int m_number = 0;
    int m_fd = -1;
};

// A document file opened for one opening: everything the opening takes from
// it (header, image, and the stamp that saving compares with) comes from
// this one descriptor, so another file renamed over the name meanwhile, or
// a rewrite in place, is never mistaken for what the working copy holds.
struct SourceFile {
    explicit SourceFile(const QString& path);
    ~SourceFile();
    SourceFile(const SourceFile&) = delete;
    SourceFile& operator=(const SourceFile&) = delete;
    QString path;
    int fd = -1;
    int error = 0;       // errno when fd < 0
    FileStamp stamp;     // the file as it was when opened, before anything was read
};

// Whether the database image of the container at source holds the record
// tables, judged from its first pages alone (read by the source's
// descriptor): Unknown when the schema does not lie wholly on them, or they
// cannot be read as a database; the copy is judged then.
enum class RecordCheck { Record, NotRecord, Unknown };
RecordCheck recordSchemaAtTheStart(const SourceFile& source, const db::ContainerHeader& header);

// Takes the database image of the container at source (header read from it
// before) into a new file at path, copied by the kernel where the file
// systems allow it. The file is not flushed to the disk: a working copy is a
// cache of the document, which is the one copy that must survive a power
// failure. What recordSchemaAtTheStart found is known (checked: waited for
// once the image is copied); Unknown has the new file opened as a database,
// which must hold the record tables. NotRecord leaves no file.
enum class Extraction { Written, NotRecord, Failed };
Extraction extractWorkingCopy(const SourceFile& source, const db::ContainerHeader& header, const QString& path,
                              std::future<RecordCheck>& checked, int* error);
Extraction extractWorkingCopy(const SourceFile& source, const db::ContainerHeader& header, const QString& path,
                              RecordCheck known, int* error);
// The header copy <n>.top of the container (not flushed either). false: errno in *error.
bool writeHeaderCopy(const db::ContainerHeader& header, const QString& path, int* error);

// The image of the document named on velk6's command line, copied into an
// unnamed file of the program folder on a thread of its own while the main
// window is built. extractWorkingCopy takes it in place of its own copy when
// it works on that very document and the file it reads is the one copied
// (same file, size, modification and change time); else it is dropped. An unnamed file leaves nothing
// behind when velk6 ends, whatever way it ends.
void prefetchWorkingCopy(const QString& source);
// The bytes a prefetched copy of source holds on the disk already (they count
// as free for the opening that will take them), else 0.
qint64 prefetchedBytes(const QString& source);
// Frees a prefetched copy that no opening took.
void dropPrefetchedCopy();

// What a working copy named in fopen.use is.
enum class WorkCopyState {
    Missing,      // no file
    Claimed,      // empty and locked: an opening still on its way
    NeverWritten, // empty and unlocked: its opening ended before writing it
    Written,      // a working copy with content
};
WorkCopyState workCopyState(const QString& path);

// An opening of number n that ended (a kill, a power failure) before its
// working copy took its place leaves the image on its way (<n>.tmp.new),
// the header copy and its empty claim: they go, unless an opening still
// holds the claim. A written working copy stays (a history cache), only
// what was on its way to it goes. Answers how many files went.
int removeUnwrittenOpening(int n);
// The same for every number in the program folder (start and opening), and
// the scratch names of the program folder written before they carried their
// process (removeOlderScratchNames).
int sweepWorkFolder();
// Every sweep of the program folder that a start and an opening run: the
// working-copy numbers (sweepWorkFolder), the temporary files of this host's
// ended processes, and the folders their notes name (exports, save as).
// Counts are not needed; what cannot go now is tried again the next time.
void sweepWorkingFiles();
// A new document's working copy, as the opening wrote it: its time is put
// back to the opening's second (openTime, "yyyy-mm-dd hh:nn:ss", the time
// fopen.use holds), so that any later change, also one within that second,
// leaves it later than the opening's time. false: errno.
bool markOpeningTime(const QString& workPath, const QString& openTime);
// The sweeps of velk6's start, run beside the building of its main window:
// sweepWorkingFiles.
void sweepAtStart();
// The restore's scratch file under the name it had before it carried host
// and process: removed once nothing wrote it for staleSeconds. Answers how
// many went.
int removeOlderScratchNames(int staleSeconds = 600);

} // namespace documents
