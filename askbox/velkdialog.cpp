/*
 * Keeps the dialog object's properties in one hash and carries them to and from the dialogs. A
 * method that shows a dialog gathers its input from properties or arguments, hands it to m_runner
 * and, where the dialog gives an answer, stores it with put() after a confirmation. Callers come
 * in through get() and set(), which check the name against kProperties and, when setting, convert
 * the value to the property's kind. The inner helpers number(), text() and put() make no such
 * check, so their names must be spelled as in the table. The constructor gives each property a
 * value of its kind, so a read finds one before anything has been set.
 */
#include "askbox/velkdialogimpl.h"

#include "platform/text/gbk.h"

#include <QObject>
#include <cmath>
#include <limits>

namespace askbox {
namespace {

// Decides both the start value of a property and the conversion that set() applies.
enum class Kind { Text, Number, Boolean };
struct Property {
    const char* name;
    Kind kind;
};
// In slot order.
constexpr Property kProperties[] = {
    {"Filter", Kind::Text},       {"Flags", Kind::Number},      {"DialogTitle", Kind::Text},
    {"InitDir", Kind::Text},      {"FileTitle", Kind::Text},    {"FileName", Kind::Text},
    {"Hwnd", Kind::Number},       {"Instance", Kind::Number},   {"Copies", Kind::Number},
    {"FromPage", Kind::Number},   {"ToPage", Kind::Number},     {"MaxPage", Kind::Number},
    {"MinPage", Kind::Number},    {"CustColor", Kind::Text},    {"Color", Kind::Number},
    {"FontName", Kind::Text},     {"FontColor", Kind::Number},  {"FontSize", Kind::Number},
    {"CharSet", Kind::Number},    {"FontWeight", Kind::Number}, {"Italic", Kind::Boolean},
    {"StrikeOut", Kind::Boolean}, {"Underline", Kind::Boolean}, {"FontBlob", Kind::Boolean},
    {"PaperWidth", Kind::Number}, {"PaperHeight", Kind::Number}, {"MarginLeft", Kind::Number},
    {"MarginTop", Kind::Number},  {"MarginRight", Kind::Number}, {"MarginBottom", Kind::Number},
    {"SPath", Kind::Text},
};

// Returns a pointer into the constant table, valid for the life of the program, or null for an
// unknown name. Through it callers get the table's spelling rather than the one they passed in.
const Property* find(const QString& name)
{
    for (const Property& p : kProperties)
        if (name.compare(QLatin1String(p.name), Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

// Refuses a number that does not fit instead of wrapping it: 32767 passes, 32768 throws.
int16_t narrow16(int32_t v)
{
    if (v < std::numeric_limits<int16_t>::min() || v > std::numeric_limits<int16_t>::max())
        throw OverflowError{};
    return int16_t(v);
}

// A 256-byte buffer of 255 blanks and a NUL, with what the dialog wrote at
// its start; nullopt when that does not fit.
std::optional<QString> dialogBuffer(const QString& written)
{
    // A path of 10 GBK bytes and its NUL cover the first 11 places; 244 blanks and the closing NUL
    // stay behind it. The longest text that fits has 255 bytes, since its own NUL takes the last
    // place.
    QByteArray buffer(255, ' ');
    buffer.append('\0');
    const QByteArray bytes = text::toGbk(written) + '\0';
    if (bytes.size() > buffer.size())
        return std::nullopt;
    buffer.replace(0, bytes.size(), bytes);
    return text::fromGbk(buffer);
}

} // namespace

// nearbyint follows the current rounding mode, which by default sends halves to the even number:
// 2.5 gives 2 and 3.5 gives 4.
int roundHalfEven(double v) { return int(std::nearbyint(v)); }

VelkDialog::VelkDialog() : m_runner(qtDialogRunner())
{
    for (const Property& p : kProperties)
        m_values.insert(QString::fromLatin1(p.name).toLower(), p.kind == Kind::Text      ? QVariant(QString())
                                                               : p.kind == Kind::Number ? QVariant(int32_t(0))
                                                                                        : QVariant(false));
}

QVariant VelkDialog::get(const QString& name) const
{
    return find(name) ? m_values.value(name.toLower()) : QVariant();
}

bool VelkDialog::set(const QString& name, const QVariant& value)
{
    const Property* p = find(name);
    if (!p)
        return false;
    QVariant stored;
    switch (p->kind) {
    case Kind::Text: {
        QString t = value.toString();
        // Keeps a null value as a null text, because showFile tells from that whether a filter was
        // set.
        if (value.isNull() || (value.typeId() == QMetaType::QString && value.toString().isNull()))
            t = QString();
        // Turns "Text|*.txt" into "Text", NUL, "*.txt", NUL, the form in which the file dialog
        // splits it; get() returns this stored form as well. The test uses the table's name, so
        // "filter" in other letter cases is caught too.
        if (QLatin1String(p->name) == QLatin1String("Filter") && !t.isNull())
            t = t.replace(u'|', QChar(0)) + QChar(0);
        stored = t;
        break;
    }
    // Going through 64 bits lets an unsigned handle or colour in: 0xFFFFFFFF is stored as -1. A
    // text that is no number gives 0.
    case Kind::Number: stored = int32_t(value.toLongLong()); break;
    case Kind::Boolean: stored = value.toBool(); break;
    }
    m_values.insert(QString::fromLatin1(p->name).toLower(), stored);
    return true;
}

QStringList VelkDialog::propertyNames() const
{
    QStringList names;
    for (const Property& p : kProperties)
        names << QString::fromLatin1(p.name);
    return names;
}

int32_t VelkDialog::number(const char* name) const { return m_values.value(QString::fromLatin1(name).toLower()).toInt(); }
QString VelkDialog::text(const char* name) const { return m_values.value(QString::fromLatin1(name).toLower()).toString(); }
// Stores the value as it comes, so the caller has to pass the type that fits the property's kind.
void VelkDialog::put(const char* name, const QVariant& value) { m_values.insert(QString::fromLatin1(name).toLower(), value); }

// Shared by ShowOpen and ShowSave, which differ in the one flag.
bool VelkDialog::showFile(bool save)
{
    FileRequest r;
    r.save = save;
    r.owner = number("Hwnd");
    const QString filter = text("Filter");
    r.hasFilter = !filter.isNull();
    r.filter = text::toGbk(filter);
    r.title = text("DialogTitle");
    r.initDir = text("InitDir");
    r.flags = number("Flags");
    const auto chosen = m_runner->file(r);
    if (!chosen)
        return false;
    // Both texts are converted before either is stored, so that one that does not fit leaves
    // FileName and FileTitle unchanged.
    const auto name = dialogBuffer(chosen->first);
    const auto title = dialogBuffer(chosen->second);
    if (!name || !title)
        return false;   // the dialog fails on a path longer than its buffer
    put("FileName", *name);
    put("FileTitle", *title);
    return true;
}

bool VelkDialog::ShowPrint()
{
    PrintRequest r;
    // The five numbers are narrowed before the dialog opens. An overflow thus leaves the method
    // with no dialog shown and no property written.
    r.copies = narrow16(number("Copies"));
    r.fromPage = narrow16(number("FromPage"));
    r.maxPage = narrow16(number("MaxPage"));
    r.minPage = narrow16(number("MinPage"));
    r.toPage = narrow16(number("ToPage"));
    r.owner = number("Hwnd");
    r.flags = number("Flags");
    const auto a = m_runner->print(r);
    if (!a)
        return false;
    put("Copies", int32_t(a->copies));
    put("FromPage", int32_t(a->fromPage));
    put("ToPage", int32_t(a->toPage));
    put("MinPage", int32_t(a->minPage));
    put("MaxPage", int32_t(a->maxPage));
    return true;
}

bool VelkDialog::ShowColor(const QString& strCustColor)
{
    // 16 colours of four bytes from the text's GBK bytes; what the text does
    // not give is white, as the dialog's empty boxes are.
    QByteArray bytes = text::toGbk(strCustColor).left(64);
    QList<uint32_t> colours;
    for (int i = 0; i < 16; ++i) {
        // Only whole groups of four bytes count: a text of 10 bytes gives two colours, its last
        // two bytes are dropped, and the other 14 are white.
        if (bytes.size() >= (i + 1) * 4) {
            // Read as unsigned, since a byte from 0x80 up could otherwise be negative and fill the
            // higher bits of the colour.
            const auto* b = reinterpret_cast<const uchar*>(bytes.constData() + i * 4);
            // The first byte is the lowest, so 00 80 FF 00 becomes 0x00FF8000.
            colours << (uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
        } else {
            colours << 0xFFFFFFu;
        }
    }
    const auto chosen = m_runner->colour(number("Hwnd"), colours);
    if (!chosen)
        return false;
    QByteArray out;
    for (uint32_t c : colours)
        for (int k = 0; k < 4; ++k)
            out.append(char((c >> (8 * k)) & 0xFF));
    put("Color", int32_t(*chosen));
    // Latin-1 maps each byte to the one character of the same code, so the 64 bytes become 64
    // characters.
    put("CustColor", QString::fromLatin1(out));
    return true;
}

bool VelkDialog::ShowFont(QObject* obj)
{
    FontRequest r;
    r.owner = number("Hwnd");
    // A null object and an unknown property both give an invalid QVariant, which reads below as
    // false, 0 or an empty text.
    const auto read = [obj](const char* name) { return obj ? obj->property(name) : QVariant(); };
    const QVariant size = read("FontSize");
    // Size 12 gives 15.6 and so 16. Without a size the height stays 0, from which Qt's runner
    // starts at its own default.
    if (size.isValid())
        r.height = r.width = roundHalfEven(size.toDouble() * 1.3);
    r.weight = read("FontBold").toBool() ? 700 : 0;
    r.underline = read("FontUnderline").toBool();
    r.strikeOut = read("FontStrikethru").toBool();
    r.italic = read("FontItalic").toBool();
    r.faceName = text::toGbk(read("FontName").toString()).left(31);
    r.colour = uint32_t(read("ForeColor").toLongLong());
    const auto a = m_runner->font(r);
    if (!a)
        return false;
    // The name ends at its first NUL if it has one, and is taken whole otherwise.
    put("FontName", text::fromGbk(a->faceName.left(a->faceName.indexOf('\0') < 0 ? a->faceName.size() : a->faceName.indexOf('\0'))));
    put("FontColor", int32_t(a->colour));
    // Halves go to the even number here too: 125 tenths give 12 and 135 give 14.
    put("FontSize", int32_t(roundHalfEven(a->pointSizeTenths / 10.0)));
    put("CharSet", int32_t(a->charSet));
    put("Italic", a->italic == 1);
    put("StrikeOut", a->strikeOut == 1);
    put("Underline", a->underline == 1);
    put("FontBlob", a->weight >= 700);
    return true;
}

// The result tells that the dialog was opened, not that the user searched; no property is written.
bool VelkDialog::ShowFind() { return m_runner->findReplace(number("Hwnd"), false, QStringLiteral("ASD"), QString()); }

bool VelkDialog::ShowReplace(const QString& strFind, const QString& strReplace)
{
    return m_runner->findReplace(number("Hwnd"), true, strFind, strReplace);
}

bool VelkDialog::ShowPageSetup()
{
    const auto a = m_runner->pageSetup(number("Hwnd"));
    if (!a)
        return false;
    put("PaperWidth", a->paperWidth);
    put("PaperHeight", a->paperHeight);
    put("MarginLeft", a->marginLeft);
    put("MarginTop", a->marginTop);
    put("MarginRight", a->marginRight);
    put("MarginBottom", a->marginBottom);
    return true;
}

// The owner is the argument and not the property Hwnd. Neither argument is changed, although both
// come by reference.
bool VelkDialog::BrowseForFolder(int32_t& hwndOwner, QString& sPrompt)
{
    const auto path = m_runner->folder(hwndOwner, sPrompt);
    if (!path)
        return false;
    put("SPath", *path);
    return true;
}

} // namespace askbox
