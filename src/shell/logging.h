#pragma once

namespace kestrune {

// The program's own logging rules, set before the application starts: the web engine's start-up
// report (category qt.webenginecontext, info level: GL type, surface, Chromium's init
// parameters) stays off the terminal. Warnings and everything else are left as Qt has them.
// Rules of the user's own (QT_LOGGING_RULES, QT_LOGGING_CONF, or a QtProject/qtlogging.ini in
// the configuration folders) take over: then no rule is set here at all.
void setDefaultLoggingRules();

} // namespace kestrune
