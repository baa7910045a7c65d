#include "gaugetab/tankpackbox.h"

#include "common/msgbox.h"
#include "gaugetab/tankpack.h"

namespace gaugetab {

QString packTankTable(QWidget* owner, const QString& editorText)
{
    const PackResult r = packTankText(editorText);
    if (r.ok())
        return r.packed;
    if (r.message.plainBox)
        common::plainMsgBox(owner, r.message.text, r.message.title, r.message.style);
    else
        common::myMsgBox(owner, r.message.text, r.message.title, r.message.style);
    return {};
}

} // namespace gaugetab
