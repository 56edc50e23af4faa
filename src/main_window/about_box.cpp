/*
 * Collects facts about the running program, turns them into an HTML table and shows that table in
 * a message box. show_about_box() runs the three steps in a row and reads the facts anew on each
 * call, so an open box is a snapshot. about_text() depends on nothing but the struct passed to it,
 * so it can be used without a window.
 */
#include "main_window/about_box.h"

#include "app/app_info.h"
#include "app/settings.h"

#include <QMessageBox>

namespace qv {

namespace {

// No licence has been granted for the program: the law's default applies.
const QString PROGRAM_LICENCE = QStringLiteral("Proprietary software; all rights reserved.");

} // namespace

AboutFacts current_about_facts() {
    AboutFacts f;
    f.program = QStringLiteral("Quorvelith");
    f.version = CURRENT_VERSION.trimmed();
    f.qt_version = QString::fromLatin1(qVersion());
    f.licence = PROGRAM_LICENCE;
    f.settings_file = app_settings()->fileName();
    f.user_settings_file = user_settings()->fileName();
    return f;
}

QString about_text(const AboutFacts& f) {
    // Only the value is escaped, so labels must stay plain literals. Both placeholders are filled
    // by one arg() call, so a "%1" inside a path is not taken for a placeholder.
    auto row = [](const QString& label, const QString& value) {
        // Paths read best unbroken; the box grows to fit them.
        return QStringLiteral("<tr><td style=\"white-space:nowrap\"><b>%1</b>&nbsp;&nbsp;</td>"
                              "<td style=\"white-space:nowrap\">%2</td></tr>")
            .arg(label, value.toHtmlEscaped());
    };
    return QStringLiteral("<h3>%1</h3><table>").arg(f.program.toHtmlEscaped()) +
           row(QStringLiteral("Version"), f.version) + row(QStringLiteral("Qt"), f.qt_version) +
           row(QStringLiteral("Licence"), f.licence) +
           row(QStringLiteral("Settings file"), f.settings_file) +
           row(QStringLiteral("User settings file"), f.user_settings_file) +
           QStringLiteral("</table>");
}

QMessageBox* show_about_box(QWidget* parent) {
    auto* box = new QMessageBox(parent);
    box->setObjectName(QStringLiteral("about_box"));
    // The returned pointer dangles once the user closes the box, so a caller that keeps it needs a
    // QPointer.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(QStringLiteral("About Quorvelith"));
    box->setIcon(QMessageBox::Information);
    box->setTextFormat(Qt::RichText);
    box->setText(about_text(current_about_facts()));
    // The paths are long and worth copying.
    box->setTextInteractionFlags(Qt::TextSelectableByMouse);
    box->setStandardButtons(QMessageBox::Ok);
    box->setModal(false);
    box->show();
    return box;
}

} // namespace qv
