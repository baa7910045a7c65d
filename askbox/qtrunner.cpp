// The dialogs of askbox on Qt: the file, colour, print, page-setup and folder
// dialogs of Qt, and askbox's own font dialog (with a colour, which Qt's has
// not) and find and replace dialogs.
#include "askbox/velkdialogimpl.h"

#include "platform/text/gbk.h"
#include "platform/winui/widgets/savedialog.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace askbox {
namespace {

// An owner of 0 means no owner, and so does a handle that belongs to no widget of this process,
// since QWidget::find then returns null. The cast through uint32_t keeps a handle with its top bit
// set from being sign-extended when it is widened: -2 becomes 0xFFFFFFFE.
QWidget* ownerWidget(int32_t owner) { return owner ? QWidget::find(WId(uint32_t(owner))) : nullptr; }

// Red sits in the lowest byte, then green, then blue; the top byte is ignored. 0xFF8000 is
// therefore red 0, green 128, blue 255.
QColor fromValue(uint32_t v) { return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF)); }
// The inverse of fromValue for the lower three bytes. The top byte of the result is 0, and the
// alpha of the colour is dropped.
uint32_t toValue(const QColor& c) { return uint32_t(c.red()) | uint32_t(c.green()) << 8 | uint32_t(c.blue()) << 16; }

// The widgets themselves hold the choice while the dialog runs: the constructor fills them from
// the request, refresh() redraws the sample from them, and answer() reads them after exec() has
// returned. The colour is the exception, as no widget holds it.
class FontDialog : public QDialog {
public:
    FontDialog(const FontRequest& r, QWidget* owner) : QDialog(owner), m_colour(fromValue(r.colour))
    {
        setWindowTitle(QStringLiteral("字体"));
        // The form and its widgets are made without a parent. They come to belong to the dialog
        // when the form joins its layout further down, and are deleted with it.
        auto* form = new QFormLayout;
        face = new QFontComboBox;
        face->setCurrentFont(QFont(text::fromGbk(r.faceName)));
        size = new QSpinBox;
        // The range has to come before the value, because a spin box clamps a value to the range
        // it has at that moment.
        size->setRange(r.sizeMin, r.sizeMax);
        // Undoes the factor 1.3 that ShowFont applied to the size: 12 points arrive as height 16,
        // and 16 / 1.3 = 12.3 gives 12 again. A height of 130 would give 100 and is held to 72
        // with the default range. A height of 0, meaning no size was given, starts at 12.
        size->setValue(r.height > 0 ? qBound(r.sizeMin, int(std::lround(r.height / 1.3)), r.sizeMax) : 12);
        bold = new QCheckBox(QStringLiteral("粗体"));
        bold->setChecked(r.weight >= 700);
        italic = new QCheckBox(QStringLiteral("斜体"));
        italic->setChecked(r.italic);
        underline = new QCheckBox(QStringLiteral("下划线"));
        underline->setChecked(r.underline);
        strike = new QCheckBox(QStringLiteral("删除线"));
        strike->setChecked(r.strikeOut);
        colourButton = new QPushButton(QStringLiteral("颜色..."));
        sample = new QLabel(QStringLiteral("汇总表外观效果 AaBb"));
        sample->setMinimumHeight(48);
        form->addRow(QStringLiteral("字体(&F):"), face);
        form->addRow(QStringLiteral("大小(&S):"), size);
        auto* styles = new QHBoxLayout;
        for (QCheckBox* c : {bold, italic, underline, strike})
            styles->addWidget(c);
        form->addRow(QStringLiteral("字形:"), styles);
        form->addRow(QStringLiteral("颜色(&C):"), colourButton);
        form->addRow(QStringLiteral("示例:"), sample);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
        buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
        auto* layout = new QVBoxLayout(this);
        layout->addLayout(form);
        layout->addWidget(buttons);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        // A cancelled colour dialog returns an invalid colour, and the previous one then stays.
        connect(colourButton, &QPushButton::clicked, this, [this] {
            const QColor c = QColorDialog::getColor(m_colour, this, QStringLiteral("颜色"));
            if (c.isValid())
                m_colour = c;
            refresh();
        });
        // The signals are connected after the widgets have been made and filled, because refresh()
        // reads nearly all of them and would otherwise run on pointers not yet set. The call at
        // the end draws the first sample.
        for (QCheckBox* c : {bold, italic, underline, strike})
            connect(c, &QCheckBox::toggled, this, [this] { refresh(); });
        connect(face, &QFontComboBox::currentFontChanged, this, [this] { refresh(); });
        connect(size, &QSpinBox::valueChanged, this, [this] { refresh(); });
        refresh();
    }
    FontAnswer answer() const
    {
        FontAnswer a;
        // The cut to 31 counts GBK bytes, in which a Chinese character takes two, and so it
        // follows the conversion.
        a.faceName = text::toGbk(face->currentFont().family()).left(31);
        a.colour = toValue(m_colour);
        // Tenths of a point, so 12 becomes 120; ShowFont divides by ten again.
        a.pointSizeTenths = size->value() * 10;
        a.charSet = 134;   // GB2312
        a.weight = bold->isChecked() ? 700 : 400;
        // The three flags become the integers 1 or 0, and ShowFont takes exactly 1 as set.
        a.italic = italic->isChecked();
        a.underline = underline->isChecked();
        a.strikeOut = strike->isChecked();
        return a;
    }
    void refresh()
    {
        QFont f = face->currentFont();
        f.setPointSize(size->value());
        f.setBold(bold->isChecked());
        f.setItalic(italic->isChecked());
        f.setUnderline(underline->isChecked());
        f.setStrikeOut(strike->isChecked());
        sample->setFont(f);
        // The palette is copied, changed and set again, since the label hands out its own as
        // read-only.
        QPalette p = sample->palette();
        p.setColor(QPalette::WindowText, m_colour);
        sample->setPalette(p);
    }

