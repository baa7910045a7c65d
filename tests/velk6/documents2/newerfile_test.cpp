// A document never saved over a newer one: another version put in the
// document's place at any moment of an opening (before its working copy is
// taken, while it is, while the password prompt is up, or written in place
// with its size and time as they were) is either what the opening shows or
// asked about before a save overwrites it. And what kills of an opening leave
// in the program folder goes again.
#include "docfixture.h"

#include "common/passwordkeys.h"
#include "platform/db/container.h"
#include "velk6/documents/doclist.h"
#include "velk6/documents/fopenuse.h"
#include "velk6/documents/passworddialog.h"
#include "velk6/documents/workcopy.h"
#include "platform/text/seqfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace docstest;
using namespace documents;

namespace {

const QString kPassword = QStringLiteral("abc");

QByteArray passwordField() { return common::passwords::scrambleDocumentPassword(kPassword, 3)->toLatin1(); }

// While the prompt is up: `meanwhile` once, then the password.
class AtThePrompt {
public:
    explicit AtThePrompt(std::function<void()> meanwhile) : m_meanwhile(std::move(meanwhile))
    {
        m_timer.setInterval(2);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto* dlg = qobject_cast<Form_openPWD*>(PasswordFrame::loaded(PasswordPrompt));
            if (!dlg || !dlg->isVisible())
                return;
            if (m_meanwhile)
                std::exchange(m_meanwhile, nullptr)();
            QTest::keyClicks(dlg->findChild<QLineEdit*>(QStringLiteral("Text2")), kPassword);
            QTest::mouseClick(dlg->findChild<QAbstractButton*>(QStringLiteral("Command1(1)")), Qt::LeftButton);
        });
        m_timer.start();
    }

private:
    std::function<void()> m_meanwhile;
    QTimer m_timer;
};

// Another version of the document renamed over it, as a save of another
// user or a restore does.
void renameOver(const QString& doc, const QString& newer)
{
    ASSERT_EQ(::rename(QFile::encodeName(newer).constData(), QFile::encodeName(doc).constData()), 0);
}

// The document rewritten in place with other bytes of the same size (a
// switch of its header flipped), its times then put back as they were: only
// the change time tells.
void rewriteInPlaceKeepingTime(const QString& doc)
{
    struct stat before;
    ASSERT_EQ(::stat(QFile::encodeName(doc).constData(), &before), 0);
    QThread::msleep(5);
    QFile f(doc);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.seek(20));
    const char flag = f.read(1).at(0);
    ASSERT_TRUE(f.seek(20));
    f.write(flag == '0' ? "1" : "0");
    f.close();
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(doc).constData(), times, 0), 0);
    struct stat after;
    ASSERT_EQ(::stat(QFile::encodeName(doc).constData(), &after), 0);
    ASSERT_EQ(after.st_size, before.st_size);
    ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    ASSERT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
}

class NewerFile : public ::testing::Test {
protected:
    World w;
    QString doc = w.folders.doc(QStringLiteral("罐区.rcdf"));
    QString newer = w.folders.doc(QStringLiteral("另一用户.rcdf"));
};

} // namespace

TEST_F(NewerFile, AnOpeningNeverSavesOverAVersionPutInPlaceMeanwhile)
{
    struct Case {
        const char* what;
        int paddingBytes;                  // a large document takes a while to copy
        bool ahead;                        // the copy ahead of a command-line start
        std::function<void()> beforeOpening, atPrompt;
    };
    const QList<Case> cases = {
        {"replaced after the copy ahead, before the opening's copy", 0, true, [&] { renameOver(doc, newer); }, {}},
        {"replaced while the working copy is taken", 24 << 20, false, {}, [&] { renameOver(doc, newer); }},
        {"replaced while the password prompt is up", 0, false, {}, [&] {
             QThread::msleep(100);
             renameOver(doc, newer);
         }},
        {"rewritten in place, same size, time put back", 0, false, {}, [&] {
             QThread::msleep(100);
             rewriteInPlaceKeepingTime(doc);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.paddingBytes) {
            makePaddedDocument(doc, 1, c.paddingBytes);
            // The password field of the padded document.
            QFile f(doc);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            const auto header = db::readContainerHeader(doc);
            ASSERT_TRUE(header.ok());
            f.seek(header->imageOffset - 8);
            f.write(passwordField());
        } else {
            makeDocument(doc, 1, 5, passwordField());
        }
        makeDocument(newer, 3, 5, passwordField());
        const QByteArray newerBytes = readAll(newer);
        if (c.ahead) {
            prefetchWorkingCopy(doc);
            QThread::msleep(50);
        }
        if (c.beforeOpening)
            c.beforeOpening();
        QByteArray onDisk;
        {
            AtThePrompt prompt(c.atPrompt);
            answerBoxes({});
            ASSERT_EQ(w.rd.loadDocument(doc, QString(), false, false), Opened);
        }
        dropPrefetchedCopy();
        onDisk = readAll(doc);
        const QString work = w.current().workPath;
        const bool showsNewer = batchCount(work) == 3;

        addBatch(work, QStringLiteral("070102120000009"));
        w.current().modified = true;
        answerBoxes({2});
        const bool saved = w.rd.saveDocument(false, false);
        if (showsNewer) {
            // What the user edited is the newer version: saving it loses nothing.
            EXPECT_TRUE(saved);
        } else {
            ASSERT_EQ(boxTexts().size(), 1) << "the older version was shown and saved over the newer one";
            EXPECT_TRUE(boxTexts()[0].startsWith(QStringLiteral("这个文件被"))) << boxTexts()[0].toStdString();
            EXPECT_FALSE(saved);
            EXPECT_EQ(readAll(doc), onDisk);
        }
        if (c.atPrompt && !c.paddingBytes && std::string(c.what).find("in place") == std::string::npos) {
            EXPECT_EQ(onDisk, newerBytes);
        }
        w.current().modified = false;
        answerBoxes({});
        EXPECT_TRUE(w.rd.closeWindow(w.docs.currentSlot()));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (const QFileInfo& f : QDir(w.folders.prog).entryInfoList({QStringLiteral("*.tmp"), QStringLiteral("*.top")}))
            QFile::remove(f.filePath());
        QFile::remove(doc + QStringLiteral(".svd"));
    }
}
