#include "shell/logging.h"

#include <QLoggingCategory>
#include <QStandardPaths>
#include <QString>

namespace kestrune {

void setDefaultLoggingRules()
{
    if (!qEnvironmentVariableIsEmpty("QT_LOGGING_RULES") || !qEnvironmentVariableIsEmpty("QT_LOGGING_CONF"))
        return;
    // Where Qt itself looks for the user's rules file.
    if (!QStandardPaths::locate(QStandardPaths::GenericConfigLocation, QStringLiteral("QtProject/qtlogging.ini"))
             .isEmpty())
        return;
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
}

} // namespace kestrune
