#pragma once

#include <QObject>

#include <functional>
#include <memory>

class QFrame;
class QTextEdit;
class QWidget;

namespace qv {

class AppServices;
class BookmarkManager;
class ConnectedChip;
class CustomTextEdit;
class DocumentCommands;
class EditorPair;
class GdocConnection;
class GdocHttp;
class GdocUpdateBanner;
class GoogleDocFetcher;
class GoogleDocsManager;
class GoogleOAuthClient;
class PickerPageServer;
class PromptState;
class PromptSync;
class ScrollManager;
class Toolbar;

// Builds the Google Doc link's parts from the deployment configuration and
// connects them to the main window's toolbar, banner, editors, prompt and
// scroll engine.
class GdocWiring : public QObject {
    Q_OBJECT
public:
    // What the link is wired to; all are required except the bookmarks.
    struct Parts {
        QWidget* window = nullptr; // owner, and parent of its dialogs
        AppServices* services = nullptr;
        PromptState* state = nullptr;
        EditorPair* editors = nullptr;
        // The script editor and the second editor of the connected view.
        CustomTextEdit* editor = nullptr;
        QTextEdit* edit_window = nullptr;
        DocumentCommands* documents = nullptr;
        PromptSync* prompt_sync = nullptr;
        ScrollManager* scroll = nullptr;
        Toolbar* toolbar = nullptr;
        QFrame* update_banner = nullptr;
        BookmarkManager* bookmarks = nullptr;
        std::function<bool()> is_scrolling;
        // The window's height follows the banner; the connected view shows
        // other rows.
        std::function<void()> adjust_window_height;
        std::function<void()> update_ui_visibility;
    };
    explicit GdocWiring(const Parts& parts);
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
    Parts parts_;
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
