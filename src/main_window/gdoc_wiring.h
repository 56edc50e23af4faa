#pragma once

#include <QObject>

#include <memory>

namespace qv {

class ConnectedChip;
class GdocConnection;
class GdocHttp;
class GdocUpdateBanner;
class GoogleDocFetcher;
class GoogleDocsManager;
class GoogleOAuthClient;
class PickerPageServer;
class TeleprompterApp;

// Builds the Google Doc link's parts from the deployment configuration and
// connects them to the main window's toolbar, banner, editors, prompt and
// scroll engine.
class GdocWiring : public QObject {
    Q_OBJECT
public:
    explicit GdocWiring(TeleprompterApp* app);
    ~GdocWiring() override;

    GoogleOAuthClient* oauth() const { return oauth_; }
    GoogleDocFetcher* fetcher() const { return fetcher_; }
    GoogleDocsManager* manager() const { return manager_; }
    GdocConnection* connection() const { return connection_; }
    GdocUpdateBanner* banner() const { return banner_; }

    // Applies a change held while scrolling, once scrolling has stopped.
    bool apply_pending_google_doc_update_if_idle();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TeleprompterApp* app_;
    GdocHttp* http_ = nullptr;
    GoogleOAuthClient* oauth_ = nullptr;
    GoogleDocFetcher* fetcher_ = nullptr;
    GoogleDocsManager* manager_ = nullptr;
    GdocUpdateBanner* banner_ = nullptr;
    std::unique_ptr<ConnectedChip> chip_;
    // One per process, started on first use and serving until the end.
    std::unique_ptr<PickerPageServer> pages_;
    GdocConnection* connection_ = nullptr;
};

} // namespace qv
