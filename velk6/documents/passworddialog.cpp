/*
 * Runs the password prompts as modal windows and writes their result into the slot's
 * passwordField. A caller function builds a window on the stack, runs exec() and reads the outcome
 * afterwards. The shared base sets the busy flag and writes tool.tmp in its constructor, and
 * unload() undoes both, either when a decision is reached or at the latest in the destructor.
 * Buttons, Esc and close events all end in Command1_Click, which compares the entry with the
 * unscrambled password, changes the slot and calls finish(). A timer drives the background and,
 * through pulseReached(), the reminder sound.
 */
#include "velk6/documents/passworddialog.h"
#include "platform/winui/widgets/windowend.h"

#include "common/msgbox.h"
#include "common/passwordkeys.h"
#include "velk6/program/docslot.h"

#include "platform/winui/programfolder.h"
#include "platform/winui/twips.h"
#include "platform/winui/widgets/sound.h"

#include <QCloseEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QTimer>

namespace documents {
namespace pw = common::passwords;

namespace {

const QString kDocumentMode = QStringLiteral("文档密码");
const QString kUserMode = QStringLiteral("用户口令");
const QString kPermissionMode = QStringLiteral("权限口令");
const QString kBusyTitle = QStringLiteral("口令");
const QChar LF(10);
// The height of a printed line of the prompt font.
constexpr int kPromptLineTwips = 300;

QFont promptFont()
{
    QFont f(QStringLiteral("SimSun"));
    f.setFamilies({QStringLiteral("SimSun"), QStringLiteral("宋体"), QStringLiteral("Noto Sans CJK SC")});
    f.setPointSizeF(14.25);
    return f;
}

QRect twipRect(int x, int y, int w, int h)
{
    return {winui::twipsToPixels(x), winui::twipsToPixels(y), winui::twipsToPixels(w), winui::twipsToPixels(h)};
}

QLineEdit* passwordBox(QWidget* parent, const QString& name, int maxLength, QRect geometry)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setEchoMode(QLineEdit::Password);
    // A maxLength of 0 sets no limit, so QLineEdit's own default stays.
    if (maxLength > 0)
        box->setMaxLength(maxLength);
    box->setGeometry(geometry);
    return box;
}

// The nine tints of the background, each at strength level (0 to 11).
QColor tint(int phase, int level)
{
    // At the top level 11 the steps are a = 110, b = 55 and c = 22, so phase 6 gives the colour
    // (22, 55, 110). At level 0 all nine tints are black and add nothing to the ramp.
    const int a = 10 * level, b = 5 * level, c = 2 * level;
    switch (phase) {
    case 0: return {0, 0, a};
    case 1: return {a, 0, 0};
    case 2: return {0, a, 0};
    case 3: return {a, a, 0};
    case 4: return {0, a, a};
    case 5: return {a, 0, a};
    case 6: return {c, b, a};
    case 7: return {c, a, b};
    default: return {a, b, c};
    }
}

// Holds plain pointers without owning them: the constructor adds a frame and unload() takes it
// out, so a destroyed frame is not found here. Being a local static, the list exists from its
// first use.
QList<PasswordFrame*>& loadedFrames()
{
    static QList<PasswordFrame*> frames;
    return frames;
}

} // namespace

PasswordDialogEnv passwordEnv(DocTable& docs, bool soundOn)
{
    PasswordDialogEnv env;
    // The slot is fixed here, so a later change of the current slot does not redirect an open
    // window. The flag function below keeps a reference to docs, so the table must outlive the
    // environment.
    env.slot = &docs.current();
    env.setStateFlag = [&docs](StateFlag flag, bool on) { docs.setStateFlag(flag, on); };
    env.soundOn = soundOn;
    return env;
}

PasswordFrame* PasswordFrame::loaded(StateFlag busyFlag)
{
    for (PasswordFrame* f : loadedFrames())
        if (f->m_busyFlag == busyFlag)
            return f;
    return nullptr;
}

void playPasswordSound(int kind, bool soundOn)
{
    static const char* const files[] = {"surf.wav", "popo0.wav", "popo1.wav", "di.wav"};
    // The range test also protects the array index below: kind 2 plays files[1], and 0 or 5
    // returns silently.
    if ((kind != 4 && !soundOn) || kind < 1 || kind > 4)
        return;
    winui::sound::playWave(winui::programFile(QString::fromLatin1(files[kind - 1])));
}

// ---- PasswordFrame ---------------------------------------------------------

