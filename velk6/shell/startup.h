#pragma once
// Start-up of velk6: the permission-password record d0.dll and the file
// checks of Main.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace velk6 {

// d0.dll as velk6 reads it (byte positions from 1):
//   whole file  length, at least 1000 bytes
//   1 to 10     the stored user password, scrambled, one character per byte
//   12          low byte of the 32-bit password length at 12 to 15 (0 = none)
//   27          low byte of the 16-bit ask-at-start tick at 27 to 28 (1 = ask)
// velk6 never writes the file.
struct PermissionRecord {
    QByteArray passwordBytes;   // bytes 1 to 10
    int passwordLength = 0;
    int askAtStart = 0;
    // The first passwordLength characters (all ten above 10), one per byte.
    QString userPasswordText() const;
};
inline constexpr int permissionRecordMinimum = 1000;
// nullopt when the file cannot be read or holds fewer than 1000 bytes.
std::optional<PermissionRecord> readPermissionRecord(const QString& path);

// The programs and data files Main tests, in order: 1 and 2 only warn,
// 3 to 11 are fatal; tkdt6.tkb is tested after d0.dll has been read.
struct StartupFiles {
    bool designerMissing = false;      // rptcraft: message A
    bool transferMissing = false;      // safekeep: message B
    QStringList fatalMissing;          // full paths in test order: message F
};
StartupFiles checkStartupFiles(const QString& programFolder);

// The document named on the command line as the running copy, flist.dat and
// fopen.use keep it: a relative path is made absolute against the folder
// velk6 was started in; an empty command line stays empty.
QString documentArgument(const QString& commandLine);

// Whether files can be made in the program folder (velk6 keeps its working
// copies, flist.dat, fopen.use, tool.tmp and the dialog log there): tried
// with a file of its own that is removed again; the system's reason when not.
std::optional<QString> programFolderUnwritable(const QString& programFolder);

// The texts of the start-up messages.
QString messageDesignerMissing(const QString& path);   // A
QString messageTransferMissing(const QString& path);   // B
QString messageFatalMissing(const QStringList& paths); // F
QString messageShortRecord(const QString& path);       // S
QString messageTanksMissing(const QString& path);      // C
QString messageTanksUnreadable(const QString& path, const QString& reason);
// Why the tank database at path cannot be read (nullopt: it can); a journal a
// killed equiplist left is rolled back on the way. When it can, and
// unlistable is given, the tank names the tank list cannot show go there
// (read on the same connection).
std::optional<QString> tankDatabaseUnreadable(const QString& path, QStringList* unlistable = nullptr);
// The names the start's check found, for the main window's load that it
// runs (empty when the database is missing or unreadable); nullopt for a
// load the start did not run.
std::optional<QStringList> unlistableTanksOfStart();
QString messageFolderReadOnly(const QString& folder, const QString& reason);
QString messageBusy(const QString& title);             // R

} // namespace velk6
