#pragma once
// The file dialogs a program shows, met the way a clerk meets them: the
// program shows its own QFileDialog; while a FileDialogAnswers lives, each
// file dialog that comes up modal is looked at (what it shows is kept) and
// answered in turn by the next answer: the name box clicked, the path typed
// over what it holds and Enter pressed; an empty answer, and any dialog
// beyond the answers, is closed with Esc. A test's look at a dialog (what it
// lists) comes before its answer. Other windows are left alone.
#include "tests/common/menuinput.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace testsupport {

// What a file dialog showed as it came up.
struct ShownFileDialog {
    QString title;
    QStringList filters;   // the name filters it lists
    QString filter;        // the one selected
    QString folder;        // the folder it opened in, absolute
    QString name;          // the name box's text (a proposed name)
    bool save = false;     // it takes a name to write
};

class FileDialogAnswers {
public:
    explicit FileDialogAnswers(QStringList answers = {}, std::function<void(QFileDialog&)> look = {})
        : m_answers(std::move(answers)), m_look(std::move(look))
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { meet(); });
        m_timer.start();
    }
    ~FileDialogAnswers()
    {
        for (const QString& failure : m_failures)
            ADD_FAILURE() << "file dialog: " << failure.toStdString();
    }
    FileDialogAnswers(const FileDialogAnswers&) = delete;
    FileDialogAnswers& operator=(const FileDialogAnswers&) = delete;

    // The dialogs met so far, in the order they came up.
    const QList<ShownFileDialog>& shown() const { return m_shown; }

private:
    void meet()
    {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || m_acting.contains(dialog))
            return;
        auto* box = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!box || !box->isVisible())
            return;
        m_acting << dialog;
        ShownFileDialog seen;
        seen.title = dialog->windowTitle();
        seen.filters = dialog->nameFilters();
        seen.filter = dialog->selectedNameFilter();
        seen.folder = QDir(dialog->directory()).absolutePath();
        seen.name = box->text();
        seen.save = dialog->acceptMode() == QFileDialog::AcceptSave;
        const QString path = m_answers.value(m_shown.size());
        m_shown << seen;
        QPointer<QFileDialog> open(dialog);
        if (m_look)
            m_look(*dialog);
        if (!open) {
            m_acting.removeOne(dialog);
            return;
        }
        if (path.isEmpty()) {
            QTest::keyClick(box, Qt::Key_Escape);
            if (!QTest::qWaitFor([&] { return !open || !open->isVisible(); }, 10000))
                m_failures << QStringLiteral("Esc: the dialog stayed");
        } else {
            QString why;
            if (!uitest::click(box, &why) || !uitest::typeFileName(box, path))
                m_failures << path + QStringLiteral(": ") + (why.isEmpty() ? QStringLiteral("the dialog stayed") : why);
        }
        // A dialog that would not take its answer is a failure of the test
        // (told when the answers end), and closed so that the test goes on.
        if (open && open->isVisible())
            open->reject();
        m_acting.removeOne(dialog);
    }

    QStringList m_answers;
    std::function<void(QFileDialog&)> m_look;
    QList<ShownFileDialog> m_shown;
    QStringList m_failures;
    QList<QFileDialog*> m_acting;   // dialogs being answered (typing runs an event loop)
    QTimer m_timer;
};

// The names of the files a file dialog lists in its folder now (its folder
// is read on a thread of its own: a test waits for the names it expects).
inline QStringList listedFiles(QFileDialog& dialog)
{
    QStringList names;
    auto* view = dialog.findChild<QAbstractItemView*>(QStringLiteral("listView"));
    if (!view || !view->model())
        return names;
    const QModelIndex root = view->rootIndex();
    for (int row = 0; row < view->model()->rowCount(root); ++row)
        names << view->model()->index(row, 0, root).data().toString();
    return names;
}

// The file dialogs shown while run runs, looked at and answered by answers.
inline QList<ShownFileDialog> answeringFileDialogs(const QStringList& answers, const std::function<void()>& run,
                                                   std::function<void(QFileDialog&)> look = {})
{
    FileDialogAnswers answering(answers, std::move(look));
    run();
    return answering.shown();
}

} // namespace testsupport
