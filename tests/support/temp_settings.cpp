/*
 * Redirects both per-user QSettings formats to a temporary folder. setPath() does not affect
 * QSettings objects that already exist, so construct this first.
 */
#include "support/temp_settings.h"

#include <QSettings>

namespace qvtest {

TempSettings::TempSettings() {
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir_.path());
}

TempSettings::~TempSettings() = default;

QString TempSettings::app_store_file() const {
    return dir_.path() + QStringLiteral("/MyCompany/Quorvelith.conf");
}

} // namespace qvtest
