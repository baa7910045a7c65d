// A stand-in for a companion program in tests. It takes the name it was
// started under (planbay, docshelf ...), records what it was given in
// <program folder>/<name>.got (one JSON object a line: the command line, how
// it came, the argument count, its process id), then does what
// <program folder>/<name>.reply says:
//   {"mode": "reply", "reply": text}   send the reply at once and end (the default)
//   {"mode": "silent"}                 end without a reply
//   {"mode": "wait", "reply": text}    run until closed (SIGTERM), then reply
// The answer velk6 gave goes to <name>.result ("accepted" / "refused").
#include "common/ddeclient.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWidget>

#include <unistd.h>

namespace {

QString g_folder;
QString g_name;

void append(const QString& suffix, const QByteArray& line)
{
    QFile f(g_folder + QLatin1Char('/') + g_name + suffix);
    if (f.open(QIODevice::Append))
        f.write(line + '\n');
}

void reply(const QJsonObject& script)
{
    if (!script.contains(QStringLiteral("reply")))
        return;
    const bool accepted = common::sendDdeCommand(script.value(QStringLiteral("reply")).toString());
    append(QStringLiteral(".result"), accepted ? "accepted" : "refused");
}

class CloseWatcher : public QObject {
public:
    explicit CloseWatcher(QJsonObject script) : m_script(std::move(script)) {}
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Close) {
            reply(m_script);
            QCoreApplication::exit(0);
        }
        return false;
    }

private:
    QJsonObject m_script;
};

} // namespace

int main(int argc, char** argv)
{
    const bool viaStdin = qgetenv(common::commandLineVariable) == common::commandLineOnStdin;
    QApplication app(argc, argv);
    g_folder = qEnvironmentVariable("VELK_PROGRAM_FOLDER");
    g_name = QFileInfo(QString::fromLocal8Bit(argv[0])).fileName();
    const QString line = common::companionCommandLine(QApplication::arguments());

    QJsonObject script;
    QFile f(g_folder + QLatin1Char('/') + g_name + QStringLiteral(".reply"));
    if (f.open(QIODevice::ReadOnly))
        script = QJsonDocument::fromJson(f.readAll()).object();
    const QString mode = script.value(QStringLiteral("mode")).toString(QStringLiteral("reply"));
    // A stand-in that waits takes SIGTERM as a close before anyone can see it started.
    QWidget window;
    CloseWatcher watcher(script);
    if (mode == QLatin1String("wait")) {
        window.installEventFilter(&watcher);
        common::closeOnTerminate(&window);
    }

    QJsonObject got;
    got[QStringLiteral("line")] = line;
    got[QStringLiteral("via")] = viaStdin ? QStringLiteral("stdin") : QStringLiteral("arg");
    got[QStringLiteral("argc")] = argc;
    got[QStringLiteral("pid")] = static_cast<qint64>(::getpid());
    got[QStringLiteral("inheritsMarker")] = qEnvironmentVariableIsSet(common::commandLineVariable);
    append(QStringLiteral(".got"), QJsonDocument(got).toJson(QJsonDocument::Compact));

    if (mode == QLatin1String("silent"))
        return 0;
    if (mode == QLatin1String("wait"))
        return QApplication::exec();
    reply(script);
    return 0;
}
