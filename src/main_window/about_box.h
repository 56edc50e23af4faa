#pragma once

#include <QString>

class QMessageBox;
class QWidget;

namespace qv {

// What Help → About tells: the program, its version, the Qt it runs on, its
// licence and where its settings are kept.
struct AboutFacts {
    QString program;
    QString version;
    QString qt_version;
    QString licence;
    QString settings_file;
    QString user_settings_file;
};

// The facts of the running program (Qt's runtime version, the settings
// stores' real files).
AboutFacts current_about_facts();
// The box's rich text; every value is escaped.
QString about_text(const AboutFacts& facts);

// Shows the box without blocking (it deletes itself when closed) and returns it.
QMessageBox* show_about_box(QWidget* parent);

} // namespace qv
