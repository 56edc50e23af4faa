#pragma once

#include <QString>

namespace qv {

// What the recorder does to texts that may carry credentials before they
// enter the ring: the usage log leaves the machine by e-mail, so tokens,
// keys, secrets and passwords are replaced by "[REDACTED]".

// Values of credential-like fields ("access_token=…", "\"client_secret\": \"…\"",
// "Authorization: Bearer …") in free text.
QString redact_secrets(const QString& text);

// A URL with the values of credential-like query parameters and any
// user-info password replaced.
QString redact_url(const QString& url);

// True for a parameter or field name that names a credential.
bool is_secret_field_name(const QString& name);

} // namespace qv
