#include "app/selftest.h"

#include "app/log.h"

#include <QGuiApplication>
#include <QTextCursor>
#include <QTextDocument>

#include <cstdio>
#include <functional>
#include <vector>

namespace qv {

namespace {

struct Check {
    const char* name;
    std::function<QString()> run; // empty text = passed, else the failure
};

QString check_html_round_trip() {
    QTextDocument doc;
    doc.setHtml(QStringLiteral("<p>Plain <b>bold</b> <i>italic</i> &amp; caf\u00e9</p><p>Second</p>"));
    QTextDocument again;
    again.setHtml(doc.toHtml());
    if (again.toPlainText() != doc.toPlainText()) {
        return QStringLiteral("text changed: '%1'").arg(again.toPlainText());
    }
    QTextCursor cursor(&again);
    cursor.setPosition(again.toPlainText().indexOf(QStringLiteral("bold")) + 1);
    if (cursor.charFormat().fontWeight() <= QFont::Normal) {
        return QStringLiteral("bold lost");
    }
    if (again.blockCount() != 2) {
        return QStringLiteral("paragraphs: %1").arg(again.blockCount());
    }
    return QString();
}

} // namespace

int run_selftest(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const std::vector<Check> checks = {
        {"html_round_trip", check_html_round_trip},
    };
    int failed = 0;
    for (const Check& check : checks) {
        QString failure;
        try {
            failure = check.run();
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        }
        if (failure.isEmpty()) {
            std::printf("SELFTEST %s: ok\n", check.name);
        } else {
            ++failed;
            std::printf("SELFTEST %s: FAILED: %s\n", check.name, failure.toUtf8().constData());
        }
    }
    std::printf("%d passed, %d failed\n", int(checks.size()) - failed, failed);
    return failed == 0 ? 0 : 1;
}

} // namespace qv
