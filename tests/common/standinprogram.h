#pragma once
// Stand-in programs found where the real ones are looked for: a script that
// notes each start (the path it was started by and its arguments) in a file
// beside it and does nothing else. The programs start them without waiting;
// started() waits for the notes.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

namespace testsupport {

class StandInProgram {
public:
    // folder/name, noting in folder/name.started.
    StandInProgram(const QString& folder, const QString& name) : m_program(folder + u'/' + name)
    {
        QFile script(m_program);
        if (!script.open(QIODevice::WriteOnly))
            return;
        // One line a start: the program, then each argument after a unit separator.
        script.write("#!/bin/sh\n{ printf '%s' \"$0\"; for a in \"$@\"; do printf '\\037%s' \"$a\"; done; printf '\\n'; } >> \""
                     + QFile::encodeName(notes()) + "\"\n");
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    QString path() const { return m_program; }

    // The starts so far, each the program's path and its arguments, once
    // `count` of them are there (or a minute has gone by without them).
    QList<QStringList> started(int count = 1) const
    {
        QList<QStringList> starts;
        (void)QTest::qWaitFor([&] {
            starts = noted();
            return starts.size() >= count;
        }, 60000);
        return starts;
    }
    // The starts so far, without waiting.
    QList<QStringList> noted() const
    {
        QFile f(notes());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QList<QByteArray> lines = f.readAll().split('\n');
        lines.removeLast();   // after the last line's end: a line still being written is not one yet
        QList<QStringList> starts;
        for (const QByteArray& line : lines)
            starts << QFile::decodeName(line).split(QChar(0x1f));
        return starts;
    }

private:
    QString notes() const { return m_program + QStringLiteral(".started"); }

    QString m_program;
};

// The desktop's opener: a stand-in xdg-open in a folder of the test's own,
// put first on PATH while it stands.
class XdgOpenStandIn {
public:
    XdgOpenStandIn() : m_path(qgetenv("PATH")) { qputenv("PATH", QFile::encodeName(m_dir.path()) + ':' + m_path); }
    ~XdgOpenStandIn() { qputenv("PATH", m_path); }
    XdgOpenStandIn(const XdgOpenStandIn&) = delete;
    XdgOpenStandIn& operator=(const XdgOpenStandIn&) = delete;

    // The paths asked for, once `count` of them are there.
    QStringList opened(int count = 1) const { return pathsOf(m_opener.started(count)); }
    // The paths asked for so far, without waiting.
    QStringList noted() const { return pathsOf(m_opener.noted()); }

private:
    static QStringList pathsOf(const QList<QStringList>& starts)
    {
        QStringList paths;
        for (const QStringList& start : starts)
            paths << start.mid(1).join(u' ');
        return paths;
    }

    QTemporaryDir m_dir;
    QByteArray m_path;
    StandInProgram m_opener {m_dir.path(), QStringLiteral("xdg-open")};
};

} // namespace testsupport
