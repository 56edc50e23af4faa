#pragma once

#include <QString>
#include <QStringList>

namespace qv {

// The document named on the command line: the first argument after the
// program's name that is not an option ("--" ends the options). Empty when
// there is none.
QString startup_file_argument(const QStringList& arguments);

} // namespace qv
