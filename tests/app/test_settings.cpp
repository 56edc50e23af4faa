#include "app/settings.h"

#include <QtTest>

class TestSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void env_flag();
};

void TestSettings::env_flag() { QVERIFY(qv::_env_flag(QStringLiteral("yes"))); }

QTEST_MAIN(TestSettings)
#include "test_settings.moc"
