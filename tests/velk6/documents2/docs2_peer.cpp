// Another copy of velk6 for the document tests: opens one document in a
// program folder of its own and then follows commands on its standard input,
// one a line, answering each on its standard output:
//   edit   a batch is added to the working copy      -> "edited"
//   save   saves the document                        -> "saved 1|0"
//   quit   ends without closing the document         -> (exit)
// Usage: docs2_peer <program folder> <document> <exclusive|shared> <user>
#include "docfixture.h"

#include "db/recordtables.h"
#include "velk6/documents/doclist.h"
#include "winui/programfolder.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <cstdio>
#include <iostream>
#include <string>

using namespace docstest;

int main(int argc, char** argv)
{
    if (argc != 5)
        return 2;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ensureApplication();
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QString doc = QString::fromLocal8Bit(argv[2]);
    const bool shared = QByteArray(argv[3]) == "shared";
    QDir().mkpath(folder);
    winui::setProgramFolder(folder);
    if (!QFile::exists(documents::listDatabasePath()))
        (void)documents::createListDatabase(documents::listDatabasePath());
    if (!QFile::exists(db::templatePath(folder)))
        (void)db::writeTemplate(db::templatePath(folder));
    common::scriptAnswers({});

    TestHost host;
    host.user = QString::fromLocal8Bit(argv[4]);
    documents::DocTable docs;
    documents::RecordDocuments rd(docs, host);
    const int result = rd.loadDocument(doc, QString(), shared, false);
    std::cout << "opened " << result << std::endl;
    if (result != documents::Opened)
        return 1;

    int edits = 0;
    for (std::string line; std::getline(std::cin, line);) {
        QCoreApplication::processEvents();
        if (line == "edit") {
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