PasswordFrame::PasswordFrame(int widthTwips, int heightTwips, StateFlag busyFlag, const PasswordDialogEnv& env,
                             QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_env(env),
      m_busyFlag(busyFlag)
{
    setModal(true);
    setFont(promptFont());
    setFixedSize(winui::twipsToPixels(widthTwips), winui::twipsToPixels(heightTwips));
    // The whole background is a drag handle. Child widgets would inherit this cursor, which is why
    // the buttons and boxes set their own.
    setCursor(Qt::SizeAllCursor);

    // Form_Load
    m_loaded = true;
    // The window counts as loaded from construction on, even before it is shown, so loaded() finds
    // it and the busy flag is set by then.
    loadedFrames().append(this);
    if (m_env.setStateFlag)
        m_env.setStateFlag(m_busyFlag, true);
    common::writeToolTmp(kBusyTitle);

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("Timer1"));
    // A tint takes 11 ticks up and 11 down, 22 in all, which is 4.4 seconds at this interval.
    m_timer->setInterval(200);
    connect(m_timer, &QTimer::timeout, this, &PasswordFrame::Timer1_Timer);
    m_timer->start();
}

PasswordFrame::~PasswordFrame()
{
    winui::endWindowConnections(this);
    // Covers a window destroyed without a decision; after finish() this does nothing. The timer is
    // a child and is still alive at this point.
    unload();
}

void PasswordFrame::unload()
{
    // Both finish() and the destructor come here. Without this test the second call would clear
    // the flag and delete tool.tmp again, even if another window had set them in the meantime.
    if (!m_loaded)
        return;
    m_loaded = false;
    loadedFrames().removeAll(this);
    m_timer->stop();
    if (m_env.setStateFlag)
        m_env.setStateFlag(m_busyFlag, false);
    common::deleteToolTmp();
}

void PasswordFrame::setPrompt(const QString& prompt)
{
    m_prompt = prompt;
    update();
}

// The button is only placed and named here, so the calling constructor must connect it to
// Command1_Click with the same index.
QPushButton* PasswordFrame::makeButton(int index, const QString& caption, int xTwips, int yTwips)
{
    auto* b = new QPushButton(caption, this);
    b->setObjectName(QStringLiteral("Command1(%1)").arg(index));
    QFont f = font();
    f.setPointSizeF(10.5);
    b->setFont(f);
    b->setGeometry(twipRect(xTwips, yTwips, 1000, 350));
    b->setCursor(Qt::ArrowCursor);
    return b;
}

void PasswordFrame::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Centred on the owner (or the screen).
    const QRect around = parentWidget() ? parentWidget()->frameGeometry()
                                        : (screen() ? screen()->availableGeometry() : QRect());
    // rect().center() is the distance from the window's corner to its middle. With the owner's
    // centre at (500, 400) and a window of 200 by 100 pixels it is (99, 49), so the corner goes to
    // (401, 351).
    if (around.isValid())
        move(around.center() - rect().center());
    raise();
}

void PasswordFrame::Timer1_Timer()
{
    // The tint's strength climbs to 11 and falls back to 0; at 0 the next tint starts.
    m_level += m_direction;
    if (m_level >= 11) {
        m_level = 11;
        m_direction = -1;
    } else if (m_level <= 0) {
        m_level = 0;
        m_direction = 1;
        // The modulus must match the number of cases in tint(): phases 0 to 7 are named there and
        // 8 falls to its default.
        m_phase = (m_phase + 1) % 9;
    }
    // The direction is already turned when this is called: level 11 is reported as falling and
    // level 0 as rising.
    pulseReached(m_level, m_direction > 0);
    update();
}

void PasswordFrame::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QColor base = tint(m_phase, m_level);
    const int h = height();
    // White at the top running down to the tint at the bottom, in bands 2 twips apart.
    for (int y = 0; y < h; ++y) {
        // The white share falls from 255 in the first row to 0 in the last; with 101 rows, row 50
        // gets 128. A height of 1 would divide by zero, hence the test.
        const int e = h > 1 ? qRound(255.0 - 255.0 * y / (h - 1)) : 255;
        // Tint and white can add up to 365, and QColor takes no component above 255.
        p.setPen(QColor(std::min(255, base.red() + e), std::min(255, base.green() + e),
                        std::min(255, base.blue() + e)));
        p.drawLine(0, y, width(), y);
    }
    p.setPen(Qt::black);
    p.setFont(font());
    // Printed line by line as the system prints: 宋体 14.25 pt takes 300 twips
    // a line, whatever the spacing of the font at hand, so that each prompt
    // stands just above its box.
    const int pitch = winui::twipsToPixels(kPromptLineTwips);
    // split() keeps empty parts, so consecutive line feeds leave blank lines and push the
    // following text down.
    const QStringList lines = m_prompt.split(LF);
    for (int i = 0; i < lines.size(); ++i)
        p.drawText(QRect(2, 2 + i * pitch, width() - 4, pitch), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
                   lines[i]);
}

