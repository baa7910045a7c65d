#pragma once
// A record table's appearance as optionTexts 10 to 14 keep it:
//   fore colour // back colour // font size // font name // bold // italic // underline // strike-through
// colours as signed 32-bit decimal numbers (common/syscolours.h), styles
// "True"/"False". The label of the 外观 page that shows one table.
#include <QLabel>
#include <QString>
#include <cstdint>

namespace planbay {

struct TableAppearance {
    int32_t fore = 0;
    int32_t back = -2147483633;   // the button face (0x8000000F)
    double size = 9;
    QString name = QStringLiteral("宋体");
    bool bold = false, italic = false, underline = false, strikeOut = false;
};

// Applies the parts of text that convert; the others keep their value.
void applyAppearanceText(TableAppearance& a, const QString& text);
QString appearanceText(const TableAppearance& a);

// Label1(k): shows the table's font and colours, and offers them by name to
// the font dialog (FontSize, FontBold, ... ForeColor).
class AppearanceLabel : public QLabel {
    Q_OBJECT
    Q_PROPERTY(double FontSize READ fontSize)
    Q_PROPERTY(bool FontBold READ fontBold)
    Q_PROPERTY(bool FontItalic READ fontItalic)
    Q_PROPERTY(bool FontUnderline READ fontUnderline)
    Q_PROPERTY(bool FontStrikethru READ fontStrikethru)
    Q_PROPERTY(QString FontName READ fontName)
    Q_PROPERTY(int ForeColor READ foreColor)
public:
    explicit AppearanceLabel(const QString& caption, QWidget* parent = nullptr);
    const TableAppearance& appearance() const { return m_a; }
    void setAppearance(const TableAppearance& a);

    double fontSize() const { return m_a.size; }
    bool fontBold() const { return m_a.bold; }
    bool fontItalic() const { return m_a.italic; }
    bool fontUnderline() const { return m_a.underline; }
    bool fontStrikethru() const { return m_a.strikeOut; }
    QString fontName() const { return m_a.name; }
    int foreColor() const { return m_a.fore; }

private:
    TableAppearance m_a;
};

} // namespace planbay
