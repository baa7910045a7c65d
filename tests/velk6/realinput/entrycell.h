#pragma once
// The entry cell of velk6's entry bar that is bound to a record field.
#include "velk6/shell/mdiform1.h"
#include "velk6/shell/velk6app.h"

#include <QLineEdit>

namespace realinput {

inline QLineEdit* entryCellOf(velk6::Velk6App& app, const QString& field)
{
    const QStringList& fields = app.listing.itemFields;
    for (int i = 1; i < fields.size(); ++i)
        if (fields[i] == field)
            return app.mainWindow().findChild<QLineEdit*>(QStringLiteral("Text1(%1)").arg(i));
    return nullptr;
}

} // namespace realinput