void PasswordFrame::mousePressEvent(QMouseEvent* e)
{
    // Global coordinates are needed because the window moves under the pointer, which would shift
    // local ones with each step.
    m_dragOrigin = e->globalPosition().toPoint();
    m_dragging = true;
}

void PasswordFrame::mouseMoveEvent(QMouseEvent* e)
{
    if (!m_dragging || e->buttons() == Qt::NoButton)
        return;
    const QPoint now = e->globalPosition().toPoint();
    move(pos() + now - m_dragOrigin);
    // Each move adds only the distance since the last event. Keeping the first origin would add
    // the earlier distance again.
    m_dragOrigin = now;
}

void PasswordFrame::mouseReleaseEvent(QMouseEvent*)
{
    m_dragging = false;
    m_dragOrigin = {};
}

// ---- Form_openPWD ----------------------------------------------------------

Form_openPWD::Form_openPWD(const QString& caption, const PasswordDialogEnv& env, QWidget* owner)
    : PasswordFrame(4005, 1845, PasswordPrompt, env, owner)
{
    setObjectName(QStringLiteral("Form_openPWD"));
    // The frameless window shows no title bar, but the title carries data: modeWord() and
    // showEvent() read it back. It must be set before modeWord() is called below.
    setWindowTitle(caption);
    m_text2 = passwordBox(this, QStringLiteral("Text2"), 10, twipRect(360, 600, 3285, 315));
    m_text2->setCursor(Qt::IBeamCursor);

    // With the third button shown, the buttons start at 240, 1500 and 2760, each 1000 wide with
    // gaps of 260. Without it the two others stand nearer the middle.
    const bool admin = m_env.administratorRoute && modeWord() == kDocumentMode;
    QPushButton* ok = makeButton(1, QStringLiteral("确定"), admin ? 240 : 960, 1320);
    QPushButton* cancel = makeButton(0, QStringLiteral("取消"), admin ? 1500 : 2040, 1320);
    m_admin = makeButton(2, QStringLiteral("管理员"), 2760, 1320);
    m_admin->setToolTip(QStringLiteral("以管理员口令通过验证"));
    // The button is created even when it stays hidden, because showEvent() and Command1_Click use
    // the pointer without testing it.
    m_admin->setVisible(admin);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] { Command1_Click(1); });
    connect(cancel, &QPushButton::clicked, this, [this] { Command1_Click(0); });
    connect(m_admin, &QPushButton::clicked, this, [this] { Command1_Click(2); });
}

bool Form_openPWD::userMode() const
{
    const QString mode = modeWord();
    // A caption with any other mode word is treated as a document password request.
    return mode == kUserMode || mode == kPermissionMode;
}

void Form_openPWD::showEvent(QShowEvent* e)
{
    // Form_Activate
    setPrompt(QStringLiteral(" ★☆ 请输入") + modeWord() + QStringLiteral("： ☆★"));
    if (userMode()) {
        // Skips the four characters of the mode word; the rest of the caption is the stored
        // scrambled text.
        m_expected = pw::unscrambleUserPassword(windowTitle().mid(4));
        m_admin->hide();
    } else {
        m_expected = m_env.slot ? pw::unscrambleDocumentPassword(m_env.slot->passwordField) : QString();
    }
    PasswordFrame::showEvent(e);
    m_text2->setFocus();
}

void Form_openPWD::pulseReached(int level, bool rising)
{
    // Level 3 is passed twice in a cycle, so the direction limits the sound to once: first after
    // 600 ms, then every 4.4 seconds.
    if (rising && level == 3)
        playPasswordSound(1, m_env.soundOn);
}

void Form_openPWD::finish(Outcome outcome)
{
    // Stored before the window closes, so that a further click or close event finds the request
    // decided and leaves it alone.
    m_outcome = outcome;
    unload();
    // An administrator outcome also gives Rejected here, so callers must read outcome() rather
    // than the result of exec().
    QDialog::done(outcome == Outcome::Accepted ? Accepted : Rejected);
}

