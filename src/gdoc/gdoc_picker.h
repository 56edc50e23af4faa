#pragma once

#include "gdoc/google_doc_fetcher.h"

#include <QObject>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace qv {

class GoogleOAuthClient;
class PickerCallbackServer;
class PickerPageServer;

// Lets the user choose a document with Google's file picker in the browser:
// signs in when needed, serves the picker page, waits (without blocking) for
// the page to send the browser back with the chosen file.
class GdocPicker : public QObject {
    Q_OBJECT
public:
    struct Outcome {
        std::optional<DocRef> doc; // nothing: cancelled or failed
        QString warning_title;     // set when the user must be told why
        QString warning_text;
    };
    using DoneFn = std::function<void(const Outcome&)>;

    GdocPicker(GoogleOAuthClient* oauth, PickerPageServer* pages, QObject* parent = nullptr);
    ~GdocPicker() override;

    void run(DoneFn done);
    bool running() const { return callback_ != nullptr; }

    std::function<bool(const QUrl&)> open_browser;
    int page_port = 8000;
    int timeout_ms = 300000;

private:
    void with_token(const QString& token);
    void finish(const Outcome& outcome);

    GoogleOAuthClient* oauth_;
    PickerPageServer* pages_;
    std::unique_ptr<PickerCallbackServer> callback_;
    QTimer timeout_;
    DoneFn done_;
};

} // namespace qv
