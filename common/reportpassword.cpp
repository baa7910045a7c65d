#include "common/reportpassword.h"

#include "common/passwordkeys.h"
#include "platform/winui/settings.h"

namespace common {

QString reportWorkbookPassword()
{
    const QString stored = winui::settings::getSetting(QString::fromLatin1(passwords::kSettingsApp),
                                                       QString::fromLatin1(passwords::kSettingsSection),
                                                       QString::fromLatin1(kReportPasswordKey));
    return stored.isEmpty() ? QString::fromLatin1(kDefaultReportPassword) : stored;
}

} // namespace common
