// Another copy of velk6 for the document tests. Two uses:
//
//   docs2_peer <program folder> <document> <exclusive|shared> <user>
//     opens one document ("new": File 新建; mode "start": copied ahead first,
//     as velk6 does with the document of its command line; the password from
//     DOCS2_PEER_PASSWORD) in a program folder of its own and answers
//     "opened <result>", or "prompt" while the document's password prompt is
//     up; then follows commands on its standard input, one a line, answering
//     each on its standard output:
//       edit   a batch is added to the working copy      -> "edited"
//       save   saves the document                        -> "saved 1|0"
//       quit   ends without closing the document         -> (exit)
//
//   docs2_peer <program folder> <document> race <batches>
//     at each line "go" opens the document exclusively; when its password
//     prompt is up it says "prompt" and waits for a line, which it enters as
//     the password. It answers "ok <n>" when its working copy <n>.tmp holds
//     that many batches, else "bad <n>", and closes the document again.
#include "docfixture.h"

#include "platform/db/recordtables.h"
#include "velk6/documents/doclist.h"
#include "velk6/documents/passworddialog.h"
#include "velk6/documents/workcopy.h"
#include "platform/winui/programfolder.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <iostream>
#include <string>

using namespace docstest;

namespace {

int race(documents::DocTable& docs, documents::RecordDocuments& rd, const QString& doc, int batches)
{
    QTimer promptWatch;
    promptWatch.setInterval(2);
    QObject::connect(&promptWatch, &QTimer::timeout, [&] {
        auto* f = qobject_cast<documents::Form_openPWD*>(documents::PasswordFrame::loaded(documents::PasswordPrompt));
        if (!f || !f->isVisible())
            return;
        std::cout << "prompt" << std::endl;
        std::string password;
        std::getline(std::cin, password);
        f->findChild<QLineEdit*>(QStringLiteral("Text2"))->setText(QString::fromStdString(password));
        f->Command1_Click(1);
        if (f->outcome() == documents::Form_openPWD::Outcome::Open)
            f->Command1_Click(0);
    });
    promptWatch.start();
    for (std::string line; std::getline(std::cin, line);) {
        if (line != "go")
            continue;
        if (rd.loadDocument(doc, QString(), false, false) != documents::Opened) {
            std::cout << "failed 0" << std::endl;
            continue;
        }
        const int k = docs.currentSlot();
        const QString work = docs.slot(k).workPath;
        const bool mine = batchCount(work) == batches;
        std::cout << (mine ? "ok " : "bad ") << documents::RecordDocuments::workNumber(work) << std::endl;
        rd.closeWindow(k);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5)
        return 2;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ensureApplication();
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QString doc = QString::fromLocal8Bit(argv[2]);
    const QByteArray mode(argv[3]);
    const bool shared = mode == "shared";
    QDir().mkpath(folder);
    winui::setProgramFolder(folder);
    if (!QFile::exists(documents::listDatabasePath()))
        (void)documents::createListDatabase(documents::listDatabasePath());
    if (!QFile::exists(db::templatePath(folder)))
        (void)db::writeTemplate(db::templatePath(folder));
    common::scriptAnswers({});

    TestHost host;
    documents::DocTable docs;
    documents::RecordDocuments rd(docs, host);
    if (mode == "race")
        return race(docs, rd, doc, QByteArray(argv[4]).toInt());

    host.user = QString::fromLocal8Bit(argv[4]);
    // Tells the test when the password prompt is up (it may kill us then).
    QTimer promptWatch;
    promptWatch.setInterval(5);
    // With DOCS2_PEER_PASSWORD set the prompt is answered with it.
    const QString password = qEnvironmentVariable("DOCS2_PEER_PASSWORD");
    QObject::connect(&promptWatch, &QTimer::timeout, [&] {
        if (auto* f = qobject_cast<documents::Form_openPWD*>(documents::PasswordFrame::loaded(documents::PasswordPrompt));
            f && f->isVisible()) {
            std::cout << "prompt" << std::endl;
            promptWatch.stop();
            if (!password.isEmpty()) {
                QTest::keyClicks(f->findChild<QLineEdit*>(QStringLiteral("Text2")), password);
                QTest::mouseClick(f->findChild<QAbstractButton*>(QStringLiteral("Command1(1)")), Qt::LeftButton);
            }
        }
    });
    promptWatch.start();
    int result = documents::NotOpened;
    // "start": the document of a command line, copied ahead first.
    if (mode == "start")
        documents::prefetchWorkingCopy(doc);
    if (doc == QStringLiteral("new")) {
        rd.File_新建new_Click();
        result = docs.currentSlot() != 0 ? documents::Opened : documents::NotOpened;
    } else {
        result = rd.loadDocument(doc, QString(), shared, false);
    }
    promptWatch.stop();
    std::cout << "opened " << result << std::endl;
    if (result != documents::Opened)
        return 1;

    int edits = 0;
    for (std::string line; std::getline(std::cin, line);) {
        QCoreApplication::processEvents();
        if (line == "edit") {
            // A clerk's edit comes seconds after the opening, whose 历史 row
            // (written on a thread of its own) is in the list by then.
            documents::waitForHistoryWrites();
            addBatch(docs.current().workPath, QStringLiteral("0801011200%1").arg(++edits, 5, 10, QLatin1Char('0')));
            docs.current().modified = true;
            std::cout << "edited" << std::endl;
        } else if (line == "save") {
            std::cout << "saved " << (rd.saveDocument(false, false) ? 1 : 0) << std::endl;
        } else if (line == "quit") {
            break;
        }
    }
    std::_Exit(0);   // as a crash would: nothing is closed
}
