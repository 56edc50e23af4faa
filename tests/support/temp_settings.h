#pragma once

#include <QString>
#include <QTemporaryDir>

namespace qvtest {

// Points QSettings' user scope at a fresh temporary folder for the life of
// the object, so a test starts from empty stores and touches nothing else.
class TempSettings {
public:
    TempSettings();
    ~TempSettings();
    QString config_dir() const { return dir_.path(); }
    // Path of the app store's file (MyCompany/Quorvelith).
    QString app_store_file() const;

private:
    QTemporaryDir dir_;
};

} // namespace qvtest
