#pragma once
// velk6 as it is put together, with the program folder's reader (the built
// jetread) and the files of the Windows system: record documents whose image
// is a Jet database behind the template's header, as the Windows system
// wrote them, opened through the window's own dialog.
#include "tests/common/filebytes.h"
#include "tests/common/filedialogs.h"
#include "tests/common/jetsamples.h"
#include "tests/velk6/app/deskfixture.h"

#include "common/msgbox.h"
#include "platform/db/connection.h"
#include "platform/db/container.h"
#include "velk6/documents/recorddocuments.h"
#include "velk6/program/docslot.h"
#include "velk6/shell/velk6app.h"
#include "velk6/tablewindow/form12.h"

#include <QApplication>
#include <QDir>
#include <QString>
#include <QStringList>

namespace desktest {

class WindowsFiles : public Desk {
protected:
    void SetUp() override
    {
        Desk::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(jetsamples::putReader(programFile(QString()).chopped(1)));
    }
    QByteArray sample(const char* name) const { return jetsamples::bytes(name); }
    // The container header of the installed template, in front of an image,
    // as the Windows system wrote its documents.
    QByteArray wrapped(const QByteArray& image) const
    {
        const auto h = db::readContainerHeader(programFile(QStringLiteral("rcdf.modl")));
        EXPECT_TRUE(h.ok());
        return h->headerCopyBytes() + image;
    }
    void openByDialog(const QString& path)
    {
        const auto shown = testsupport::answeringFileDialogs({path}, [&] { pick({"File_文件", "File_打开"}); });
        ASSERT_EQ(shown.size(), 1);
        EXPECT_FALSE(shown[0].save);
        QApplication::processEvents();
    }
    QStringList programFolderFiles() const
    {
        QStringList files = QDir(programFile(QString())).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        files.removeAll(u8("对话记录.txt"));   // the dialog log records the boxes
        return files;
    }
    // A document with one tank row (key), saved as doc, its tank details shown.
    tablewindow::Form12* savedTankDocument(const QString& doc, const QString& key)
    {
        tablewindow::Form12* w = tankDocument({{key, u8("首次"), u8("2024-6-1 6:00:00"), u8("25.3")}});
        EXPECT_TRUE(w);
        common::scriptAnswers({});
        const auto shown = testsupport::answeringFileDialogs({doc}, [&] { pick({"File_文件", "File_保存"}); });
        EXPECT_EQ(shown.size(), 1);
        EXPECT_EQ(slot(1).fullPath, doc) << boxes().join(u'\n').toStdString();
        return w;
    }
    int listedRows(const QString& name) const
    {
        db::Connection conn;
        EXPECT_TRUE(conn.open(programFile(QStringLiteral("flist.dat")), db::Connection::Mode::ReadOnly));
        auto n = conn.scalar(QStringLiteral("select count(*) from 列表 where 文件名 = ?"), {name});
        return n ? n->toInt() : -1;
    }
};

} // namespace desktest