void Form_openPWD::Command1_Click(int index)
{
    if (m_outcome != Outcome::Open)
        return;
    const bool documentMode = !userMode();
    switch (index) {
    case 1:
        if (m_text2->text() == m_expected) {
            playPasswordSound(4, m_env.soundOn);
            finish(Outcome::Accepted);
        } else {
            // The outcome stays Open, so the window remains for another try.
            setPrompt(QStringLiteral("错误！请重输口令："));
            m_text2->clear();
            playPasswordSound(2, m_env.soundOn);
        }
        return;
    case 0:
        playPasswordSound(3, m_env.soundOn);
        // Only a document request marks the slot; user and permission requests leave it untouched.
        // The mark replaces the whole field.
        if (documentMode && m_env.slot)
            m_env.slot->passwordField = pw::cancelledOpeningMark();
        finish(Outcome::Cancelled);
        return;
    case 2:
        if (!documentMode || !m_admin->isVisible())
            return;
        // Unlike the cancel mark, this one goes in front and keeps the stored password text behind
        // it.
        if (m_env.slot)
            m_env.slot->passwordField.prepend(pw::adminVerifyMark());
        finish(Outcome::Administrator);
        return;
    default:
        return;
    }
}

void Form_openPWD::reject()
{
    // The default reject() would close the window without recording an outcome or marking the
    // slot.
    Command1_Click(0);
}

void Form_openPWD::closeEvent(QCloseEvent* e)
{
    if (m_outcome == Outcome::Open)
        Command1_Click(0);
    e->accept();
}

// ---- Form_editPWD ----------------------------------------------------------

Form_editPWD::Form_editPWD(const PasswordDialogEnv& env, QWidget* owner)
    : PasswordFrame(4485, 2730, PasswordChange, env, owner)
{
    setObjectName(QStringLiteral("Form_editPWD"));
    setWindowTitle(QStringLiteral("修改文档密码"));
    m_text0 = passwordBox(this, QStringLiteral("Text0"), 0, twipRect(240, 360, 2880, 315));
    // A new password holds only characters the document's one-byte field can keep.
    auto* printable = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[\\x20-\\x7E]*")), this);
    m_text1 = passwordBox(this, QStringLiteral("Text1"), pw::kMaxDocumentPassword, twipRect(240, 1260, 2880, 315));
    m_text2 = passwordBox(this, QStringLiteral("Text2"), pw::kMaxDocumentPassword, twipRect(240, 2160, 2880, 315));
    m_text1->setValidator(printable);
    m_text2->setValidator(printable);
    for (QLineEdit* box : {m_text0, m_text1, m_text2})
        box->setCursor(Qt::IBeamCursor);

    QPushButton* ok = makeButton(1, QStringLiteral("确定"), 3300, 600);
    QPushButton* cancel = makeButton(0, QStringLiteral("取消"), 3300, 1200);
    m_admin = makeButton(2, QStringLiteral("管理员"), 3300, 1800);
    m_admin->setToolTip(QStringLiteral("以管理员身份修改文档口令"));
    m_admin->setVisible(m_env.administratorRoute);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] { Command1_Click(1); });
    connect(cancel, &QPushButton::clicked, this, [this] { Command1_Click(0); });
    connect(m_admin, &QPushButton::clicked, this, [this] { Command1_Click(2); });

    setPrompt(QStringLiteral("请输入文档的旧密码：") + QString(3, LF) + QStringLiteral("请输入新密码：")
              + QString(3, LF) + QStringLiteral("请再次输入新密码："));
    // The old password is read once, at construction; the field itself is read again at the click
    // to look for the administrator mark.
    m_current = m_env.slot ? pw::unscrambleDocumentPassword(m_env.slot->passwordField) : QString();
}

void Form_editPWD::setAdministratorSignedIn(QChar letter)
{
    // The letter is for display only. The old-password check is skipped because of the mark at the
    // start of passwordField, which must be there already.
    m_text0->setText(QString(letter));
    m_text0->setEnabled(false);
    m_admin->setEnabled(false);
}

void Form_editPWD::finish()
{
    m_finished = true;
    unload();
    // The result depends on m_changed, so it has to be set before finish() is called.
    QDialog::done(m_changed ? Accepted : Rejected);
}

