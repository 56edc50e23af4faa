#pragma once

#include <QString>

#include <stdexcept>

namespace qv::document_roundtrip {

// The one error of the import converter. Its message is written for the log
// and for the opener, which falls back to a plain-text import.
class DocumentImportError : public std::runtime_error {
public:
    explicit DocumentImportError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

} // namespace qv::document_roundtrip