    QFontComboBox* face;
    QSpinBox* size;
    QCheckBox *bold, *italic, *underline, *strike;
    QPushButton* colourButton;
    QLabel* sample;

private:
    QColor m_colour;
};

// Keeps no state between calls, apart from the custom colours that Qt holds for the whole program.
// The dialogs are modal and end with their call, except the one of findReplace, which stays open
// after it.
class QtRunner : public DialogRunner {
public:
    std::optional<std::pair<QString, QString>> file(const FileRequest& r) override
    {
        QStringList filters;
        if (r.hasFilter) {
            // The stored filter ends with a NUL, so the split leaves an empty last part: "Text",
            // NUL, "*.txt", NUL gives three parts. The loop takes them in pairs and stops before a
            // part without a partner.
            const QList<QByteArray> parts = r.filter.split('\0');
            for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
                if (!parts[i].isEmpty())
                    filters << text::fromGbk(parts[i]) + QStringLiteral(" (")
                                   + text::fromGbk(parts[i + 1]).replace(u';', u' ') + u')';
        }
        // Only a null title gets the default for opening or saving; an empty text that was set is
        // passed on as it is.
        QFileDialog d(ownerWidget(r.owner), r.title.isNull() ? (r.save ? QStringLiteral("另存为") : QStringLiteral("打开")) : r.title,
                      r.initDir);
        d.setAcceptMode(r.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        // OFN_FILEMUSTEXIST counts for opening alone, because a save must be able to name a new
        // file.
        d.setFileMode(r.save ? QFileDialog::AnyFile : (r.flags & OFN_FILEMUSTEXIST ? QFileDialog::ExistingFile : QFileDialog::AnyFile));
        d.setOption(QFileDialog::HideNameFilterDetails);
        d.setNameFilters(filters);
        // Qt asks before overwriting by default, so the option is the flag turned round: without
        // OFN_OVERWRITEPROMPT the question is left out.
        d.setOption(QFileDialog::DontConfirmOverwrite, !(r.flags & OFN_OVERWRITEPROMPT));
        if (r.save)
            winui::suffixFromFilter(d);
        if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty())
            return std::nullopt;
        const QString path = d.selectedFiles().first();
        return std::make_pair(path, QFileInfo(path).fileName());
    }
    std::optional<PrintAnswer> print(const PrintRequest& r) override
    {
        QPrinter printer;
        // Copies is 0 in a new object, while a printer needs at least one copy.
        printer.setCopyCount(qMax<int>(1, r.copies));
        QPrintDialog d(&printer, ownerWidget(r.owner));
        // The maximum is raised to the minimum where it is lower, so 5 and 0 become the range 5 to
        // 5.
        d.setMinMax(r.minPage, qMax(r.minPage, r.maxPage));
        if (r.fromPage > 0 || r.toPage > 0)
            d.setFromTo(r.fromPage, r.toPage);
        if (d.exec() != QDialog::Accepted)
            return std::nullopt;
        // Nothing is printed here; the printer merely carries the settings. The copies are read
        // from it, the page numbers from the dialog.
        PrintAnswer a;
        a.copies = int16_t(printer.copyCount());
        a.fromPage = int16_t(d.fromPage());
        a.toPage = int16_t(d.toPage());
        a.minPage = int16_t(d.minPage());
        a.maxPage = int16_t(d.maxPage());
        return a;
    }
    std::optional<uint32_t> colour(int32_t owner, QList<uint32_t>& cust) override
    {
        // Qt keeps the custom colours for the whole program, not per dialog, so they are loaded
        // before this dialog is made. The second bound guards against a list shorter than 16.
        for (int i = 0; i < 16 && i < cust.size(); ++i)
            QColorDialog::setCustomColor(i, fromValue(cust[i]));
        QColorDialog d(ownerWidget(owner));
        d.setWindowTitle(QStringLiteral("颜色"));
        if (d.exec() != QDialog::Accepted)
            return std::nullopt;
        // Reached after a confirmation alone, so a cancelled dialog leaves the caller's list as it
        // was.
        for (int i = 0; i < 16 && i < cust.size(); ++i)
            cust[i] = toValue(QColorDialog::customColor(i));
        return toValue(d.selectedColor());
    }
    std::optional<FontAnswer> font(const FontRequest& r) override
    {
        FontDialog d(r, ownerWidget(r.owner));
        if (d.exec() != QDialog::Accepted)
            return std::nullopt;
        return d.answer();
    }
    bool findReplace(int32_t owner, bool replace, const QString& find, const QString& replaceWith) override
    {
        // Made on the heap because show() returns at once and the dialog must outlive this call.
        // Closing it deletes it, which is why the button below is connected to close().
        auto* d = new QDialog(ownerWidget(owner));
        d->setAttribute(Qt::WA_DeleteOnClose);
        d->setWindowTitle(replace ? QStringLiteral("替换") : QStringLiteral("查找"));
        auto* form = new QFormLayout(d);
        form->addRow(QStringLiteral("查找内容(&N):"), new QLineEdit(find));
        if (replace)
            form->addRow(QStringLiteral("替换为(&P):"), new QLineEdit(replaceWith));
        auto* close = new QPushButton(QStringLiteral("取消"));
        QObject::connect(close, &QPushButton::clicked, d, &QDialog::close);
        form->addRow(close);
        d->show();
        return true;
    }
    std::optional<PageSetupAnswer> pageSetup(int32_t owner) override
    {
        QPrinter printer;
        QPageSetupDialog d(&printer, ownerWidget(owner));
        if (d.exec() != QDialog::Accepted)
            return std::nullopt;
        // Hundredths of a millimetre, as the dialog gives them in metric settings.
        const QPageLayout l = printer.pageLayout();
        // The sizes are in millimetres and the answer in hundredths of them: A4 upright, 210 by
        // 297, gives 21000 by 29700. Fractions of a hundredth are cut off, not rounded.
        const QSizeF paper = l.fullRect(QPageLayout::Millimeter).size();
        const QMarginsF m = l.margins(QPageLayout::Millimeter);
        return PageSetupAnswer{int32_t(paper.width() * 100), int32_t(paper.height() * 100), int32_t(m.left() * 100),
                               int32_t(m.top() * 100), int32_t(m.right() * 100), int32_t(m.bottom() * 100)};
    }
    std::optional<QString> folder(int32_t owner, const QString& prompt) override
    {
        const QString path = QFileDialog::getExistingDirectory(ownerWidget(owner), prompt);
        // Null stands for a cancelled dialog. The test is for null and not for empty, as an empty
        // path is a valid answer of this method.
        if (path.isNull())
            return std::nullopt;
        return path;
    }
};

} // namespace

std::shared_ptr<DialogRunner> qtDialogRunner() { return std::make_shared<QtRunner>(); }

} // namespace askbox