void Form_editPWD::Command1_Click(int index)
{
    if (m_finished)
        return;
    DocSlot* slot = m_env.slot;
    const QString title = QStringLiteral("修改密码");
    switch (index) {
    case 0:
        finish();
        return;
    case 1: {
        const QString field = slot ? slot->passwordField : QString();
        // The old password is checked first, then the new pair. A failed check clears only the
        // boxes concerned and keeps the window open.
        if (!field.startsWith(pw::adminChangeMark()) && m_text0->text() != m_current) {
            common::myMsgBox(this, QStringLiteral("输入的旧密码错误！请重输...  "), title, 16, QStringLiteral("知道了"));
            m_text0->clear();
            return;
        }
        if (m_text1->text() != m_text2->text()) {
            common::myMsgBox(this, QStringLiteral("输入的新密码与再次输入的新密码不符！请重输...  "), title, 16,
                             QStringLiteral("知道了"));
            m_text1->clear();
            m_text2->clear();
            return;
        }
        // Two empty new entries have passed the comparison above and mean that the password is to
        // be removed.
        if (!m_text1->text().isEmpty()) {
            const auto newField = pw::scrambleDocumentPassword(m_text1->text(), pw::documentKeyFromClock());
            if (!newField) {   // the validator keeps such characters out; never store what cannot be read back
                m_text1->clear();
                m_text2->clear();
                return;
            }
            if (slot) {
                slot->passwordField = *newField;
                // The change lives only in the slot until the document is saved, so the document
                // must count as modified.
                slot->modified = true;
            }
            common::myMsgBox(this,
                             QStringLiteral("密码修改完毕。") + QString(2, LF)
                                 + QStringLiteral("保存后再次打开本文档，将要求输入新密码。 "),
                             title, 64);
        } else {
            if (slot) {
                slot->passwordField = pw::noPasswordField();
                slot->modified = true;
            }
            common::myMsgBox(this,
                             QStringLiteral("密码已清除。") + QString(2, LF)
                                 + QStringLiteral("保存后再次打开本文档，将不需密码。 "),
                             title, 64);
        }
        m_changed = true;
        finish();
        return;
    }
    case 2:
        if (!m_admin->isVisible() || !m_admin->isEnabled())
            return;
        // The mark is in place before the administrator change is started. The window then ends
        // with m_changed still false, so editDocumentPassword() returns false for this route.
        if (slot)
            slot->passwordField.prepend(pw::adminChangeMark());
        if (m_env.startAdministratorChange)
            m_env.startAdministratorChange();
        finish();
        return;
    default:
        return;
    }
}

void Form_editPWD::reject()
{
    Command1_Click(0);
}

void Form_editPWD::closeEvent(QCloseEvent* e)
{
    if (!m_finished)
        Command1_Click(0);
    e->accept();
}

// ---- callers ----------------------------------------------------------------

DocPasswordAnswer askDocumentPassword(QWidget* owner, const PasswordDialogEnv& env)
{
    Form_openPWD dlg(kDocumentMode, env, owner);
    dlg.exec();
    // The default covers both a cancelled request and one left undecided.
    switch (dlg.outcome()) {
    case Form_openPWD::Outcome::Accepted:
        return DocPasswordAnswer::Accepted;
    case Form_openPWD::Outcome::Administrator:
        return DocPasswordAnswer::Administrator;
    default:
        return DocPasswordAnswer::Cancelled;
    }
}

bool askStartupPassword(const QString& userPasswordText, const PasswordDialogEnv& env)
{
    // The mode word and the stored text travel as one caption, which the window splits again after
    // four characters. With no owner it is centred on the screen.
    return askPasswordByCaption(nullptr, kUserMode + userPasswordText, env);
}

bool askPermissionPassword(QWidget* owner, const QString& userPasswordText, const PasswordDialogEnv& env)
{
    return askPasswordByCaption(owner, kPermissionMode + userPasswordText, env);
}

bool askPasswordByCaption(QWidget* owner, const QString& caption, const PasswordDialogEnv& env)
{
    Form_openPWD dlg(caption, env, owner);
    dlg.exec();
    return dlg.passwordAccepted();
}

bool editDocumentPassword(QWidget* owner, const PasswordDialogEnv& env, QChar administratorLetter)
{
    Form_editPWD dlg(env, owner);
    // A null letter means that no administrator has signed in, and the old password has to be
    // typed.
    if (!administratorLetter.isNull())
        dlg.setAdministratorSignedIn(administratorLetter);
    dlg.exec();
    return dlg.changed();
}

} // namespace documents
